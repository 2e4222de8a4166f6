// The main window against the test database: start-up chain, status bar, F1 and the
// connection dialog, the missing-settings path, closing, the standard error box.
#include "KitchenFixture.h"

#include "data/Clock.h"
#include "data/IniFile.h"
#include "data/Workstation.h"
#include "kitchen/AllWardsTab.h"
#include "kitchen/BoardTab.h"
#include "kitchen/MenuTab.h"
#include "kitchen/ProductionTab.h"
#include "kitchen/SummaryTab.h"
#include "ui/ConnectingDialog.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"
#include "ui/SingleInstance.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

using namespace galloran;
using kitchentest::waitUntil;

// Adds nothing to KitchenFixture; members such as m_window, m_configured and the helpers used
// below come from that base, and each TEST_F gets its set-up and tear-down.
class MainWindow : public kitchentest::KitchenFixture
{
};

// Start-up with settings and a login written first: the title, the eight status panels in order,
// the tab order and the board loaded for the first ward.
TEST_F(MainWindow, StartUpFillsStatusBarAndLoadsFirstWard)
{
    writeSettings();
    // Written before startWindow, because start-up reads the login while filling the user panel;
    // the F1 test shows a changed login giving a different name there.
    writeAppLogin(QStringLiteral("kitchen"));
    // The clock stands still for this test, so the board's date and the check below
    // read the same day even when the test runs across midnight.
    SetClockOverride(QDateTime::currentDateTime());
    // The destructor clears the override however the test leaves, including an early return from a
    // failed assertion, so later tests run on the real clock again.
    struct RealClockAgain {
        ~RealClockAgain() { SetClockOverride({}); }
    } realClockAgain;
    Tstart_f* w = startWindow();

    EXPECT_EQ(w->windowTitle(), QStringLiteral("ระบบบริหารโรงครัว รพ.กอร์วาน [build 680701]"));
    // The panels alternate label and value; the HN value panel stays empty after start-up.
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
    // Compared one panel at a time, with the index streamed into the message so a failure names
    // the panel.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(w->statusPanel(i)->text(), expected.at(i)) << "panel " << i;
    // Needed because an empty name would still make panel 5 read " | " plus the address, and the
    // loop above would not catch it.
    EXPECT_FALSE(session().ComputerName.isEmpty());

    // Tabs: the board tab in front, the summary tab second.
    EXPECT_EQ(w->cxPageControl1->tabText(0), QStringLiteral("พิมพ์สติกเกอร์อาหาร"));
    EXPECT_EQ(w->cxPageControl1->tabText(1), QStringLiteral("สรุปรายงาน"));
    // Index 0, the board tab, must be the current page after start-up.
    EXPECT_EQ(w->cxPageControl1->currentIndex(), 0);

    // The ward list is loaded and its first ward chosen, which loaded the board.
    EXPECT_EQ(w->data().ward_cds.rowCount(), 6);
    EXPECT_EQ(w->board()->ward_select->currentIndex(), 0);
    EXPECT_EQ(w->board()->ward_select->value().value_or(QString()), QStringLiteral("01"));
    // These counts are fixed by the test database's content for ward "01".
    EXPECT_EQ(w->data().ipt_show_cds.rowCount(), 30);
    EXPECT_EQ(w->data().oapp_week_day_cds.rowCount(), 7);
    // Today() reads the same override as the board, so both sides give the frozen day.
    EXPECT_EQ(w->board()->date_select->date(), Today());
    // The button stays hidden until F1 is pressed; see the F1 test.
    EXPECT_FALSE(w->cxButton_config->isVisible());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
}

// With no wards, start-up must select nothing (index -1) and load no board rows instead of
// failing.
TEST_F(MainWindow, EmptyWardTableSelectsNothing)
{
    sql(QStringLiteral("delete from ward;"));
    writeSettings();
    Tstart_f* w = startWindow();
    EXPECT_EQ(w->data().ward_cds.rowCount(), 0);
    EXPECT_EQ(w->board()->ward_select->currentIndex(), -1);
    EXPECT_EQ(w->data().ipt_show_cds.rowCount(), 0);
}

// No writeSettings here, so the settings file is missing and the connection dialog is the first
// thing start-up shows.
TEST_F(MainWindow, MissingSettingsFileOffersDialogThenEnds)
{
    int dialogs = 0;
    // The responder answers the modal dialog in place of a user: it checks the type, counts it and
    // rejects it.
    PushModalResponder([&](QDialog* d) {
        EXPECT_NE(qobject_cast<TConnecting_F*>(d), nullptr);
        ++dialogs;
        return int(QDialog::Rejected);
    });
    // startWindow(false) returns without waiting for start-up, so the end is polled with
    // waitUntil.
    Tstart_f* w = startWindow(false);
    ASSERT_TRUE(waitUntil([&] { return w->endRequested(); }));
    // One rejection ends the program; the dialog is not offered a second time.
    EXPECT_EQ(dialogs, 1);
    // Exactly one message, the request to restart, and nothing else.
    EXPECT_EQ(testsupport::shownMessages(),
              QStringList{QStringLiteral("กรุณาปิดโปรแกรมแล้วเปิดใช้งานใหม่ !!")});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->data().ward_cds.rowCount(), 0);
}

// m_configured counts start-up runs; clicking the revealed button must run start-up a second time
// even though the dialog is rejected, because the settings file still exists.
TEST_F(MainWindow, F1ShowsConfigButtonWhoseDialogRerunsStartUp)
{
    writeSettings();
    writeAppLogin(QStringLiteral("kitchen"));
    Tstart_f* w = startWindow();
    ASSERT_EQ(m_configured, 1);

    // The key goes to a child widget of the board, so F1 must work from inside the window and not
    // only on the window itself.
    QTest::keyClick(w->board()->date_select, Qt::Key_F1);
    EXPECT_TRUE(w->cxButton_config->isVisible());
    EXPECT_EQ(w->cxButton_config->text(), QStringLiteral("ตั้งค่าเชื่อมต่อ"));

    // Between the two runs the user changes: the re-run must sign on again.
    writeAppLogin(QStringLiteral("admin"));
    // Emptying ward 01's diet orders lets the re-run prove that the lists were reloaded, not just
    // the user panel.
    sql(QStringLiteral(
        "delete from ipt_food_menu where an in (select an from ipt where ward='01');"));
    bool sawCheck = false;
    PushModalResponder([&](QDialog* d) {
        EXPECT_NE(qobject_cast<TConnecting_F*>(d), nullptr);
        return int(QDialog::Rejected);
    });
    // Connected before the click so the recheck timer's timeout during the re-run is seen;
    // connecting later could miss it.
    QObject::connect(&w->recheck, &QTimer::timeout, w, [&] { sawCheck = true; });
    QTest::mouseClick(w->cxButton_config, Qt::LeftButton);
    // The re-run finishes inside the event loop, so the count is polled.
    ASSERT_TRUE(waitUntil([&] { return m_configured == 2; }));
    EXPECT_TRUE(sawCheck);
    // Panel 3 is the user's value panel; it now shows the admin login's name.
    EXPECT_EQ(w->statusPanel(3)->text(), QStringLiteral("นายสมศักดิ์ ดูแลระบบ"));
    EXPECT_EQ(session().LoginName, QStringLiteral("admin"));
    // The lists were reloaded: the counts now show the emptied diet orders.
    EXPECT_EQ(w->board()->value_all->text(), QStringLiteral("0"));
}

// Closing stores the Auto_close tick as "Y" or "N" under BEGIN in QYCUSTOM.ini and removes
// QRLDLL.ini from the temporary folder.
TEST_F(MainWindow, CloseWritesAutoCloseAndDeletesSiteLinkFile)
{
    writeSettings();
    Tstart_f* w = startWindow();
    // An empty file is enough; only its removal on close is checked.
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

// Closing before the start-up check has fired must leave no QYCUSTOM.ini behind.
TEST_F(MainWindow, CloseBeforeStartUpCheckWritesNothing)
{
    writeSettings();
    Tstart_f* w = startWindow(false);
    w->close(); // before recheck fired
    EXPECT_FALSE(QFile::exists(tempDir() + QStringLiteral("QYCUSTOM.ini")));
}

TEST_F(MainWindow, UncaughtErrorOfAHandlerShowsErrorBoxAndProgramGoesOn)
{
    // The throw happens inside the event loop, so it reaches the application's handler for
    // uncaught errors rather than the test body.
    QTimer::singleShot(0, [] { throw DbError(QStringLiteral("Lost connection to server")); });
    // The lambda runs only when the loop turns, so the message is polled for.
    ASSERT_TRUE(waitUntil([] { return !testsupport::shownMessages().isEmpty(); }));
    // The box starts with a fixed line for a lost connection and also carries the error's own
    // text.
    EXPECT_TRUE(testsupport::shownMessages().first().startsWith(
        QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดระหว่างทำคำสั่ง\n")))
        << testsupport::shownMessages().first().toStdString();
    EXPECT_TRUE(
        testsupport::shownMessages().first().contains(QStringLiteral("Lost connection to server")));
}

TEST_F(MainWindow, TabsAre50PixelsThickAndFootersSitUnderTheirColumns)
{
    writeSettings();
    Tstart_f* w = startWindow();
    for (int i = 0; i < w->cxPageControl1->count(); ++i)
        EXPECT_EQ(w->cxPageControl1->tabBar()->tabRect(i).width(), 50) << i;

    // The board's count under "an", the summary's sum under "จำนวน", also after a resize.
    const auto expectUnder = [](DataGrid* grid, int column, const char* what) {
        // sectionViewportPosition is relative to the header's viewport; mapping the point into the
        // grid gives the column's left edge in the same coordinates as the footer.
        QHeaderView* header = grid->view()->horizontalHeader();
        const int left =
            header->mapTo(grid, QPoint(header->sectionViewportPosition(column), 0)).x();
        EXPECT_EQ(grid->footer()->mapTo(grid, QPoint(0, 0)).x(), left) << what;
        EXPECT_EQ(grid->footer()->width(), header->sectionSize(column)) << what;
        EXPECT_TRUE(grid->footer()->isVisible()) << what;
    };
    DataGrid* board = w->board()->cxGrid1;
    expectUnder(board, 1, "board");
    // Widening column 0 to 120 moves column 1 to the right; the footer must follow it.
    board->view()->horizontalHeader()->resizeSection(0, 120);
    expectUnder(board, 1, "board after a resize");
    auto* summaryTab = kitchentest::openTab<SummaryTab>(w, QStringLiteral("สรุปรายงาน"));
    ASSERT_TRUE(summaryTab);
    DataGrid* summary = summaryTab->cxGrid2;
    // The grid is laid out only once it is shown, so positions are read after it becomes visible.
    ASSERT_TRUE(waitUntil([&] { return summary->isVisible(); }));
    expectUnder(summary, 2, "summary");
}

TEST_F(MainWindow, TheTabsAfterTheSummaryAreBuiltWhenFirstOpenedAndF5RefreshesThem)
{
    writeSettings();
    Tstart_f* w = startWindow();
    // None of the later tabs exists after start-up; each is built the first time it is opened.
    EXPECT_FALSE(w->findChild<SummaryTab*>());
    EXPECT_FALSE(w->findChild<AllWardsTab*>());
    EXPECT_FALSE(w->findChild<MenuTab*>());
    EXPECT_FALSE(w->findChild<ProductionTab*>());

    int censuses = 0;
    auto* all = kitchentest::openTab<AllWardsTab>(w, QStringLiteral("ทุกหอผู้ป่วย"));
    ASSERT_TRUE(all);
    ASSERT_TRUE(waitUntil([&] { return all->census().rowCount() > 0; }));
    // Lets events still queued from the first load run before the counter is connected, so
    // censuses counts only the F5 refresh.
    QCoreApplication::processEvents();
    QObject::connect(all, &AllWardsTab::censusShown, [&] { ++censuses; });
    EXPECT_TRUE(all->isVisible());
    EXPECT_EQ(all->size(), w->cxPageControl1->currentWidget()->size()); // fills its page
    // F5 on the census grid must reload it and emit censusShown again.
    QTest::keyClick(all->census_grid, Qt::Key_F5);
    EXPECT_TRUE(waitUntil([&] { return censuses > 0; }));

    EXPECT_TRUE(kitchentest::openTab<MenuTab>(w, QStringLiteral("เมนูอาหาร")));
    EXPECT_TRUE(kitchentest::openTab<ProductionTab>(w, QStringLiteral("ผลิตอาหาร")));
    // The summary built late has the lists and the admission period start-up loaded.
    auto* sum = kitchentest::openTab<SummaryTab>(w, QStringLiteral("สรุปรายงาน"));
    ASSERT_TRUE(sum);
    // The late-built summary gets the same ward list the main window loaded at start-up.
    EXPECT_EQ(sum->ward_check->count(), w->data().ward_cds.rowCount());
    EXPECT_GT(sum->ward_check->count(), 0);
    EXPECT_GT(sum->meal_check->count(), 0);
    EXPECT_GT(sum->date_week_select->count(), 0);
    EXPECT_EQ(sum->ds1->date(), Today());
    // Opened again, a tab is the one built the first time.
    EXPECT_EQ(kitchentest::openTab<AllWardsTab>(w, QStringLiteral("ทุกหอผู้ป่วย")), all);
    EXPECT_EQ(w->findChildren<AllWardsTab*>().size(), 1);
}

TEST_F(MainWindow, UserNameIsInTheStatusBarWhileTheSessionSettingsLoad)
{
    writeSettings();
    writeAppLogin(QStringLiteral("kitchen"));
    // The first line of the sql output is the column header, so value(1) is the first row; it is
    // empty if there is no row.
    const QString name =
        sql("select name from opduser where loginname = 'kitchen';").split('\n').value(1);
    ASSERT_FALSE(name.isEmpty());
    // Reading the system variables fails: each message shows while they load.
    sql("rename table sys_var to sys_var_away;");
    QStringList panelAtMessage;
    // Records panel 3 at each such message; the previous handler is restored right after start-up.
    const MessageHandler previous = SetMessageHandler([&](MessageKind, const QString& text) {
        if (text.startsWith(QStringLiteral("Error : Get Variable")))
            panelAtMessage << m_window->statusPanel(3)->text();
    });
    startWindow();
    SetMessageHandler(previous);
    // Renamed back so the table is present again for later tests.
    sql("rename table sys_var_away to sys_var;");
    ASSERT_FALSE(panelAtMessage.isEmpty());
    for (const QString& shown : panelAtMessage)
        EXPECT_EQ(shown, name);
}

TEST_F(MainWindow, SecondStartOfTheSameUserSaysSoAndBringsTheFirstWindowForward)
{
    writeSettings();
    Tstart_f* w = startWindow();
    SingleInstance first(tempDir());
    ASSERT_TRUE(StartAsOnlyInstance(first));
    first.setWindow(w);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });
    // Minimized so that bringing the window forward can be observed.
    w->showMinimized();

    {
        // Scoped so the second instance is destroyed before the checks; it must refuse, show the
        // message and ask the first to activate.
        SingleInstance second(tempDir());
        EXPECT_FALSE(StartAsOnlyInstance(second));
    }
    EXPECT_EQ(testsupport::shownMessages().value(0),
              QStringLiteral("โปรแกรมเปิดใช้งานอยู่แล้ว จึงแสดงหน้าต่างเดิมแทน"));
    // The request reaches the first instance through the event loop, so the count is polled.
    EXPECT_TRUE(waitUntil([&] { return activations == 1; }));
    EXPECT_FALSE(w->isMinimized());

    // Another user's temporary folder is another lock.
    QTemporaryDir otherUser;
    // A different folder gives a separate lock, so the claim succeeds while the first is still
    // held.
    SingleInstance other(otherUser.path() + QStringLiteral("/"));
    EXPECT_TRUE(other.claim());
}

TEST_F(MainWindow, StartAfterTheFirstInstanceEndedOrCrashedIsAllowed)
{
    {
        // The lock is held only while first exists; leaving the scope lets the next claim succeed.
        SingleInstance first(tempDir());
        ASSERT_TRUE(first.claim());
    }
    SingleInstance again(tempDir());
    EXPECT_TRUE(again.claim());
    // A lock file left by a process that is gone (a crash) is stale.
    QTemporaryDir crashed;
    QFile lock(crashed.path() + QStringLiteral("/Galloran-Kitchen.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The lock names this machine, so the claim must judge the recorded process itself, which the
    // test treats as gone.
    lock.write("999999\ngalloran\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    SingleInstance afterCrash(crashed.path() + QStringLiteral("/"));
    EXPECT_TRUE(afterCrash.claim());
}
