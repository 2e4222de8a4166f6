// The main window against the test database: start-up chain, status bar, F1 and the
// connection dialog, the missing-settings path, closing, the standard error box.
#include "KitchenFixture.h"

#include "ui/ConnectingDialog.h"
#include "data/IniFile.h"
#include "ui/ModalSeam.h"
#include "data/Workstation.h"
#include "kitchen/BoardTab.h"
#include "ui/LookupComboBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace galloran;
using kitchentest::waitUntil;

class MainWindow : public kitchentest::KitchenFixture {};

TEST_F(MainWindow, StartUpFillsStatusBarAndLoadsFirstWard)
{
    writeSettings();
    writeAppLogin(QStringLiteral("kitchen"));
    Tstart_f* w = startWindow();

    EXPECT_EQ(w->windowTitle(), QStringLiteral("ระบบบริหารโรงครัว รพ.กอร์วาน [build 680701]"));
    const QStringList expected = {
        QStringLiteral("Host/DB"),
        QStringLiteral("127.0.0.1/") + dbName(),
        QStringLiteral("User :"),
        QStringLiteral("นางมาลี ครัวดี"),
        QStringLiteral("ComputerName :"),
        session().ComputerName + QStringLiteral(" | ") + session().HostAddress,
        QStringLiteral("HN :"),
        QString(),
    };
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(w->statusPanel(i)->text(), expected.at(i)) << "panel " << i;
    EXPECT_FALSE(session().ComputerName.isEmpty());

    // Tabs: the board tab in front, the summary tab second.
    EXPECT_EQ(w->cxPageControl1->tabText(0), QStringLiteral("พิมพ์สติกเกอร์อาหาร"));
    EXPECT_EQ(w->cxPageControl1->tabText(1), QStringLiteral("สรุปรายงาน"));
    EXPECT_EQ(w->cxPageControl1->currentIndex(), 0);

    // The ward list is loaded and its first ward chosen, which loaded the board.
    EXPECT_EQ(w->data().ward_cds.rowCount(), 6);
    EXPECT_EQ(w->board()->ward_select->currentIndex(), 0);
    EXPECT_EQ(w->board()->ward_select->value().value_or(QString()), QStringLiteral("01"));
    EXPECT_EQ(w->data().ipt_show_cds.rowCount(), 30);
    EXPECT_EQ(w->data().oapp_week_day_cds.rowCount(), 7);
    EXPECT_EQ(w->board()->date_select->date(), Today());
    EXPECT_FALSE(w->cxButton_config->isVisible());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty()) << testsupport::shownMessages().join(" | ").toStdString();
}

TEST_F(MainWindow, EmptyWardTableSelectsNothing)
{
    sql(QStringLiteral("delete from ward;"));
    writeSettings();
    Tstart_f* w = startWindow();
    EXPECT_EQ(w->data().ward_cds.rowCount(), 0);
    EXPECT_EQ(w->board()->ward_select->currentIndex(), -1);
    EXPECT_EQ(w->data().ipt_show_cds.rowCount(), 0);
}

TEST_F(MainWindow, MissingSettingsFileOffersDialogThenEnds)
{
    int dialogs = 0;
    PushModalResponder([&](QDialog* d) {
        EXPECT_NE(qobject_cast<TConnecting_F*>(d), nullptr);
        ++dialogs;
        return int(QDialog::Rejected);
    });
    Tstart_f* w = startWindow(false);
    ASSERT_TRUE(waitUntil([&] { return w->endRequested(); }));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(testsupport::shownMessages(),
              QStringList{QStringLiteral("กรุณาปิดโปรแกรมแล้วเปิดใช้งานใหม่ !!")});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->data().ward_cds.rowCount(), 0);
}

TEST_F(MainWindow, F1ShowsConfigButtonWhoseDialogRerunsStartUp)
{
    writeSettings();
    writeAppLogin(QStringLiteral("kitchen"));
    Tstart_f* w = startWindow();
    ASSERT_EQ(m_configured, 1);

    QTest::keyClick(w->board()->date_select, Qt::Key_F1);
    EXPECT_TRUE(w->cxButton_config->isVisible());
    EXPECT_EQ(w->cxButton_config->text(), QStringLiteral("ตั้งค่าเชื่อมต่อ"));

    // Between the two runs the user changes: the re-run must sign on again.
    writeAppLogin(QStringLiteral("admin"));
    sql(QStringLiteral("delete from ipt_food_menu where an in (select an from ipt where ward='01');"));
    bool sawCheck = false;
    PushModalResponder([&](QDialog* d) {
        EXPECT_NE(qobject_cast<TConnecting_F*>(d), nullptr);
        return int(QDialog::Rejected);
    });
    QObject::connect(&w->recheck, &QTimer::timeout, w, [&] { sawCheck = true; });
    QTest::mouseClick(w->cxButton_config, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_configured == 2; }));
    EXPECT_TRUE(sawCheck);
    EXPECT_EQ(w->statusPanel(3)->text(), QStringLiteral("นายสมศักดิ์ ดูแลระบบ"));
    EXPECT_EQ(session().LoginName, QStringLiteral("admin"));
    // The lists were reloaded: the counts now show the emptied diet orders.
    EXPECT_EQ(w->board()->value_all->text(), QStringLiteral("0"));
}

TEST_F(MainWindow, CloseWritesAutoCloseAndDeletesSiteLinkFile)
{
    writeSettings();
    Tstart_f* w = startWindow();
    QFile link(tempDir() + QStringLiteral("QRLDLL.ini"));
    ASSERT_TRUE(link.open(QIODevice::WriteOnly));
    link.close();

    w->Auto_close->setChecked(true);
    w->close();
    EXPECT_FALSE(QFile::exists(tempDir() + QStringLiteral("QRLDLL.ini")));
    IniFile custom(tempDir() + QStringLiteral("QYCUSTOM.ini"));
    EXPECT_EQ(custom.readString("BEGIN", "Auto_close"), QStringLiteral("Y"));

    // The next session finds the file and keeps the choice; unticking stores "N".
    m_window.reset();
    w = startWindow();
    EXPECT_TRUE(w->Auto_close->isChecked());
    w->Auto_close->setChecked(false);
    w->close();
    EXPECT_EQ(IniFile(tempDir() + QStringLiteral("QYCUSTOM.ini")).readString("BEGIN", "Auto_close"),
              QStringLiteral("N"));
}

TEST_F(MainWindow, CloseBeforeStartUpCheckWritesNothing)
{
    writeSettings();
    Tstart_f* w = startWindow(false);
    w->close(); // before recheck fired
    EXPECT_FALSE(QFile::exists(tempDir() + QStringLiteral("QYCUSTOM.ini")));
}

TEST_F(MainWindow, UncaughtErrorOfAHandlerShowsErrorBoxAndProgramGoesOn)
{
    QTimer::singleShot(0, [] { throw DbError(QStringLiteral("Lost connection to server")); });
    ASSERT_TRUE(waitUntil([] { return !testsupport::shownMessages().isEmpty(); }));
    EXPECT_EQ(testsupport::shownMessages().first(), QStringLiteral("Lost connection to server"));
}
