#pragma once
// The patient search pop-up: finds a patient by name, HN or citizen number as the user
// types and hands back the picked patient's HN.
#include "data/MemoryTable.h"

#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace galloran
{

class GridModel;

class TPatientSearchForm : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPatientSearchForm)
public:
    explicit TPatientSearchForm(QWidget* parent = nullptr);
    ~TPatientSearchForm() override;

    // Idle seconds after which the dialog closes as cancelled.
    static constexpr int IdleCloseSeconds = 60;

    QWidget* SimpleSearch; // the page of the simple search
    QLineEdit* SimpleSearChEdit;
    QSpinBox* LimitEdit;
    QTableView* DBGrid;
    QLabel* StatusLabel;          // hidden; age of the current row
    QLabel* CIDLabel;             // birthday and citizen number of the current row
    QPushButton* Office97Button1; // OK
    QPushButton* Office97Button2; // close (cancel)
    QTimer* CloseTimer;

    // The result rows (columns code, ptname, hn, fathername, mathername, admit).
    const MemoryTable& SimpleSearchQuery() const { return m_result; }
    // True once a search has filled the result set.
    bool resultOpen() const { return m_resultOpen; }
    int currentRow() const;
    // `code` of the current row, empty without one.
    QString currentCode() const;
    // What the caller receives on OK before the length check: the current row's code,
    // or the search text when that is empty; trimmed.
    QString pickedText() const;

    int idleCount() const { return m_idleCount; }
    // The condition and whole statement of the last search (for diagnostics and tests).
    const QString& lastCondition() const { return m_lastCondition; }
    const QString& lastStatement() const { return m_lastStatement; }

public slots:
    // One second of the idle clock (CloseTimer's tick): closes as cancelled at 60.
    void idleTick();
    // Runs the search for the current text (every change of the search text).
    void SimpleSearChEditPropertiesChange();
    // Refreshes StatusLabel and CIDLabel for the current row; errors leave them empty.
    void updateRowLabels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void resetIdle() { m_idleCount = 0; }
    void moveCurrentRow(int delta);
    void setCurrentRow(int row);
    QString buildCondition(const QString& typed);

    MemoryTable m_result;
    GridModel* m_model;
    bool m_resultOpen = false;
    int m_idleCount = 0;
    quint64 m_searchSerial = 0;
    QString m_lastCondition;
    QString m_lastStatement;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

// Age from `birthday` to `today` as "<years> ปี <months> เดือน <days> วัน": year
// difference, borrowing twelve months when today's month is earlier, and the length of
// the birthday's month when today's day is earlier.
QString PatientAgeText(const QDate& birthday, const QDate& today);

// Shows the search dialog modally, centred on `parent` (the active window when null).
// Returns the picked HN, or the empty text when cancelled or when the picked text does
// not have session().HNDigitCount characters.
QString GetPatientHNFromSearch(QWidget* parent = nullptr);

} // namespace galloran
