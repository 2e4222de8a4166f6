#pragma once
// The main window: start-up chain, status bar, the tabs and closing.
#include "kitchen/KitchenData.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace galloran
{

class AllergyDictionaryDialog;
class BoardTab;
class LazyPage;
class SummaryTab;
class TDSDM;
class IniFile;

class Tstart_f : public QMainWindow
{
    Q_OBJECT
public:
    explicit Tstart_f(QWidget* parent = nullptr);
    ~Tstart_f() override;

    TDSDM* dm() const { return m_dm; }
    KitchenData& data() { return m_data; }
    BoardTab* board() const { return m_board; }
    // The summary tab, built now if it was not opened yet.
    SummaryTab* summary();

    // Components (object names as the window's layout names them).
    QTabWidget* cxPageControl1 = nullptr;
    QWidget* Panel3 = nullptr;
    QCheckBox* Auto_close = nullptr;
    QPushButton* cxButton_config = nullptr;
    QPushButton* allergyButton = nullptr;
    QPushButton* cxButton3 = nullptr;
    QLabel* statusPanel(int i) const { return m_panels.at(i); }

    // The start-up chain's one-shot timers; each handler stops its timer first.
    QTimer recheck;
    QTimer Timer1;
    QTimer Timer_start;

    // Paths of the files of the session.
    QString siteLinkFile() const { return m_siteLinkFile; }     // "QRLDLL.ini"
    QString siteCustomFile() const { return m_siteCustomFile; } // "QYCUSTOM.ini"

    // Handlers.
    void FormShow();
    void recheckTimer();
    void Timer1Timer();
    void Timer_startTimer();
    void FormClose();
    void cxButton_configClick();
    // The allergen dictionary (AllergyDictionaryDialog), not modal.
    void openAllergyDictionary();
    void check_QRL();
    // F5: the tab shown reads its data again (the board keeps its ticks).
    void refreshShownTab();

    // Set when the start-up check found no settings file and told the application to end.
    bool endRequested() const { return m_endRequested; }

signals:
    // The configuration snapshot finished: the window is ready for work.
    void configured();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusBar();
    QWidget* buildSummary(QWidget* parent);
    // Status panel 3 when the start-up could not reach the database: a short Thai text
    // that names F1, wide enough to be read whole; where it went, in its tooltip.
    void showNotConnected();
    // Shows the connection settings dialog modally.
    void runConnectionDialog();

    TDSDM* m_dm = nullptr;
    KitchenData m_data;
    BoardTab* m_board = nullptr;
    QPointer<AllergyDictionaryDialog> m_allergyDictionary;
    LazyPage* m_summaryPage = nullptr;
    SummaryTab* m_summary = nullptr; // once built
    QDate m_admitDate;               // the summary's admission period as start-up set it
    QList<QLabel*> m_panels;
    QString m_siteLinkFile;
    QString m_siteCustomFile;
    std::unique_ptr<IniFile> controlstore3; // the open site customisation file
    bool m_shownOnce = false;
    bool m_closed = false;
    bool m_endRequested = false;
};

} // namespace galloran
