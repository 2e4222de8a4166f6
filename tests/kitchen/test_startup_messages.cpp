// What the main window and the connection dialog say when the database cannot be
// reached: in Thai, which server, port, database, user and settings file failed, why,
// and what to do; the status bar's note can be read whole; the password never shows.
#include "TestSupport.h"
#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "kitchen/BoardTab.h"
#include "kitchen/StartForm.h"
#include "ui/ConnectingDialog.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;
using testsupport::waitUntil;

namespace
{

// A local port nobody listens on once the probe is gone.
int closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

TEST(StartUpMessages, AClosedPortIsNamedInThaiWithServerPortAndSettingsFileAndF1IsReadable)
{
    QTemporaryDir config, temp;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("TMPDIR", temp.path().toUtf8());
    QApplication::setQuitOnLastWindowClosed(false);
    const int deadPort = closedPort();
    ASSERT_NE(deadPort, 0);
    const QString password = QStringLiteral("Kitchen-ลับ-4821");
    const QString settingsFile = config.path() + QStringLiteral("/galloran/Kitchen-WIN32.INI");
    QDir().mkpath(config.path() + QStringLiteral("/galloran"));
    IniFile ini(settingsFile);
    ini.writeString("SECURITY", "DB_SERVER", "127.0.0.1");
    ini.writeString("SECURITY", "DB_PORT", QString::number(deadPort));
    ini.writeString("SECURITY", "DB_NAME", "hos_kitchen");
    ini.writeString("SECURITY", "USERNAME", "kitchen_it");
    ini.writeString("SECURITY", "PASSWORD", EncryptPassword(password));

    // Message boxes are read and confirmed; the connection settings dialog is closed.
    QStringList boxes;
    int settingsDialogs = 0;
    for (int i = 0; i < 8; ++i)
        PushModalResponder([&](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                boxes << box->text();
                return int(QMessageBox::Ok);
            }
            ++settingsDialogs;
            return int(QDialog::Rejected);
        });
    {
        Tstart_f window; // at its default size
        window.show();
        const QSize defaultSize = window.size();
        EXPECT_EQ(defaultSize, QSize(1053, 640));
        auto* panel = window.findChild<QLabel*>(QStringLiteral("StatusPanel3"));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(waitUntil([&] { return panel->text().contains(QStringLiteral("F1")); }, 20000))
            << panel->text().toStdString() << " / " << boxes.join(" | ").toStdString();
        EXPECT_TRUE(panel->text().contains(QStringLiteral("ไม่ได้เชื่อมต่อฐานข้อมูล")))
            << panel->text().toStdString();
        // The whole text can be read: the panel is as wide as its text and lies wholly
        // inside the status bar, at the window's default size.
        ASSERT_EQ(window.size(), defaultSize);
        const auto fullyShown = [&] {
            const int needed = QFontMetrics(panel->font()).horizontalAdvance(panel->text());
            const QRect inBar(panel->mapTo(window.statusBar(), QPoint(0, 0)), panel->size());
            return panel->isVisible() && panel->contentsRect().width() >= needed &&
                   window.statusBar()->rect().contains(inBar);
        };
        EXPECT_TRUE(waitUntil(fullyShown, 5000))
            << "text " << QFontMetrics(panel->font()).horizontalAdvance(panel->text())
            << " px, panel " << panel->contentsRect().width() << " px";
        // The date box shows today, not the widget's default of 1 January 2000.
        EXPECT_EQ(window.board()->date_select->date(), Today());
    }
    ClearModalResponders();
    EXPECT_EQ(settingsDialogs, 1);
    ASSERT_FALSE(boxes.isEmpty());
    // Every box says in Thai what failed, where (server, port, database, user, settings
    // file), why and what to do; none shows the password.
    for (const QString& text : boxes) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("เชื่อมต่อฐานข้อมูลไม่ได้\n")));
        for (const QString& part :
             {QStringLiteral("127.0.0.1"), QStringLiteral("พอร์ต (PORT): %1").arg(deadPort),
              QStringLiteral("hos_kitchen"), QStringLiteral("kitchen_it"),
              QStringLiteral("ไฟล์ตั้งค่า: ") + settingsFile,
              QStringLiteral("สาเหตุ: ไม่มีฐานข้อมูลรอรับการเชื่อมต่อที่เครื่องแม่ข่ายและพอร์ตนี้"),
              QStringLiteral("กด F1 แล้วกดปุ่ม \"ตั้งค่าเชื่อมต่อ\"")})
            EXPECT_TRUE(text.contains(part)) << part.toStdString();
        EXPECT_FALSE(text.contains(password));
    }
}

TEST(StartUpMessages, TheConnectionDialogSaysInThaiWhatFailedAndToTryAgainThere)
{
    QTemporaryDir config;
    const int deadPort = closedPort();
    ASSERT_NE(deadPort, 0);
    TDSDM* dm = TDSDM::instance() ? TDSDM::instance() : new TDSDM(qApp);
    dm->connection_ini_file = config.path() + QStringLiteral("/Kitchen-WIN32.INI");
    TConnecting_F dialog(dm);
    dialog.HostEdit->setText(QStringLiteral("127.0.0.1"));
    dialog.PortEdit->setText(QString::number(deadPort));
    dialog.DbEdit->setText(QStringLiteral("hos_kitchen"));
    dialog.UserEdit->setText(QStringLiteral("kitchen_it"));
    dialog.PassEdit->setText(QStringLiteral("Kitchen-ลับ-4821"));
    testsupport::clearShownMessages();
    dialog.cxButton1->click();
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    const QString text = testsupport::shownMessages().first();
    for (const QString& part :
         {QStringLiteral("เชื่อมต่อฐานข้อมูลไม่ได้\n"), QStringLiteral("พอร์ต (PORT): %1").arg(deadPort),
          QStringLiteral("ไฟล์ตั้งค่า: ") + dm->connection_ini_file,
          QStringLiteral("แก้ค่าในหน้าต่างนี้ แล้วกด \"เชื่อมต่อ\" อีกครั้ง")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Kitchen-ลับ-4821"))) << text.toStdString();
}
