/*
 * Tests of the connection dialog against the suite's scratch database. They cover the fields shown
 * with and without a settings file, and a connect that writes the file before connecting. They
 * also check that a failed connect reports the server's reason and keeps the entered values, that
 * Close writes nothing, and that a password outside code page 874 is refused by both the dialog
 * and the command-line tool. Each test points the shared data module at a settings file in its own
 * temporary folder, and queued modal responders play the user.
 */
#include "TestSupport.h"

#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "ui/ConnectingDialog.h"
#include "ui/ModalSeam.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

class ConnectingDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Cleared so the results do not depend on a GALLORAN_PASSWORD_KEY set in the shell.
        qunsetenv("GALLORAN_PASSWORD_KEY");
        dm = testsupport::TestDb::freshAndConnect();
        db = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
    }
    void SetUp() override
    {
        // A new temporary folder per test, so the settings file is absent at the start of every
        // test.
        dm->connection_ini_file = dir.filePath("Kitchen-WIN32.INI");
        testsupport::clearShownMessages();
    }
    void TearDown() override
    {
        // Tests close the shared connection or connect it elsewhere; reconnecting here with the
        // suite's settings gives the next test a working connection. ConnectionSettings lists the
        // database second and the port last, unlike DbSettings.
        dm->ConnectWith(ConnectionSettings{db.host, db.database, db.user, db.password, db.port});
    }
    QByteArray fileBytes() const
    {
        QFile f(dm->connection_ini_file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Answers the dialog as a user would: fills the fields and presses "เชื่อมต่อ".
    void fillAndConnect(const QString& password, QString* userShown = nullptr)
    {
        // Runs when Run shows the dialog modally. userShown is captured as a pointer, so what it
        // points to must outlive the Run call.
        PushModalResponder([=](QDialog* d) {
            auto* f = qobject_cast<TConnecting_F*>(d);
            EXPECT_NE(f, nullptr);
            if (userShown)
                *userShown = f->UserEdit->text();
            f->HostEdit->setText(db.host);
            f->PortEdit->setText(QString::number(db.port));
            f->DbEdit->setText(db.database);
            f->UserEdit->setText(db.user);
            f->PassEdit->setText(password);
            QTest::mouseClick(f->findChild<QPushButton*>("cxButton1"), Qt::LeftButton);
            // The result the click left on the dialog is handed back as the answer of the modal
            // call.
            return d->result();
        });
    }

    static inline TDSDM* dm = nullptr;
    static inline testsupport::DbSettings db;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ConnectingDialog, ShowsDesignValuesWithoutAFileAndFileValuesWithOne)
{
    {
        TConnecting_F f(dm);
        EXPECT_EQ(f.objectName(), QString("Connecting_F"));
        EXPECT_EQ(f.windowTitle(), QString("Connecting_F"));
        EXPECT_EQ(f.findChild<QLabel*>("HeaderLabel")->text(), QString("Connection Setting"));
        // Without a file, the fields hold the dialog's designed values.
        EXPECT_EQ(f.HostEdit->text(), QString("127.0.0.1"));
        EXPECT_EQ(f.PortEdit->text(), QString("3306"));
        EXPECT_EQ(f.DbEdit->text(), QString("hos"));
        EXPECT_EQ(f.UserEdit->text(), QString("sa"));
        EXPECT_EQ(f.PassEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.cxButton1->text(), QString("เชื่อมต่อ"));
        EXPECT_EQ(f.cxButton2->text(), QString("Close"));
    }
    // A file holding only host, password and a non-numeric port: the port is shown exactly as
    // written, and keys missing from the file keep the dialog's values.
    IniFile ini(dm->connection_ini_file);
    ini.writeString("SECURITY", "DB_SERVER", "db.host");
    ini.writeString("SECURITY", "PASSWORD", "Oq4fHYsg");
    ini.writeString("SECURITY", "DB_PORT", "abc");
    TConnecting_F f(dm);
    EXPECT_EQ(f.HostEdit->text(), QString("db.host"));
    EXPECT_EQ(f.UserEdit->text(), QString("ds")); // the dialog's own default
    EXPECT_EQ(f.DbEdit->text(), QString("hos"));
    EXPECT_EQ(f.PortEdit->text(), QString("abc"));
    EXPECT_EQ(f.PassEdit->text(), QString("secret"));
}

TEST_F(ConnectingDialog, ConnectSavesInOrderThenConnects)
{
    // Closed first, so the connection checked below can only come from the dialog's connect.
    dm->DSDBConnection().close();
    fillAndConnect(db.password);
    EXPECT_TRUE(TConnecting_F::Run(dm));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
    // The whole file is compared byte for byte: keys in exactly this order, CRLF line ends, and
    // the password in encrypted form.
    EXPECT_EQ(fileBytes(), "[SECURITY]\r\nDB_SERVER=" + db.host.toLatin1() + "\r\nUSERNAME=" +
                               db.user.toLatin1() + "\r\nDB_NAME=" + db.database.toLatin1() +
                               "\r\nPASSWORD=" + EncryptPassword(db.password).toLatin1() +
                               "\r\nDB_PORT=" + QByteArray::number(db.port) + "\r\n");
    EXPECT_TRUE(dm->isConnected());
    // Asks the server which database the session uses, which shows the connect went to the
    // database that was entered.
    EXPECT_EQ(GetSQLVariantData("select database()").toString(), db.database);
}

TEST_F(ConnectingDialog, AFailedConnectKeepsTheDialogOpenWithTheServersMessage)
{
    // A wrong Thai password, which the server refuses.
    fillAndConnect("ผิดรหัส");
    EXPECT_FALSE(TConnecting_F::Run(dm));
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    const QString shown = testsupport::shownMessages().first();
    EXPECT_TRUE(shown.contains("Access denied")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("สาเหตุ: ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง")))
        << shown.toStdString();
    // The server's message may be shown, but the typed password must not be echoed in it.
    EXPECT_FALSE(shown.contains(QStringLiteral("ผิดรหัส"))) << shown.toStdString();
    EXPECT_FALSE(dm->isConnected());
    // The values were written before the connect; a Thai password reads back the same.
    EXPECT_EQ(TDSDM::ReadConnectionSettings(dm->connection_ini_file).password, QString("ผิดรหัส"));
    // Second round: the dialog must open with the user saved by the failed attempt, and the right
    // password must connect.
    QString userShown;
    fillAndConnect(db.password, &userShown);
    EXPECT_TRUE(TConnecting_F::Run(dm));
    EXPECT_EQ(userShown, db.user);
}

TEST_F(ConnectingDialog, CloseWritesNothing)
{
    PushModalResponder([](QDialog* d) {
        qobject_cast<TConnecting_F*>(d)->HostEdit->setText("elsewhere");
        // Closes after editing a field, so the edit has a chance to be written if Close wrote
        // anything.
        QTest::mouseClick(d->findChild<QPushButton*>("cxButton2"), Qt::LeftButton);
        return d->result();
    });
    EXPECT_FALSE(TConnecting_F::Run(dm));
    // Neither the edit nor Close creates the settings file.
    EXPECT_FALSE(QFile::exists(dm->connection_ini_file));
}

TEST_F(ConnectingDialog, APasswordOutsideCodePage874IsRefusedAndNotSaved)
{
    // "é" has no place in code page 874: stored, it would read back as "caf?".
    fillAndConnect("café");
    EXPECT_FALSE(TConnecting_F::Run(dm));
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_TRUE(testsupport::shownMessages().first().contains(QStringLiteral("รหัสผ่าน")))
        << testsupport::shownMessages().first().toStdString();
    EXPECT_FALSE(QFile::exists(dm->connection_ini_file));

    // The command-line tool refuses it too, and writes nothing.
    QProcess tool;
    tool.start(GALLORAN_BINARY_DIR "/galloran-connection",
               {"--password", "café", "--file", dm->connection_ini_file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    // The tool must fail, report the password on stderr and leave no file behind.
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(tool.readAllStandardError()).contains("password"));
    EXPECT_FALSE(QFile::exists(dm->connection_ini_file));
    // A Thai password is fine for both.
    tool.start(GALLORAN_BINARY_DIR "/galloran-connection",
               {"--password", "รหัส", "--file", dm->connection_ini_file});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The Thai password written by the tool reads back unchanged through the program's own reader.
    EXPECT_EQ(TDSDM::ReadConnectionSettings(dm->connection_ini_file).password, QString("รหัส"));
}
