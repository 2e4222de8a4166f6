// Database faults in the middle of the kitchen's work, on the real main window against a
// private server (privatedb.sh) that the test may crash:
//
//  * the program's statement is held on a table lock taken by a side connection; a
//    watcher thread sees it waiting and then either kills the program's connection
//    (KILL, as a dropped network connection) or kills the server (SIGKILL);
//  * the action must end in an error box, never a crash or a frozen window (a watchdog
//    aborts the test when the window does not come back);
//  * once the server is back (restarted after a crash) the user's next action works in
//    the same window, without a new start; the program's own rows are whole.
#include "HostileSupport.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "kitchen/StartForm.h"
#include "reports/ReportPrint.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/dialogs/DialogFunctions.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/ErrorTexts.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace galloran;

namespace
{

enum class Fault { KillConnection, CrashServer };

const char* faultName(Fault f)
{
    return f == Fault::KillConnection ? "connection killed" : "server crashed";
}

using testsupport::waitUntil;

// The client library's message when the program's connection was lost during a
// statement (a killed connection, a crashed server).
const QString kLostConnection = QStringLiteral("Lost connection to server during query");

// What the error box says then: in Thai that the connection was lost, where, and what to
// do, with the library's message as it is.
QString lostConnectionBox()
{
    const QString text = WindowErrorText(DbError(kLostConnection));
    EXPECT_TRUE(text.startsWith(QStringLiteral("การเชื่อมต่อกับฐานข้อมูลขาดระหว่างทำคำสั่ง\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("ข้อความจากฐานข้อมูล: ") + kLostConnection + u'\n'));
    return text;
}

// Waits in its own thread until the program's connection waits on a table lock, then
// does the fault. Aborts the process when the window has not come back in time: a
// frozen window must fail the test, not stall the suite.
class FaultWatcher
{
public:
    FaultWatcher(const testsupport::DbSettings& s, qint64 connectionId,
                 std::function<void(QSqlDatabase&)> fault)
    {
        m_thread = std::thread([this, s, connectionId, fault] {
            const QString name = QStringLiteral("fault_watcher_%1").arg(connectionId);
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                db.setHostName(s.host);
                db.setPort(s.port);
                db.setUserName(s.user);
                db.setPassword(s.password);
                db.setDatabaseName(s.database);
                if (db.open()) {
                    QElapsedTimer t;
                    t.start();
                    while (t.elapsed() < 30000 && !m_stop) {
                        QSqlQuery q(db);
                        q.exec(QStringLiteral("select count(*) from information_schema.processlist "
                                              "where id=%1 and state like '%lock%'")
                                   .arg(connectionId));
                        if (q.next() && q.value(0).toInt() > 0) {
                            m_waitingSeen = true;
                            fault(db);
                            m_fired = true;
                            break;
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(name);
            // The window must answer within a bounded time after the fault.
            for (int i = 0; i < 600 && !m_stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!m_stop) {
                std::fprintf(stderr, "FAULT TEST: the window did not come back within 60 s "
                                     "after the fault (frozen)\n");
                std::abort();
            }
        });
    }
    ~FaultWatcher() { finish(); }
    void finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool fired() const { return m_fired; }
    bool waitingSeen() const { return m_waitingSeen; }

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_fired{false};
    std::atomic<bool> m_waitingSeen{false};
};

void answerPick(const QString& answer)
{
    PushModalResponder([answer](QDialog* d) {
        auto* box = d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"));
        if (box)
            box->setEditText(answer);
        return int(box ? QDialog::Accepted : QDialog::Rejected);
    });
}

// The private server of this executable: started at first use, removed at the end.
hostile::PrivateServer*& serverSlot()
{
    static hostile::PrivateServer* server = nullptr;
    return server;
}
hostile::PrivateServer& server()
{
    if (!serverSlot())
        serverSlot() = new hostile::PrivateServer(QStringLiteral("faults"));
    return *serverSlot();
}
class ServerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete TDSDM::instance();
        delete serverSlot();
        serverSlot() = nullptr;
    }
};
[[maybe_unused]] const auto* const g_serverEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

class DatabaseFaults : public ::testing::TestWithParam<Fault>
{
protected:
    static void SetUpTestSuite()
    {
        // The report function library with its dialogs (the pick lists too), as the
        // application registers it.
        RegisterReportFunctions();
        RegisterDialogReportFunctions();
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid() && m_temp.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        server().load(dbName());
        m_side = std::make_unique<hostile::SideConnection>(server().settings(dbName()));
        testsupport::clearShownMessages();
        session() = Session{};
        QApplication::setQuitOnLastWindowClosed(false);

        const auto s = server().settings(dbName());
        QDir().mkpath(m_config.path() + QStringLiteral("/galloran"));
        IniFile ini(m_config.path() + QStringLiteral("/galloran/Kitchen-WIN32.INI"));
        ini.writeString("SECURITY", "DB_SERVER", s.host);
        ini.writeString("SECURITY", "USERNAME", s.user);
        ini.writeString("SECURITY", "DB_NAME", s.database);
        ini.writeString("SECURITY", "PASSWORD", EncryptPassword(s.password));
        ini.writeString("SECURITY", "DB_PORT", QString::number(s.port));

        m_window = std::make_unique<Tstart_f>();
        int configured = 0;
        QObject::connect(m_window.get(), &Tstart_f::configured, [&configured] { ++configured; });
        m_window->show();
        ASSERT_TRUE(waitUntil([&] { return configured > 0; }))
            << testsupport::shownMessages().join(" | ").toStdString();
        board = m_window->board();
        board->date_select->setDate(QDate(2024, 6, 12));
        ASSERT_TRUE(testsupport::shownMessages().isEmpty())
            << testsupport::shownMessages().join(" | ").toStdString();
        SetPrintOutput([this](const PageModel& pages) { m_printedPages += pages.pages.size(); });
    }

    void TearDown() override
    {
        SetPrintOutput({});
        m_window.reset();
        ClearModalResponders();
        m_side.reset();
    }

    static QString dbName() { return testsupport::TestDb::defaultName(); }

    qint64 programConnectionId()
    {
        QSqlQuery q(TDSDM::instance()->DSDBConnection());
        if (!q.exec(QStringLiteral("select connection_id()")) || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    // Runs `action` as the user's click (through the event loop, where the application's
    // error box catches what the handlers throw), holds `table` locked so the action's
    // statement waits, and does the fault while it waits. Returns the messages shown.
    QStringList faultDuring(const QString& table, Fault fault, const std::function<void()>& action)
    {
        const qint64 id = programConnectionId();
        EXPECT_GT(id, 0);
        const qint64 sideId = m_side->one(QStringLiteral("select connection_id()")).toLongLong();
        m_side->exec(QStringLiteral("LOCK TABLES %1 WRITE").arg(table));
        testsupport::clearShownMessages();
        FaultWatcher watcher(server().settings(dbName()), id, [&](QSqlDatabase& db) {
            if (fault == Fault::KillConnection) {
                QSqlQuery(db).exec(QStringLiteral("KILL %1").arg(id));
                // The lock goes with its connection, so the program's later statements
                // of the same action do not wait for it.
                QSqlQuery(db).exec(QStringLiteral("KILL %1").arg(sideId));
            } else {
                server().crash();
            }
        });
        bool finished = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            action();
            finished = true;
        });
        const bool answered =
            waitUntil([&] { return finished || !testsupport::shownMessages().isEmpty(); });
        watcher.finish();
        EXPECT_TRUE(answered) << "the action did not end";
        EXPECT_TRUE(watcher.waitingSeen())
            << "the action's statement never waited on " << table.toStdString();
        EXPECT_TRUE(watcher.fired());
        // Let the rest of the handler and its message boxes run.
        waitUntil([&] { return finished || !HasQueuedModalResponders(); }, 2000);
        QCoreApplication::processEvents();
        const QStringList shown = testsupport::shownMessages();

        m_side.reset();
        if (fault == Fault::CrashServer)
            server().restart();
        m_side = std::make_unique<hostile::SideConnection>(server().settings(dbName()));
        testsupport::clearShownMessages();
        ClearModalResponders();
        return shown;
    }

    // The user's next action: choose another ward, then the first one again; the board
    // and the counts must load without a message.
    void nextActionWorks()
    {
        testsupport::clearShownMessages();
        int loads = 0;
        const auto c = QObject::connect(board, &BoardTab::boardLoaded, [&loads] { ++loads; });
        QTimer::singleShot(0, m_window.get(), [this] { board->ward_select->selectRow(1); });
        EXPECT_TRUE(
            waitUntil([&] { return loads > 0 || !testsupport::shownMessages().isEmpty(); }));
        QTimer::singleShot(0, m_window.get(), [this] { board->ward_select->selectRow(0); });
        EXPECT_TRUE(
            waitUntil([&] { return loads > 1 || !testsupport::shownMessages().isEmpty(); }));
        QObject::disconnect(c);
        EXPECT_TRUE(testsupport::shownMessages().isEmpty())
            << "after the fault: " << testsupport::shownMessages().join(" | ").toStdString();
        EXPECT_GT(m_window->data().ipt_show_cds.rowCount(), 0);
        EXPECT_NE(board->value_all->text(), QStringLiteral("---"));
        EXPECT_NE(board->value_all->text(), QStringLiteral("0"));
    }

    std::unique_ptr<hostile::SideConnection> m_side;
    std::unique_ptr<Tstart_f> m_window;
    BoardTab* board = nullptr;
    int m_printedPages = 0;
    QTemporaryDir m_config;
    QTemporaryDir m_temp;
};

TEST_P(DatabaseFaults, DuringABoardLoad)
{
    const QStringList shown = faultDuring(QStringLiteral("ipt"), GetParam(),
                                          [this] { board->ward_select->selectRow(2); });
    ASSERT_FALSE(shown.isEmpty()) << "no error box";
    EXPECT_EQ(shown.first(), lostConnectionBox());
    std::printf("  board load, %s: %s\n", faultName(GetParam()),
                shown.value(0).left(120).toUtf8().constData());
    nextActionWorks();
}

TEST_P(DatabaseFaults, DuringACountsRefresh)
{
    const QStringList shown = faultDuring(QStringLiteral("ipt_food_menu"), GetParam(),
                                          [this] { board->meal_select->selectRow(1); });
    ASSERT_FALSE(shown.isEmpty()) << "no error box";
    EXPECT_EQ(shown.first(), lostConnectionBox());
    std::printf("  counts refresh, %s: %s\n", faultName(GetParam()),
                shown.value(0).left(120).toUtf8().constData());
    nextActionWorks();
}

TEST_P(DatabaseFaults, DuringAPrint)
{
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    // The template's own statement reads the diet orders.
    const QStringList shown = faultDuring(QStringLiteral("ipt_food_menu"), GetParam(),
                                          [this] { cxButton1Click(*board); });
    ASSERT_FALSE(shown.isEmpty()) << "no error box";
    EXPECT_EQ(shown.first(), lostConnectionBox());
    EXPECT_EQ(m_printedPages, 0);
    std::printf("  print, %s: %s\n", faultName(GetParam()),
                shown.value(0).left(120).toUtf8().constData());
    nextActionWorks();
    // And the print itself works again.
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    bool done = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        cxButton1Click(*board);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done || !testsupport::shownMessages().isEmpty(); }));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
    EXPECT_GT(m_printedPages, 0);
}

TEST_P(DatabaseFaults, DuringTheConfigurationSnapshot)
{
    // A workstation that is not registered yet: the snapshot writes its row.
    session().ComputerName = QStringLiteral("fault-ws-01");
    const QStringList shown = faultDuring(QStringLiteral("opdconfig"), GetParam(),
                                          [this] { m_window->Timer_startTimer(); });
    ASSERT_FALSE(shown.isEmpty()) << "no error box";
    EXPECT_EQ(shown, QStringList{lostConnectionBox()});
    std::printf("  configuration snapshot, %s: %d message(s), first: %s\n", faultName(GetParam()),
                int(shown.size()), shown.value(0).left(120).toUtf8().constData());
    // The program's own row is whole: the workstation is registered once, with its
    // department.
    EXPECT_EQ(m_side->exec(QStringLiteral("select depcode from comdep where computer=?"),
                           {QStringLiteral("FAULT-WS-01")}),
              QStringList{QStringLiteral("000")});
    EXPECT_EQ(m_side->one(QStringLiteral(
                  "select count(*) from comdep where depcode is null or computer=''")),
              QStringLiteral("0"));
    nextActionWorks();
    // The snapshot runs through again, and registers nothing twice.
    testsupport::clearShownMessages();
    bool done = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        m_window->Timer_startTimer();
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done || !testsupport::shownMessages().isEmpty(); }));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(" | ").toStdString();
    EXPECT_EQ(m_side->one(QStringLiteral("select count(*) from comdep where computer=?"),
                          {QStringLiteral("FAULT-WS-01")}),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Faults, DatabaseFaults,
                         ::testing::Values(Fault::KillConnection, Fault::CrashServer),
                         [](const ::testing::TestParamInfo<Fault>& i) {
                             return i.param == Fault::KillConnection ? std::string("KillConnection")
                                                                     : std::string("CrashServer");
                         });

TEST_P(DatabaseFaults, DuringTheSnapshotsSystemVariables)
{
    // Later in the snapshot: its many system variables, each read on its own. A variable
    // that cannot be read shows its own message, so a server that stays down costs the
    // user one box per variable; a dropped connection costs one.
    const QStringList shown = faultDuring(QStringLiteral("sys_var"), GetParam(),
                                          [this] { m_window->Timer_startTimer(); });
    ASSERT_FALSE(shown.isEmpty()) << "no error box";
    // "Error : Get Variable <name>" and the server's message on the next line.
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Error : Get Variable ")))
        << shown.first().toStdString();
    EXPECT_TRUE(shown.first().endsWith(u'\n' + kLostConnection)) << shown.first().toStdString();
    std::printf("  configuration snapshot (system variables), %s: %d message(s), first: %s\n",
                faultName(GetParam()), int(shown.size()),
                shown.value(0).left(120).simplified().toUtf8().constData());
    if (GetParam() == Fault::KillConnection) {
        EXPECT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    }
    // No variable row is left half-made: every row has its name.
    EXPECT_EQ(m_side->one(QStringLiteral("select count(*) from sys_var where sys_name=''")),
              QStringLiteral("0"));
    nextActionWorks();
}

TEST_P(DatabaseFaults, WhileIdle)
{
    // The connection dies between two actions; for a crash the server stays down for a
    // while, and the user goes on clicking.
    if (GetParam() == Fault::KillConnection) {
        m_side->exec(QStringLiteral("KILL %1").arg(programConnectionId()));
    } else {
        m_side.reset();
        server().crash();
    }
    QStringList whileDown;
    if (GetParam() == Fault::CrashServer) {
        testsupport::clearShownMessages();
        bool done = false;
        QTimer::singleShot(0, m_window.get(), [&] {
            board->ward_select->selectRow(3);
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done || !testsupport::shownMessages().isEmpty(); }));
        whileDown = testsupport::shownMessages();
        EXPECT_FALSE(whileDown.isEmpty()) << "no error box while the server is down";
        // The statement found the connection lost, or (when the loss was seen before it
        // was sent) the program could not connect again.
        for (const QString& m : whileDown)
            EXPECT_TRUE(m == lostConnectionBox() ||
                        m.startsWith(QStringLiteral("เชื่อมต่อฐานข้อมูลไม่ได้\n")))
                << m.toStdString();
        server().restart();
        m_side = std::make_unique<hostile::SideConnection>(server().settings(dbName()));
    }
    // The first action after the loss finds the connection dropped: its statement may
    // have reached the server, so it is not repeated and the action ends in an error box;
    // from then on the program works on a new connection.
    testsupport::clearShownMessages();
    bool done = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        board->ward_select->selectRow(4);
        done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done || !testsupport::shownMessages().isEmpty(); }));
    const QStringList first = testsupport::shownMessages();
    std::printf("  idle, %s: while down [%s], first action after [%s]\n", faultName(GetParam()),
                whileDown.join(" | ").left(100).toUtf8().constData(),
                first.join(" | ").left(100).toUtf8().constData());
    EXPECT_LE(first.size(), 1);
    if (!first.isEmpty()) {
        EXPECT_EQ(first.first(), lostConnectionBox());
    }
    nextActionWorks();
}

// --- the data layer on its own --------------------------------------------------------------

class LostConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server().load(dbName());
        dm = server().connectProgram(dbName());
        side = std::make_unique<hostile::SideConnection>(server().settings(dbName()));
    }
    static QString dbName() { return testsupport::TestDb::defaultName() + QStringLiteral("_lost"); }
    qint64 mainId()
    {
        QSqlQuery q(dm->DSDBConnection());
        return q.exec(QStringLiteral("select connection_id()")) && q.next()
                   ? q.value(0).toLongLong()
                   : -1;
    }
    TDSDM* dm = nullptr;
    std::unique_ptr<hostile::SideConnection> side;
};

TEST_F(LostConnection, AStatementThatWasNeverSentIsSentOnceMore)
{
    side->exec(QStringLiteral("KILL %1").arg(mainId()));
    // A statement outside the helpers (as the serial-number set-up runs its own) meets
    // the dropped connection first; the client library closes its end.
    QSqlQuery direct(dm->DSDBConnection());
    EXPECT_FALSE(direct.exec(QStringLiteral("select 1")));
    direct.finish();
    // The helper's statement is refused before it is sent ("server has gone away"): it
    // goes out once more on a new connection.
    EXPECT_EQ(GetSQLVariantData(QStringLiteral("select count(*) from ward")).toInt(), 6);
    EXPECT_GT(mainId(), 0);
}

TEST_F(LostConnection, AStatementThatMayHaveRunIsNotRepeated)
{
    const QString before =
        side->one(QStringLiteral("select serial_no from serial where name='an'"));
    const qint64 id = mainId();
    side->exec(QStringLiteral("LOCK TABLES serial WRITE"));
    {
        FaultWatcher watcher(server().settings(dbName()), id, [id](QSqlDatabase& db) {
            QSqlQuery(db).exec(QStringLiteral("KILL %1").arg(id));
        });
        MemoryTable none;
        QString error;
        try {
            GetSQLData(QStringLiteral("update serial set serial_no=serial_no+1 where name=\"an\""),
                       none);
        } catch (const DbError& e) {
            error = e.message();
        }
        watcher.finish();
        EXPECT_TRUE(watcher.fired());
        EXPECT_FALSE(error.isEmpty()) << "the lost statement must fail, not be repeated";
    }
    side->exec(QStringLiteral("UNLOCK TABLES"));
    // Had it been sent again on the new connection it would have run once the lock went.
    EXPECT_EQ(side->one(QStringLiteral("select serial_no from serial where name='an'")), before);
    // The next statement connects again.
    EXPECT_EQ(GetSQLVariantData(QStringLiteral("select count(*) from meal")).toInt(), 3);
}
