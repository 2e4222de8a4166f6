/*
 * Builds the connection settings dialog, fills its five edits from the data module's settings
 * file, and on the connect button saves them back and tries the connection. The constructor lays
 * out the widgets and then calls FormCreate, so the file's values replace the design values before
 * the dialog is shown. cxButton1Click checks the password, writes every key and then asks the data
 * module to connect; it accepts the dialog only when that connect succeeds. Run turns the modal
 * result into a boolean.
 */
#include "ui/ConnectingDialog.h"

#include "ui/Handler.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "ui/ErrorTexts.h"
#include "ui/ModalSeam.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace galloran
{

namespace
{
// Every key this dialog reads and writes lives under this one section of the settings file.
const QString kSection = QStringLiteral("SECURITY");

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& value)
{
    auto* e = new QLineEdit(value, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}
} // namespace

TConnecting_F::TConnecting_F(TDSDM* dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Connecting_F"));
    setWindowTitle(QStringLiteral("Connecting_F"));

    auto* header = new QLabel(QStringLiteral("Connection Setting"), this);
    header->setObjectName(QStringLiteral("HeaderLabel"));
    QFont f = header->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    header->setFont(f);

    // Design values; the settings file replaces them when it exists. The password
    // field starts empty: no password is built into the program.
    HostEdit = makeEdit(this, "HostEdit", QStringLiteral("127.0.0.1"));
    PortEdit = makeEdit(this, "PortEdit", QStringLiteral("3306"));
    // The validator limits typed text to whole numbers from 0 to 65535, but an empty field can
    // still reach cxButton1Click, which handles that case.
    PortEdit->setValidator(new QIntValidator(0, 65535, PortEdit));
    DbEdit = makeEdit(this, "DbEdit", QStringLiteral("hos"));
    UserEdit = makeEdit(this, "UserEdit", QStringLiteral("sa"));
    PassEdit = makeEdit(this, "PassEdit", QString());
    PassEdit->setEchoMode(QLineEdit::Password);

    auto* grid = new QGridLayout;
    // Each row pairs a caption with its edit; the loop puts them in grid row r, caption in column
    // 0 and edit in column 1, and makes the edit the caption's buddy.
    const struct {
        const char* caption;
        QLineEdit* edit;
    } rows[] = {{"HOST", HostEdit},
                {"PORT", PortEdit},
                {"DB", DbEdit},
                {"User", UserEdit},
                {"Pass", PassEdit}};
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(QLatin1String(row.caption), this);
        label->setBuddy(row.edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.edit, r, 1);
        ++r;
    }

    cxButton1 = new QPushButton(QStringLiteral("เชื่อมต่อ"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setDefault(true);
    cxButton2 = new QPushButton(QStringLiteral("Close"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, Handler(this, &TConnecting_F::cxButton1Click));
    connect(cxButton2, &QPushButton::clicked, this, Handler(this, &TConnecting_F::cxButton2Click));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    FormCreate();
}

void TConnecting_F::FormCreate()
{
    const IniFile ini(m_dm->connection_ini_file);
    // Without a settings file the design values above stay; with one, each missing key takes the
    // default given here, so a file lacking USERNAME shows "ds" rather than the design value "sa".
    if (!ini.exists())
        return;
    PassEdit->setText(DecryptPassword(ini.readString(kSection, QStringLiteral("PASSWORD"))));
    UserEdit->setText(ini.readString(kSection, QStringLiteral("USERNAME"), QStringLiteral("ds")));
    HostEdit->setText(
        ini.readString(kSection, QStringLiteral("DB_SERVER"), QStringLiteral("127.0.0.1")));
    DbEdit->setText(ini.readString(kSection, QStringLiteral("DB_NAME"), QStringLiteral("hos")));
    PortEdit->setText(ini.readString(kSection, QStringLiteral("DB_PORT"), QStringLiteral("3306")));
}

void TConnecting_F::cxButton1Click()
{
    // The port is written as a decimal number; what is not one connects on 3306 anyway.
    if (!PasswordFitsCodePage874(PassEdit->text())) {
        // This check runs before any write, so a password the settings file cannot store leaves
        // the file untouched.
        MessageBox(this, QMessageBox::Warning, windowTitle(),
                   QStringLiteral("บันทึกรหัสผ่านนี้ไม่ได้: มีตัวอักษรที่ไฟล์ตั้งค่าเก็บไม่ได้\n"
                                  "วิธีแก้: ใช้รหัสผ่านที่มีเฉพาะตัวอักษรไทยหรืออังกฤษ ตัวเลข "
                                  "และเครื่องหมายทั่วไป (รหัส 874)"));
        return;
    }
    bool ok = false;
    // Trimmed text that toInt cannot read, such as an empty field, leaves ok false and 3306 is
    // written; " 3307 " is written as 3307.
    const int port = PortEdit->text().trimmed().toInt(&ok);
    IniFile ini(m_dm->connection_ini_file);
    // The writes are chained with &&, so the first one that fails skips every write after it; the
    // password is written only in its encrypted form.
    const bool saved =
        ini.writeString(kSection, QStringLiteral("DB_SERVER"), HostEdit->text()) &&
        ini.writeString(kSection, QStringLiteral("USERNAME"), UserEdit->text()) &&
        ini.writeString(kSection, QStringLiteral("DB_NAME"), DbEdit->text()) &&
        ini.writeString(kSection, QStringLiteral("PASSWORD"), EncryptPassword(PassEdit->text())) &&
        ini.writeString(kSection, QStringLiteral("DB_PORT"), QString::number(ok ? port : 3306));
    if (!saved) {
        MessageBox(this, QMessageBox::Critical, windowTitle(),
                   QStringLiteral("บันทึกค่าการเชื่อมต่อไม่ได้\nไฟล์ตั้งค่า: ") +
                       QDir::toNativeSeparators(QFileInfo(ini.path()).absoluteFilePath()) +
                       QStringLiteral("\nวิธีแก้: ตรวจสอบว่าโฟลเดอร์ของไฟล์นี้มีอยู่ "
                                      "ผู้ใช้นี้เขียนไฟล์ได้ และดิสก์ไม่เต็ม"));
        return;
    }
    try {
        // ConnectError is caught ahead of DbError so a failed connect gets the connect text with
        // the fix pointed at this dialog; other exception types pass out of this handler.
        m_dm->CheckConnection();
    } catch (const ConnectError& e) {
        // The dialog stays open with the values already saved.
        MessageBox(this, QMessageBox::Critical, windowTitle(),
                   ConnectErrorWindowText(e, ConnectFixPlace::SettingsDialog));
        return;
    } catch (const DbError& e) {
        MessageBox(this, QMessageBox::Critical, windowTitle(), WindowErrorText(e));
        return;
    }
    accept();
}

void TConnecting_F::cxButton2Click()
{
    reject();
}

bool TConnecting_F::Run(TDSDM* dm, QWidget* parent)
{
    TConnecting_F dialog(dm, parent);
    // The dialog lives on this stack frame and is destroyed when Run returns; the result is true
    // when cxButton1Click accepted it.
    return ExecModal(&dialog) == QDialog::Accepted;
}

} // namespace galloran
