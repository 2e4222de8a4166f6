#pragma once
// The connection settings dialog: edits section "SECURITY" of the data module's
// connection settings file and connects with what it saved.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace galloran
{

class TDSDM;

class TConnecting_F : public QDialog
{
    Q_OBJECT
public:
    explicit TConnecting_F(TDSDM* dm, QWidget* parent = nullptr);

    // Shows the dialog modally (through ExecModal); true when it saved and connected.
    static bool Run(TDSDM* dm, QWidget* parent = nullptr);

    QLineEdit* HostEdit = nullptr;
    QLineEdit* PortEdit = nullptr;
    QLineEdit* DbEdit = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PassEdit = nullptr;
    QPushButton* cxButton1 = nullptr; // "เชื่อมต่อ": save and connect
    QPushButton* cxButton2 = nullptr; // "Close"

private:
    void FormCreate();
    void cxButton1Click();
    void cxButton2Click();

    TDSDM* m_dm;
};

} // namespace galloran
