// Hostile text at every place where text from outside reaches a statement.
//
// Each entry point runs twice per hostile value: once with the value's twin (its
// punctuation replaced by letters, see HostileSupport.h) and once with the value itself.
// The statements the program's connections ran, read from the server's general query
// log, must have the same shape in both runs (same keywords, names, operators and
// comments; the same number of literals) and each literal must hold exactly the text the
// program meant, so no value ever changed a statement. Both runs must also find the same
// rows: the twin run's outcome (rows listed, counts, names found, rows written) is the
// expected one. Nothing may crash or show a message.
//
// The test database widens the columns that hold the values (TEXT instead of short
// codes, no unique keys on them) so that even the 10,000-character text can be stored,
// found and written back exactly.
#include "HostileSupport.h"

#include "data/DSDM.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "data/Workstation.h"
#include "kitchen/BoardTab.h"
#include "kitchen/ConfigSnapshot.h"
#include "kitchen/FoodPrinting.h"
#include "kitchen/KitchenData.h"
#include "kitchen/SignIn.h"
#include "kitchen/SummaryTab.h"
#include "reports/ReportPrint.h"
#include "reports/ReportPrintForm.h"
#include "search/PatientSearchForm.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <sys/utsname.h>

using namespace galloran;

// ---------------------------------------------------------------------------------------
// The computer name as the operating system reports it. The program reads it through
// uname(); this definition in the test executable takes precedence over the C library's,
// so a test can give the computer any name the kernel would allow (up to 64 bytes).

namespace
{
// A function-local static, built on first use, so the uname override and the tests share one name
// even during static initialisation. While it is empty, the override leaves the operating system's
// answer untouched.
std::string& fakeHostName()
{
    static std::string name;
    return name;
}
} // namespace

// Defining uname in the executable puts this symbol ahead of the C library's, so every call from
// the program lands here. The real call still fills the structure, and only the node name is
// replaced afterwards.
extern "C" int uname(struct utsname* buf)
{
    using Fn = int (*)(struct utsname*);
    // RTLD_NEXT finds the next definition after this one in lookup order, which is the C
    // library's. The lookup happens once, on the first call, because the static is set only then.
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "uname"));
    const int rc = real(buf);
    // The node name is replaced only when the real call succeeded and a test has set a name.
    // Otherwise the real result passes through, so clearing fakeHostName() in SetUp or cleanup
    // gives the true name back.
    if (rc == 0 && !fakeHostName().empty()) {
        // Zeroing the whole field first leaves no byte of the real name behind a shorter fake one,
        // and guarantees a terminating zero.
        std::memset(buf->nodename, 0, sizeof buf->nodename);
        // At most one byte less than the field is copied, so the last byte stays zero. A longer
        // name would be cut, possibly inside a UTF-8 sequence, which is why the tests pass names
        // through fitUtf8 first.
        std::memcpy(buf->nodename, fakeHostName().data(),
                    std::min(fakeHostName().size(), sizeof buf->nodename - 1));
    }
    return rc;
}

namespace
{

// The longest prefix of `s` whose UTF-8 form fits `bytes`.
QString fitUtf8(const QString& s, int bytes)
{
    // The prefix grows one UTF-16 unit at a time. The whole candidate is re-encoded each step, so
    // the cost grows with the square of the length, which is acceptable for test values.
    QString out;
    for (const QChar c : s) {
        // Stops at the first character that would overflow rather than skipping it, so the result
        // is always a true prefix. For example, Thai letters take three bytes each, so with 64
        // bytes 21 of them fit (63 bytes) and the 22nd is dropped.
        if ((out + c).toUtf8().size() > bytes)
            break;
        out += c;
    }
    return out;
}

// UpdateDelta converts its statement text twice (a double quote, then "^^", and then
// the usual conversion once more), so a double quote of a value in its select reaches
// the server as a single quote. That select only checks the statement and names the
// table; the rows are written with bound values. Such literals compare quotes alike.
QString quotesAlike(const QString& literal)
{
    // Both quotes and their twin letters read as one.
    return hostile::twin(literal).replace(hostile::twin(QStringLiteral("\"")),
                                          hostile::twin(QStringLiteral("'")));
}

// Counters summed over every test of the suite and printed once by Summary after all tests have
// run.
struct Totals {
    // The number of entry points that went through check().
    int entryPoints = 0;
    // The size of the hostile value list. It is assigned rather than summed, because every entry
    // point uses the same list.
    int inputs = 0;
    // One per hostile value per entry point; each is paired with a twin run.
    int runs = 0;
    // The statements compared pairwise, counted only for values whose two runs issued the same
    // number of statements.
    int statements = 0;
};
// A function-local static, so the counters exist before any test or environment touches them.
Totals& totals()
{
    static Totals t;
    return t;
}

// A test environment whose TearDown runs once, after every test in the executable has finished, so
// it reports the final totals.
class Summary : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const Totals& t = totals();
        // An example of the line: with 40 values and 20 checked entry points it reads 40 inputs x
        // 20 entry points = 800 hostile runs.
        std::printf("hostile input: %d inputs x %d entry points = %d hostile runs (each against "
                    "its twin), %d statements compared\n",
                    t.inputs, t.entryPoints, t.runs, t.statements);
    }
};
// The framework takes ownership of the environment. Registering it during static initialisation
// puts it in place before the tests start, and the pointer is kept only so the call is made.
[[maybe_unused]] const auto* const g_summary = ::testing::AddGlobalTestEnvironment(new Summary);

// Under NO_BACKSLASH_ESCAPES a backslash in a literal is an ordinary character, and under
// ANSI_QUOTES a double-quoted text is a name rather than a string. A statement written for the
// default mode would therefore read differently under these settings. The global mode is set
// before the program connects.
const char* const kHostileGlobalMode =
    "SET GLOBAL sql_mode='NO_BACKSLASH_ESCAPES,ANSI_QUOTES,ONLY_FULL_GROUP_BY,"
    "STRICT_TRANS_TABLES'";

// One place where outside text reaches a statement, described as callbacks that compare() calls in
// a fixed order for each value. The order is adapt, then prepare, then run (the only part
// captured), then cleanup.
struct EntryPoint {
    // The name heads every problem reported for this entry point and the per-entry-point line
    // printed by check().
    QString name;
    // The value as this entry point can carry it (default: unchanged).
    std::function<QString(const QString&)> adapt;
    // Puts the value where the program takes it from (not part of the capture).
    std::function<void(const QString&)> prepare;
    // Drives the program (captured); returns what it found or did.
    std::function<QString(const QString&)> run;
    // Removes what prepare and run left.
    std::function<void(const QString&)> cleanup;
    // How literals compare (default: their twins).
    hostile::LiteralCanon canon;
    // The outcome the value must give; without it, the hostile run must give its twin's.
    std::function<QString(const QString&)> expect;
};

} // namespace

// A suite fixture whose server, connections and statement log are shared by all its tests. Each
// test must therefore undo what it writes, which the EntryPoint cleanups and the tests' final
// restores do.
class HostileInput : public ::testing::Test
{
protected:
    // The order matters. The database is loaded first, then the hostile global mode is set, and
    // only then does the program connect, so its sessions open under that mode. Columns are
    // widened before the log is created.
    static void SetUpTestSuite()
    {
        // A private server: the general log is global to a server and other tests and
        // the benchmarks switch it on and off on the shared one.
        s_server = new hostile::PrivateServer(QStringLiteral("input"));
        // The same database name the other tests use, loaded into this private server.
        const QString db = testsupport::TestDb::defaultName();
        s_server->load(db);
        // Server modes some hospitals run, under which literals and grouping read
        // differently: the program's sessions must not be affected by them.
        s_server->sql(QStringLiteral("mysql"), QString::fromLatin1(kHostileGlobalMode));
        // The program's own data module, connected to the private server; its connections are the
        // ones whose statements are compared.
        s_dm = s_server->connectProgram(db);
        // A separate connection for preparing rows, reading outcomes and reading the log. It is
        // not in programConnections(), so nothing it runs enters the comparison.
        s_side = new hostile::SideConnection(s_server->settings(db));
        // Runs on the side connection before the log exists, so none of these changes appear in
        // any capture.
        widenColumns();
        // Reads the server's general query log through the side connection. It holds a reference
        // to that connection, so it must be deleted first.
        s_log = new hostile::StatementLog(*s_side, s_server->generalLog());
        s_temp = new QTemporaryDir;
        // Scratch files of the program go into the suite's own temporary folder, which is removed
        // at the end of the suite.
        qputenv("TMPDIR", s_temp->path().toUtf8());
        // The application login file is placed in the temporary folder, so the sign-in tests write
        // and remove their own copy.
        s_dm->applogin_ini_file = s_temp->path() + QStringLiteral("/AppLogin.INI");
    }
    // Objects are torn down in the reverse order of their dependencies. The log goes before the
    // side connection it reads through, and the program's data module goes before the server it is
    // connected to.
    static void TearDownTestSuite()
    {
        delete s_log;
        s_log = nullptr;
        delete s_side;
        s_side = nullptr;
        delete s_temp;
        s_temp = nullptr;
        // Deletes the program's data module singleton while its server is still running.
        delete galloran::TDSDM::instance();
        delete s_server;
        s_server = nullptr;
    }
    // Every test starts with no shown messages, an empty session (login and computer names), and
    // the real computer name.
    void SetUp() override
    {
        testsupport::clearShownMessages();
        session() = Session{};
        fakeHostName().clear();
    }
    // Clears the fake computer name even when a test stopped early on a failed assertion, so the
    // next test is not affected.
    void TearDown() override { fakeHostName().clear(); }

    // Each key or index over a widened column is dropped in the same ALTER, since MySQL cannot
    // index a TEXT column without a prefix length. Without unique keys, the twin run and a
    // leftover row of the same value cannot clash.
    static void widenColumns()
    {
        const char* const statements[] = {
            "ALTER TABLE ward DROP PRIMARY KEY, MODIFY ward TEXT NOT NULL",
            "ALTER TABLE ipt DROP INDEX ix_ipt_ward_dchstts, DROP INDEX ix_ipt_ward_regdate, "
            "MODIFY ward TEXT NULL",
            "ALTER TABLE an_stat DROP INDEX ix_an_stat_ward_regdate, MODIFY ward TEXT NULL",
            "ALTER TABLE roomno DROP INDEX ix_roomno_ward, MODIFY ward TEXT NULL",
            "ALTER TABLE meal DROP PRIMARY KEY, MODIFY meal TEXT NOT NULL",
            "ALTER TABLE ipt_food_menu DROP INDEX ix_ipt_food_menu_an_meal_date, MODIFY meal TEXT "
            "NOT NULL",
            "ALTER TABLE onlineuser DROP INDEX ix_onlineuser_servername, MODIFY servername TEXT, "
            "MODIFY kskloginname TEXT",
            "ALTER TABLE opduser DROP PRIMARY KEY, MODIFY loginname TEXT NOT NULL",
            "ALTER TABLE comdep DROP PRIMARY KEY, MODIFY computer TEXT NOT NULL",
            "ALTER TABLE patient DROP PRIMARY KEY, DROP INDEX ix_patient_fname, DROP INDEX "
            "ix_patient_lname, MODIFY hn TEXT NOT NULL, MODIFY fname TEXT, MODIFY lname TEXT",
            "ALTER TABLE ptcardno DROP PRIMARY KEY, DROP INDEX ix_ptcardno_cardno, MODIFY hn TEXT "
            "NOT NULL, MODIFY cardno TEXT",
            "ALTER TABLE reporttemplate DROP INDEX ix_reporttemplate_name, MODIFY name TEXT NOT "
            "NULL",
            "ALTER TABLE sys_var DROP PRIMARY KEY, MODIFY sys_name TEXT NOT NULL",
            "ALTER TABLE accessoperation DROP PRIMARY KEY, MODIFY rightname TEXT NOT NULL, MODIFY "
            "accessname TEXT",
            "ALTER TABLE ward MODIFY name TEXT",
            "ALTER TABLE meal MODIFY name TEXT",
            "ALTER TABLE bedtype MODIFY name TEXT",
        };
        // Runs in array order. Each statement must succeed on the loaded schema, whose key and
        // index names it repeats exactly.
        for (const char* s : statements)
            s_side->exec(QString::fromLatin1(s));
    }

    // The program's four connections. Statements from any other connection never reach the
    // comparison.
    static QList<QSqlDatabase> programConnections()
    {
        return {s_dm->DSDBConnection(), s_dm->myconnection1(), s_dm->zconnection1(),
                s_dm->ImageServerConnection()};
    }

    // The result of one entry point over all values. It stays separate from test failures, so the
    // comparison can itself be tested.
    struct Findings {
        QStringList problems; // one text per difference found
        int statements = 0;   // statements compared
    };

    // Runs the entry point for every hostile value against its twin and lists what
    // differs.
    static Findings compare(const EntryPoint& ep)
    {
        // The connections are named to the log before every comparison, so each entry point
        // captures only statements from these four connections.
        s_log->watch(programConnections());
        Findings f;
        for (const hostile::Value& value : hostile::values()) {
            // adapt shapes the value to what the entry point can carry, and the twin is made from
            // the adapted value, so both runs differ only in punctuation.
            const QString h = ep.adapt ? ep.adapt(value.text) : value.text;
            const QString b = hostile::twin(h);
            const QString where =
                ep.name + QStringLiteral(" / ") + QLatin1String(value.label) + QStringLiteral(": ");
            auto problem = [&](const QString& text) { f.problems << where + text; };
            // A value with no punctuation equals its twin. Both runs would be the same, so nothing
            // would be proven; the value is reported and skipped.
            if (h == b) {
                problem(QStringLiteral("value without punctuation"));
                continue;
            }

            // One run of the entry point. Only run sits between mark and take, so statements from
            // prepare and cleanup, even on the program's connections, are never compared. Messages
            // are cleared before prepare, so a message shown during prepare still reaches the
            // outcome.
            auto once = [&](const QString& v, QStringList& statements) -> QString {
                testsupport::clearShownMessages();
                if (ep.prepare)
                    ep.prepare(v);
                s_log->mark();
                QString outcome;
                // An exception becomes part of the outcome instead of ending the test. Cleanup
                // still runs, and the two runs are still compared.
                try {
                    outcome = ep.run(v);
                } catch (const std::exception& e) {
                    outcome = QStringLiteral("exception: ") + QString::fromUtf8(e.what());
                }
                // Exactly the statements logged on the watched connections since the mark.
                statements = s_log->take();
                // Any message shown makes the outcome differ from the expected text, so a message
                // anywhere counts as a problem.
                if (!testsupport::shownMessages().isEmpty())
                    outcome += QStringLiteral(" messages: ") +
                               testsupport::shownMessages().join(QStringLiteral(" | "));
                if (ep.cleanup)
                    ep.cleanup(v);
                return outcome;
            };

            QStringList twinStatements, hostileStatements;
            // The twin runs first. Both runs share server state, and each cleanup must restore it
            // before the next run.
            const QString twinOutcome = once(b, twinStatements);
            const QString hostileOutcome = once(h, hostileStatements);

            // An entry point that issued no statement cannot show that a value left statements
            // alone, so this is a problem in itself.
            if (twinStatements.isEmpty())
                problem(QStringLiteral("the entry point ran no statement"));
            // With expect, each run is checked against its own expected text. The expected text
            // may contain the value, as login names do, so the twin is expected to give the twin
            // text.
            if (ep.expect) {
                if (twinOutcome != ep.expect(b))
                    problem(QStringLiteral("plain run gave [%1], expected [%2]")
                                .arg(twinOutcome.left(300), ep.expect(b).left(300)));
                if (hostileOutcome != ep.expect(h))
                    problem(QStringLiteral("hostile run gave [%1], expected [%2]")
                                .arg(hostileOutcome.left(300), ep.expect(h).left(300)));
            } else if (hostile::twin(hostileOutcome) != hostile::twin(twinOutcome)) {
                // Outcomes are compared through their twins, so an outcome that only echoes the
                // value, such as a name found, still counts as the same.
                problem(QStringLiteral("hostile run gave [%1], its twin [%2]")
                            .arg(hostileOutcome.left(300), twinOutcome.left(300)));
            }
            // Statements can only be paired when the counts agree. Otherwise both lists are shown,
            // cut to 3000 characters each, and the pairwise check is skipped.
            if (hostileStatements.size() != twinStatements.size()) {
                problem(QStringLiteral("%1 statements instead of %2:\nhostile:\n%3\ntwin:\n%4")
                            .arg(hostileStatements.size())
                            .arg(twinStatements.size())
                            .arg(hostileStatements.join(u'\n').left(3000),
                                 twinStatements.join(u'\n').left(3000)));
                // This also leaves the value out of the statements-compared count.
                continue;
            }
            // The statements are paired in capture order. Both sides go through the same canonical
            // form, so a literal that keeps the program's meaning compares equal, while a changed
            // keyword, name or number of literals does not.
            for (int i = 0; i < twinStatements.size(); ++i) {
                if (hostile::canonical(hostileStatements.at(i), ep.canon) !=
                    hostile::canonical(twinStatements.at(i), ep.canon))
                    problem(QStringLiteral("statement %1 changed shape or value:\n  hostile: %2\n  "
                                           "twin:    %3")
                                .arg(i)
                                .arg(hostileStatements.at(i).left(400),
                                     twinStatements.at(i).left(400)));
            }
            // Only values that reached the pairwise check add to the count.
            f.statements += twinStatements.size();
        }
        return f;
    }

    // The entry point must pass every value; counts it for the summary.
    void check(const EntryPoint& ep)
    {
        // Each difference becomes a non-fatal failure, so one run reports every value and entry
        // point that went wrong.
        const Findings f = compare(ep);
        for (const QString& p : f.problems)
            ADD_FAILURE() << p.toStdString();
        Totals& t = totals();
        t.entryPoints += 1;
        // Assigned rather than added: all entry points share one value list.
        t.inputs = hostile::values().size();
        t.runs += hostile::values().size();
        t.statements += f.statements;
        // The entry point's name is padded to 55 columns, so the lines printed for all entry
        // points line up.
        std::printf("  %-55s %2d values, %5d statements compared\n", ep.name.toUtf8().constData(),
                    int(hostile::values().size()), f.statements);
    }

    // Inline static members, one set for the whole suite, created in SetUpTestSuite and removed in
    // TearDownTestSuite.
    static inline hostile::PrivateServer* s_server = nullptr;
    static inline TDSDM* s_dm = nullptr;
    static inline hostile::SideConnection* s_side = nullptr;
    static inline hostile::StatementLog* s_log = nullptr;
    static inline QTemporaryDir* s_temp = nullptr;
};

// --- kitchen: board and counts ---------------------------------------------------------

namespace
{

// The board tab on its own, on a date with diet orders.
struct BoardRig {
    // Declared before tab, so the data exists when the tab is built with its address; members are
    // built in declaration order.
    KitchenData data;
    BoardTab tab{&data};
    // Fixes the board's date, so every run reads the diet orders of the same day.
    BoardRig() { tab.date_select->setDate(QDate(2024, 6, 12)); }

    // A linear search that returns the first row whose column text equals the value, or -1 when
    // none does.
    int rowWhere(MemoryTable& t, const char* column, const QString& value)
    {
        for (int r = 0; r < t.rowCount(); ++r)
            if (t.text(r, QString::fromLatin1(column)) == value)
                return r;
        return -1;
    }
    void loadWards()
    {
        // Goes through the program's own query helper, so the ward list holds whatever codes the
        // database holds at that moment.
        GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
        tab.wardListReloaded();
    }
    // Chooses the ward by its name without running the handler.
    void chooseWard(const QString& name)
    {
        // Signals are blocked for the selection, so choosing a row does not run the change
        // handler. The test calls the handler itself inside run, where its statements are
        // captured.
        QSignalBlocker block(tab.ward_select);
        tab.ward_select->selectRow(rowWhere(data.ward_cds, "name", name));
    }
    void chooseMeal(const QString& name)
    {
        // The meal list is the one the ward handler loaded, so the ward handler must run before
        // this.
        QSignalBlocker block(tab.meal_select);
        tab.meal_select->selectRow(rowWhere(data.meal_cds, "name", name));
    }
    // The admissions listed and the seven count labels, in a fixed order. A run that finds other
    // rows or counts gives a different text.
    QString outcome()
    {
        QStringList ans;
        for (int r = 0; r < data.ipt_show_cds.rowCount(); ++r)
            ans << data.ipt_show_cds.text(r, QStringLiteral("an"));
        // The all count comes last, which lets the tests check for an ending of all 0.
        return QStringLiteral("board %1 rows [%2] counts %3 %4 %5 %6 %7 %8 all %9")
            .arg(ans.size())
            .arg(ans.join(u','))
            .arg(tab.value_1->text(), tab.value_2->text(), tab.value_3->text(), tab.value_4->text(),
                 tab.value_5->text(), tab.value_6->text(), tab.value_all->text());
    }
};

// Wards and meals are chosen by name, and the names stay fixed while the tests change the codes
// behind them.
const QString kWardName = QStringLiteral("หอผู้ป่วยอายุรกรรมชาย"); // ward "01"
const QString kMealName = QStringLiteral("กลางวัน");            // meal "2"

} // namespace

TEST_F(HostileInput, BoardAndCountsWithWardCodeFromTheDatabase)
{
    BoardRig rig;
    // Tracks the code now stored, so each recode moves the rows from the code they have to the new
    // one.
    QString current = QStringLiteral("01");
    // The new code goes in through bound values on the side connection. All four tables that hold
    // the ward code change together, so the program's joins still match.
    auto recode = [&](const QString& to) {
        for (const char* table : {"ward", "ipt", "an_stat", "roomno"})
            s_side->exec(
                QStringLiteral("update %1 set ward=? where ward=?").arg(QLatin1String(table)),
                {to, current});
        current = to;
    };
    EntryPoint ep;
    ep.name = QStringLiteral("board + counts: ward code from the database");
    // The new code is loaded in prepare and never captured. The program then reads it from the
    // database, as in real use.
    ep.prepare = [&](const QString& v) {
        recode(v);
        rig.loadWards();
        rig.chooseWard(kWardName);
    };
    // The handler takes the ward code from the chosen row and builds the board's statements with
    // it.
    ep.run = [&](const QString&) {
        rig.tab.ward_selectPropertiesChange();
        return rig.outcome();
    };
    // Returns every row to the plain code before the next run.
    ep.cleanup = [&](const QString&) { recode(QStringLiteral("01")); };
    // Every value must list the ward's patients and counts as the plain code does.
    rig.loadWards();
    rig.chooseWard(kWardName);
    rig.tab.ward_selectPropertiesChange();
    const QString reference = rig.outcome();
    // Without this guard an empty board would match every run, and the test would prove nothing.
    ASSERT_FALSE(reference.startsWith(QStringLiteral("board 0 rows"))) << reference.toStdString();
    // The outcome lists admissions and counts, not the code, so every code must give exactly the
    // reference.
    ep.expect = [reference](const QString&) { return reference; };
    check(ep);
}

TEST_F(HostileInput, CountsWithMealCodeFromTheDatabase)
{
    BoardRig rig;
    QString current = QStringLiteral("2");
    auto recode = [&](const QString& to) {
        for (const char* table : {"meal", "ipt_food_menu"})
            s_side->exec(
                QStringLiteral("update %1 set meal=? where meal=?").arg(QLatin1String(table)),
                {to, current});
        current = to;
    };
    EntryPoint ep;
    ep.name = QStringLiteral("counts: meal code from the database");
    ep.prepare = [&](const QString& v) {
        recode(v);
        rig.loadWards();
        rig.chooseWard(kWardName);
        // Loads the meal list, which chooseMeal needs.
        rig.tab.ward_selectPropertiesChange(); // loads the meal list
        rig.chooseMeal(kMealName);
    };
    ep.run = [&](const QString&) {
        rig.tab.cxLookupComboBox1PropertiesChange();
        return rig.outcome();
    };
    ep.cleanup = [&](const QString&) { recode(QStringLiteral("2")); };
    // Recoding from 2 to 2 changes no row but leaves the rig just as a real run would, so the
    // reference is taken from the same path the runs take.
    ep.prepare(QStringLiteral("2"));
    ep.run(QStringLiteral("2"));
    const QString reference = rig.outcome();
    // Guards against a reference with no diet items, which every run would match.
    ASSERT_FALSE(reference.endsWith(QStringLiteral("all 0"))) << reference.toStdString();
    ep.expect = [reference](const QString&) { return reference; };
    check(ep);
}

namespace
{
// Gives the admission `from` the number `to` in every table that has admission numbers.
void renumberAdmission(hostile::SideConnection& side, const QString& from, const QString& to)
{
    // Every table of the current database with an an column, found through the information schema,
    // so all places that hold admission numbers move together.
    const QStringList tables =
        side.exec(QStringLiteral("select table_name from information_schema.columns where "
                                 "table_schema=database() and column_name='an'"));
    // The table name comes from the schema and is quoted as a name; both numbers are bound values.
    for (const QString& table : tables)
        side.exec(QStringLiteral("update `%1` set an=? where an=?").arg(table), {to, from});
}

QString firstAdmissionOfWard(hostile::SideConnection& side)
{
    // The lowest admission number of ward 01 that is not discharged and has at least one diet row.
    // Empty when there is none, which the tests assert against.
    return side.one(QStringLiteral("select i.an from ipt i where i.ward='01' and i.dchstts is "
                                   "null and exists (select 1 from ipt_food_menu f where "
                                   "f.an=i.an) order by i.an limit 1"));
}
} // namespace

TEST_F(HostileInput, CountsWithAdmissionNumberFromTheDatabase)
{
    BoardRig rig;
    const QString plain = firstAdmissionOfWard(*s_side);
    // Without such an admission, nothing could be renumbered.
    ASSERT_FALSE(plain.isEmpty());
    // Renumbering always starts from the number stored now.
    QString current = plain;
    auto renumber = [&](const QString& to) {
        renumberAdmission(*s_side, current, to);
        current = to;
    };
    EntryPoint ep;
    ep.name = QStringLiteral("counts: admission number from the database");
    ep.adapt = [](const QString& v) { return v.left(15); }; // ipt.an holds 15 characters
    ep.prepare = [&](const QString& v) {
        renumber(v);
        rig.loadWards();
        rig.chooseWard(kWardName);
    };
    ep.run = [&](const QString&) {
        rig.tab.ward_selectPropertiesChange();
        return rig.outcome();
    };
    ep.cleanup = [&](const QString&) { renumber(plain); };
    rig.loadWards();
    rig.chooseWard(kWardName);
    rig.tab.ward_selectPropertiesChange();
    const QString reference = rig.outcome();
    ASSERT_FALSE(reference.endsWith(QStringLiteral("all 0"))) << reference.toStdString();
    // The same counts, with the admission listed under its new number.
    ep.expect = [reference, plain](const QString& v) {
        // The new number takes the plain one's place wherever it occurs. For example, with plain
        // 670000123 and value a'b, the reference's list shows a'b instead of 670000123.
        return QString(reference).replace(plain, v);
    };
    check(ep);
}

TEST_F(HostileInput, TheProgramsSessionsKeepTheirModeWhateverTheServersGlobalMode)
{
    // Read through the side connection, whose session does not set its own mode.
    const QString global = s_side->one(QStringLiteral("select @@GLOBAL.sql_mode"));
    // Confirms the hostile global mode is really in force, so the check below shows the program
    // overriding it.
    for (const char* mode : {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES", "ONLY_FULL_GROUP_BY"})
        EXPECT_TRUE(global.contains(QLatin1String(mode))) << global.toStdString();
    // Each of these program connections must report its own mode, not the server's global one.
    for (const QSqlDatabase& c : {s_dm->DSDBConnection(), s_dm->myconnection1()}) {
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(QStringLiteral("select @@SESSION.sql_mode")) && q.next());
        // The session mode must equal the program's own mode constant exactly.
        EXPECT_EQ(q.value(0).toString(), QString::fromLatin1(kSessionSqlMode));
    }

    // The summary groups by the diet item's name: it runs under the program's mode.
    KitchenData data;
    // The summary tab works on the same kind of data object as the board; the lists are loaded and
    // the tab told after each one.
    SummaryTab tab(&data);
    GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
    tab.wardListReloaded();
    GetSQLData(QStringLiteral("select * from meal"), data.meal_cds);
    tab.mealListReloaded();
    GetSQLData(QStringLiteral("select * from oapp_week_day"), data.oapp_week_day_cds);
    tab.weekdayListReloaded();
    // The same day the board tests use.
    tab.setAdmitDates(QDate(2024, 6, 12));
    // Ward 01 is found by its item data, the code, because the list is shown by name.
    for (int i = 0; i < tab.ward_check->count(); ++i)
        if (tab.ward_check->itemData(i).toString() == u"01")
            tab.ward_check->selectRow(i);
    QElapsedTimer t;
    t.start();
    // The summary is built from a timer. Events are pumped in slices of 20 milliseconds until the
    // timer is idle and rows exist, or 10 seconds have passed.
    while ((tab.Timer_sum.isActive() || data.ipt_show_sum_cds.rowCount() == 0) &&
           t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A failed grouping statement must show neither as a message nor as an empty summary.
    EXPECT_TRUE(testsupport::shownMessages().isEmpty())
        << testsupport::shownMessages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_GT(data.ipt_show_sum_cds.rowCount(), 0);
}

// --- sign-in, access rights, configuration snapshot ---------------------------------------

namespace
{
// The display name given to each test user inserted into opduser, which sign-in must return.
const QString kUserDisplay = QStringLiteral("นางทดสอบ ครัวดี");
}

TEST_F(HostileInput, SignInWithComputerNameFromTheOperatingSystem)
{
    SignIn(*s_dm); // first sign-in creates the missing variables and the stored function
    EntryPoint ep;
    ep.name = QStringLiteral("sign-in: computer name (operating system)");
    // The kernel keeps at most 64 bytes of host name.
    ep.adapt = [](const QString& v) { return fitUtf8(v, 64); };
    // Only one online user row remains: the login kitchen on the value used as the computer's
    // name.
    ep.prepare = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from onlineuser"));
        s_side->exec(
            QStringLiteral("insert into onlineuser (kskloginname,servername) values (?,?)"),
            {QStringLiteral("kitchen"), v});
        // From here, uname reports the value as the computer's name.
        fakeHostName() = v.toStdString();
        // Checks that the program reads the name back unchanged; otherwise the two runs would
        // differ for a reason outside the statements.
        EXPECT_EQ(GetLocalComputerName(), v);
    };
    ep.run = [&](const QString&) {
        // The outcome is the login the session took plus the display name sign-in returned.
        const QString name = SignIn(*s_dm);
        return session().LoginName + QStringLiteral(" / ") + name;
    };
    // Cleanup restores the real computer name for the next run.
    ep.cleanup = [&](const QString&) { fakeHostName().clear(); };
    // The same login and display name for every computer name, since the name only selects the
    // online user row.
    ep.expect = [](const QString&) { return QStringLiteral("kitchen / นางมาลี ครัวดี"); };
    check(ep);
}

TEST_F(HostileInput, SignInAndRightsWithLoginNameFromTheOnlineUsers)
{
    // The first sign-in sets up the variables and the stored function outside any capture.
    SignIn(*s_dm);
    EntryPoint ep;
    ep.name = QStringLiteral("sign-in + rights: login name from onlineuser");
    // The value is the login name in both the online user row and the user table. That user has
    // only the SQL_UPDATE right.
    ep.prepare = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from onlineuser"));
        s_side->exec(
            QStringLiteral("insert into onlineuser (kskloginname,servername) values (?,?)"),
            {v, GetLocalComputerName()});
        s_side->exec(
            QStringLiteral("insert into opduser (loginname,name,accessright) values (?,?,?)"),
            {v, kUserDisplay, QStringLiteral("[SQL_UPDATE]")});
    };
    ep.run = [&](const QString&) {
        const QString name = SignIn(*s_dm);
        // Both rights are read for the signed-in user: one the user has and one the user lacks.
        return session().LoginName + QStringLiteral(" / ") + name +
               QStringLiteral(" / SQL_UPDATE %1 ADMIN %2")
                   .arg(CheckAccessRight(QStringLiteral("SQL_UPDATE")))
                   .arg(CheckAccessRight(QStringLiteral("ADMIN")));
    };
    // Removes the user and every online user row, so the next run starts empty.
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from opduser where loginname=?"), {v});
        s_side->exec(QStringLiteral("delete from onlineuser"));
    };
    ep.expect = [](const QString& v) {
        // The login is echoed, so a twin login must give the twin text. Rights must read 1 for
        // SQL_UPDATE and 0 for ADMIN.
        return v + QStringLiteral(" / ") + kUserDisplay + QStringLiteral(" / SQL_UPDATE 1 ADMIN 0");
    };
    check(ep);
}

TEST_F(HostileInput, SignInAndRightsWithTheApplicationLoginUser)
{
    SignIn(*s_dm);
    EntryPoint ep;
    ep.name = QStringLiteral("sign-in + rights: user of AppLogin.INI");
    // A settings file holds one line per value, trimmed.
    ep.adapt = [](QString v) { return v.replace(u'\r', u' ').replace(u'\n', u' ').trimmed(); };
    ep.prepare = [&](const QString& v) {
        // No online user row is left, so only the INI file names the user.
        s_side->exec(QStringLiteral("delete from onlineuser"));
        s_side->exec(
            QStringLiteral("insert into opduser (loginname,name,accessright) values (?,?,?)"),
            {v, kUserDisplay, QStringLiteral("[SQL_UPDATE]")});
        // The file is removed first, so the INI file holds this run's user and nothing else.
        QFile::remove(s_dm->applogin_ini_file);
        IniFile ini(s_dm->applogin_ini_file);
        // The value must survive the INI file unchanged. Otherwise a difference would come from
        // the file rather than from the statements.
        ASSERT_TRUE(ini.writeString(QStringLiteral("LOGIN"), QStringLiteral("USERNAME"), v));
        ASSERT_EQ(ini.readString(QStringLiteral("LOGIN"), QStringLiteral("USERNAME")), v);
    };
    ep.run = [&](const QString&) {
        const QString name = SignIn(*s_dm);
        return session().LoginName + QStringLiteral(" / ") + name +
               QStringLiteral(" / SQL_UPDATE %1 ADMIN %2")
                   .arg(CheckAccessRight(QStringLiteral("SQL_UPDATE")))
                   .arg(CheckAccessRight(QStringLiteral("ADMIN")));
    };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from opduser where loginname=?"), {v});
        QFile::remove(s_dm->applogin_ini_file);
    };
    ep.expect = [](const QString& v) {
        return v + QStringLiteral(" / ") + kUserDisplay + QStringLiteral(" / SQL_UPDATE 1 ADMIN 0");
    };
    check(ep);
}

TEST_F(HostileInput, ConfigurationSnapshotWithComputerNameFromTheResolver)
{
    // A login is needed before the first snapshot.
    session().LoginName = QStringLiteral("kitchen");
    TakeConfigSnapshot(*s_dm); // creates the missing variables once
    // Removes every workstation row with department 000, so the count in run reflects only this
    // run's row.
    s_side->exec(QStringLiteral("delete from comdep where depcode='000'"));
    EntryPoint ep;
    ep.name = QStringLiteral("configuration snapshot: computer name");
    ep.canon = quotesAlike; // the workstation's row goes through UpdateDelta
    ep.prepare = [&](const QString& v) {
        // The computer name is placed straight into the session; the snapshot reads it from there.
        session().ComputerName = v;
        session().LoginName = QStringLiteral("kitchen");
    };
    ep.run = [&](const QString&) {
        TakeConfigSnapshot(*s_dm);
        // Rows are looked up by the upper-cased name. Finding exactly one with department 000
        // shows the snapshot stored it that way.
        return QStringLiteral("registered %1 as %2")
            .arg(s_side->one(QStringLiteral("select count(*) from comdep where computer=?"),
                             {session().ComputerName.toUpper()}))
            .arg(s_side->one(QStringLiteral("select depcode from comdep where computer=?"),
                             {session().ComputerName.toUpper()}));
    };
    // Removes the row under the upper-cased name.
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from comdep where computer=?"), {v.toUpper()});
    };
    // One row, registered under department 000, whatever the name.
    ep.expect = [](const QString&) { return QStringLiteral("registered 1 as 000"); };
    check(ep);
}

TEST_F(HostileInput, SystemVariableNames)
{
    EntryPoint ep;
    ep.name = QStringLiteral("system variable name (GetSysVar)");
    ep.canon = quotesAlike; // the missing variable goes through UpdateDelta
    ep.run = [&](const QString& v) {
        // The first read of a missing variable creates it.
        const QString created = GetSysVar(v); // missing: inserted with no value
        // The value is set through a bound parameter on the side connection, so only reading it
        // back goes through the program.
        s_side->exec(QStringLiteral("update sys_var set sys_value=? where sys_name=?"),
                     {QStringLiteral("ค่าทดสอบ"), v});
        const QString read = GetSysVar(v);
        // Shows the variable was created empty, could be read back, and exists in exactly one row;
        // a second row would mean the lookup missed the first.
        return QStringLiteral("[%1] [%2] rows %3")
            .arg(created, read,
                 s_side->one(QStringLiteral("select count(*) from sys_var where sys_name=?"), {v}));
    };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from sys_var where sys_name=?"), {v});
    };
    // The same for every name: created empty, read back, one row.
    ep.expect = [](const QString&) { return QStringLiteral("[] [ค่าทดสอบ] rows 1"); };
    check(ep);
}

TEST_F(HostileInput, AccessRightNames)
{
    // A user is needed to check a right against.
    session().LoginName = QStringLiteral("kitchen");
    EntryPoint ep;
    ep.name = QStringLiteral("access right name (CheckAccessRight)");
    ep.run = [&](const QString& v) {
        // Asking for a right that does not exist denies it and registers it. The outcome shows
        // both the grant and the stored row.
        const bool granted = CheckAccessRight(v);
        return QStringLiteral("granted %1, registered %2 as [%3]")
            .arg(granted)
            .arg(s_side->one(
                     QStringLiteral("select count(*) from accessoperation where rightname=?"), {v}),
                 s_side->one(
                     QStringLiteral("select accessname from accessoperation where rightname=?"),
                     {v}));
    };
    // Removes the right registered during run.
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from accessoperation where rightname=?"), {v});
    };
    ep.expect = [](const QString& v) {
        // A new right is stored with a name built from the value, so the twin run expects the
        // twin's name.
        return QStringLiteral("granted 0, registered 1 as [Access_") + v + u']';
    };
    check(ep);
}

// --- patient search, HNs and card numbers -----------------------------------------------

namespace
{
// A fixed HN for the target patient, removed by every cleanup that uses it.
const QString kTargetHn = QStringLiteral("6899001");

// Inserts a patient with fixed title, birthday and address codes. The birthday and address parts
// are what the label and address tests expect back.
void insertPatient(hostile::SideConnection& side, const QString& hn, const QString& fname,
                   const QString& lname)
{
    side.exec(QStringLiteral("insert into patient (hn,pname,fname,lname,birthday,addrpart,moopart,"
                             "tmbpart,amppart,chwpart) values (?,?,?,?,?,?,?,?,?,?)"),
              {hn, QStringLiteral("นาย"), fname, lname, QDate(1980, 5, 17), QStringLiteral("12/3"),
               QStringLiteral("4"), QStringLiteral("01"), QStringLiteral("01"),
               QStringLiteral("50")});
}

// The typed text as the search splits it: blanks become ":" and the colon parts are the
// first and last name.
QStringList searchWords(const QString& typed)
{
    // For example, typing ab cd gives ab:cd, so the words are ab and cd. Typing ab gives ab and an
    // empty last name.
    QString t = typed;
    t.replace(u' ', u':');
    // The second part is asked for only when there is a colon; otherwise the last name is empty.
    return {GetColonPart(t, 1), t.contains(u':') ? GetColonPart(t, 2) : QString()};
}

// The HNs of the rows the search found, joined with commas.
QString foundHns(const TPatientSearchForm& form)
{
    QStringList hns;
    for (int r = 0; r < form.SimpleSearchQuery().rowCount(); ++r)
        hns << form.SimpleSearchQuery().text(r, QStringLiteral("hn"));
    return hns.join(u',');
}

} // namespace

TEST_F(HostileInput, PatientSearchText)
{
    TPatientSearchForm form;
    // The result limit is raised so that many rows matching wildcards cannot push the target out
    // of the list.
    form.LimitEdit->setValue(10000);
    EntryPoint ep;
    ep.name = QStringLiteral("patient search: typed name");
    ep.prepare = [&](const QString& v) {
        const QStringList words = searchWords(v);
        // The patient's names are exactly the words the search will look for, so a correct search
        // must find it.
        insertPatient(*s_side, kTargetHn, words.at(0), words.at(1));
        // Signals are blocked so clearing the box starts no search, which would happen outside the
        // capture.
        QSignalBlocker block(form.SimpleSearChEdit);
        form.SimpleSearChEdit->clear();
    };
    ep.run = [&](const QString& v) {
        // Setting the text with signals on starts the search, which is captured.
        form.SimpleSearChEdit->setText(v);
        // "%" and "_" are the user's own wildcards in a name prefix: the patient must be
        // among the rows found.
        const bool found = foundHns(form).split(u',').contains(kTargetHn);
        return QStringLiteral("target found: %1").arg(found);
    };
    // Removes the patient by its fixed HN.
    ep.cleanup = [&](const QString&) {
        s_side->exec(QStringLiteral("delete from patient where hn=?"), {kTargetHn});
    };
    ep.expect = [](const QString&) { return QStringLiteral("target found: 1"); };
    check(ep);
}

TEST_F(HostileInput, PatientSearchCardNumber)
{
    TPatientSearchForm form;
    EntryPoint ep;
    ep.name = QStringLiteral("patient search: 13-character card number");
    // A citizen number is looked up when the text has 13 characters.
    ep.adapt = [](const QString& v) { return (v + QStringLiteral("0000000000000")).left(13); };
    ep.prepare = [&](const QString& v) {
        insertPatient(*s_side, kTargetHn, QStringLiteral("บัตร"), QStringLiteral("ทดสอบ"));
        QString stored = v;
        stored.replace(u' ', u':'); // the search looks up the text with blanks as ":"
        // The card belongs to the target patient and holds the text the search will look for.
        s_side->exec(QStringLiteral("insert into ptcardno (hn,cardtype,cardno) values (?,'01',?)"),
                     {kTargetHn, stored});
        QSignalBlocker block(form.SimpleSearChEdit);
        form.SimpleSearChEdit->clear();
    };
    ep.run = [&](const QString& v) {
        form.SimpleSearChEdit->setText(v);
        // The target must be the only patient found.
        return QStringLiteral("found [%1]").arg(foundHns(form));
    };
    ep.cleanup = [&](const QString&) {
        s_side->exec(QStringLiteral("delete from patient where hn=?"), {kTargetHn});
        s_side->exec(QStringLiteral("delete from ptcardno where hn=?"), {kTargetHn});
    };
    ep.expect = [](const QString&) { return QStringLiteral("found [") + kTargetHn + u']'; };
    check(ep);
}

TEST_F(HostileInput, PatientSearchRowLabelsWithHnFromTheDatabase)
{
    TPatientSearchForm form;
    // A fixed clock, so the age shown stays the same on any day.
    SetClockOverride(QDateTime(QDate(2024, 6, 12), QTime(9, 0)));
    EntryPoint ep;
    ep.name = QStringLiteral("patient search labels: HN of a result row");
    ep.prepare = [&](const QString& v) {
        insertPatient(*s_side, v, QStringLiteral("ป้ายชื่อ"), QStringLiteral("ทดสอบ"));
        s_side->exec(QStringLiteral("insert into ptcardno (hn,cardtype,cardno) values (?,'01',?)"),
                     {v, QStringLiteral("3100500123456")});
        // Clearing first makes the next text a change even when it equals the old one, so a search
        // always runs.
        form.SimpleSearChEdit->setText(QString());
        form.SimpleSearChEdit->setText(QStringLiteral("ป้ายชื่อ"));
        // The found row must carry the stored HN. Otherwise updateRowLabels would read some other
        // patient.
        ASSERT_EQ(form.currentCode(), v);
        // Both labels are cleared, so only what run writes is compared.
        form.StatusLabel->clear();
        form.CIDLabel->clear();
    };
    ep.run = [&](const QString&) {
        // Only the label update is captured. It is driven by the HN of the current row, which came
        // from the database.
        form.updateRowLabels();
        return form.StatusLabel->text() + QStringLiteral(" / ") + form.CIDLabel->text();
    };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from patient where hn=?"), {v});
        s_side->exec(QStringLiteral("delete from ptcardno where hn=?"), {v});
    };
    ep.expect = [](const QString&) {
        // The age runs from 17 May 1980 to 12 June 2024: 44 years, 0 months, and 14 days to the
        // end of May plus 12 days, making 26. The birthday is shown in the Buddhist era, 1980 +
        // 543 = 2523, followed by the card number.
        return QStringLiteral("44 ปี 0 เดือน 26 วัน / 17-05-2523 : 3100500123456");
    };
    check(ep);
    SetClockOverride(QDateTime());
}

TEST_F(HostileInput, PatientAddressByHn)
{
    EntryPoint ep;
    ep.name = QStringLiteral("patient address: HN (GetPatientAddress)");
    ep.prepare = [&](const QString& v) {
        // Inserts a patient with the value as its HN and the fixed address parts.
        insertPatient(*s_side, v, QStringLiteral("ที่อยู่"), QStringLiteral("ทดสอบ"));
    };
    ep.run = [&](const QString& v) { return GetPatientAddress(v); };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from patient where hn=?"), {v});
    };
    ep.expect = [](const QString&) {
        // The house number and village come straight from the row. The area codes 01, 01 and 50
        // are turned into names from the database.
        return QStringLiteral("12/3 หมู่ 4 ต.ศรีภูมิ  อ.เมืองเชียงใหม่ จ.เชียงใหม่");
    };
    check(ep);
}

// --- report names -----------------------------------------------------------------------

namespace
{
// One detail line per row.
const char* kListLayout = R"json({
  "page": {"size": "A4", "margins": 10},
  "bands": [{"type": "detail", "height": 6, "items": [
    {"type": "field", "name": "row", "field": "name", "width": 180, "height": 6}]}]})json";

// In the select text, offset 34 is the 2 inside the quotes: select name from meal where meal=
// takes offsets 0 to 32 and the quote sits at 33.
void insertTemplate(hostile::SideConnection& side, const QString& name)
{
    // The meal code sits at offset 34, one character long.
    side.exec(QStringLiteral("insert into reporttemplate (name,template,sqltext,sqlparam) values "
                             "(?,?,?,?)"),
              {name, QByteArray(kListLayout),
               QStringLiteral("select name from meal where meal=\"2\""),
               QStringLiteral("meal^34-1^2")});
}
} // namespace

TEST_F(HostileInput, ReportParameterPreparationByName)
{
    EntryPoint ep;
    ep.name = QStringLiteral("report parameters: report name (PrepareReport)");
    ep.prepare = [&](const QString& v) { insertTemplate(*s_side, v); };
    ep.run = [&](const QString& v) {
        // The parameter list is global to the program, so it is cleared before each preparation.
        ReportParamList().clear();
        TReportPrintForm form;
        form.PrepareReport(v);
        // The parameters prepared from the template's parameter text, joined for comparison.
        return ReportParamList().join(QStringLiteral(" | "));
    };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from reporttemplate where name=?"), {v});
    };
    // The same for every name: the parameter text with its carets read as colons.
    ep.expect = [](const QString&) { return QStringLiteral("meal:34-1:2"); };
    check(ep);
}

TEST_F(HostileInput, ReportPrintByName)
{
    QStringList printed;
    // The printer is replaced by a collector of page texts. The previous output is kept and
    // restored at the end of the test.
    const PrintOutput previous = SetPrintOutput([&](const PageModel& pages) {
        for (const Page& p : pages.pages)
            printed << p.text();
    });
    EntryPoint ep;
    ep.name = QStringLiteral("report print: report name (PrintReportWithParam)");
    ep.prepare = [&](const QString& v) {
        insertTemplate(*s_side, v);
        printed.clear();
    };
    ep.run = [&](const QString& v) {
        // The parameter 3 replaces the one character at offset 34, so the template selects meal 3
        // and prints its name.
        PrintReportWithParam(v, QStringLiteral("3"));
        return QStringLiteral("printed: ") + printed.join(QStringLiteral(" / "));
    };
    ep.cleanup = [&](const QString& v) {
        s_side->exec(QStringLiteral("delete from reporttemplate where name=?"), {v});
    };
    // The name of meal 3, printed once whatever the report's name.
    ep.expect = [](const QString&) { return QStringLiteral("printed: เย็น"); };
    check(ep);
    SetPrintOutput(previous);
}

TEST_F(HostileInput, ReportPrintPerComputerVariant)
{
    QStringList printed;
    const PrintOutput previous = SetPrintOutput([&](const PageModel& pages) {
        for (const Page& p : pages.pages)
            printed << p.text();
    });
    // The base report exists for every run; only the computer's own variant changes.
    const QString report = QStringLiteral("ward list");
    insertTemplate(*s_side, report);
    EntryPoint ep;
    ep.name = QStringLiteral("report print: computer name (per-computer variant)");
    ep.adapt = [](const QString& v) { return fitUtf8(v, 64); };
    // The variant is named after the report and the computer, so the value reaches the program
    // through the computer's name.
    ep.prepare = [&](const QString& v) {
        // This computer's own variant of the report prints the meal's code instead.
        s_side->exec(QStringLiteral("insert into reporttemplate (name,template,sqltext,sqlparam) "
                                    "values (?,?,?,?)"),
                     {report + QStringLiteral("--") + v, QByteArray(kListLayout),
                      QStringLiteral("select meal as name from meal where meal=\"2\""),
                      QStringLiteral("meal^42-1^2")});
        // The program now sees the value as this computer's name.
        fakeHostName() = v.toStdString();
        printed.clear();
    };
    ep.run = [&](const QString&) {
        PrintReportWithParam(report, QStringLiteral("3"));
        return QStringLiteral("printed: ") + printed.join(QStringLiteral(" / "));
    };
    ep.cleanup = [&](const QString& v) {
        fakeHostName().clear();
        s_side->exec(QStringLiteral("delete from reporttemplate where name=?"),
                     {report + QStringLiteral("--") + v});
    };
    // Printing 3, the meal's code, shows the computer's own variant was the one chosen.
    ep.expect = [](const QString&) { return QStringLiteral("printed: 3"); };
    check(ep);
    SetPrintOutput(previous);
}

// --- the comparison itself ----------------------------------------------------------------

TEST_F(HostileInput, TheComparisonCatchesAValueWrittenIntoAStatementUnescaped)
{
    // A control entry point that puts the value straight into the statement text, so compare()
    // must flag the right values.
    EntryPoint ep;
    ep.name = QStringLiteral("deliberately unescaped");
    ep.run = [](const QString& v) {
        MemoryTable t;
        GetSQLData(QStringLiteral("select count(*) from ward where name=\"") + v +
                       QStringLiteral("\""),
                   t);
        // The count in the first row, first column.
        return t.text(0, 0);
    };
    // Only compare() is called, not check(), so the problems expected here are inspected rather
    // than reported as failures.
    const Findings f = compare(ep);
    for (const hostile::Value& value : hostile::values()) {
        // A value counts as dangerous when it holds a single or double quote, a backslash or a
        // caret.
        const bool dangerous =
            value.text.contains(QRegularExpression(QStringLiteral("['\"\\\\^]")));
        // Matches the prefix compare() gives every problem for this value.
        const QString label = QStringLiteral(" / ") + QLatin1String(value.label) + u':';
        const bool found = std::any_of(f.problems.begin(), f.problems.end(),
                                       [&](const QString& p) { return p.contains(label); });
        // Each dangerous value must be flagged and each other value left alone, which shows the
        // comparison both catches and does not cry wolf.
        EXPECT_EQ(found, dangerous) << value.label;
    }
}

// --- print buttons: pick lists and codes --------------------------------------------------

namespace
{

// The print buttons on the board tab: pick lists answered from a queue, pages kept.
struct PrintRig : BoardRig {
    // Answers to the coming pick lists, used in order.
    QStringList answers;
    QStringList printed;
    PrintOutput previous;
    // Each pick list is answered with the next queued answer. When the queue is empty, the
    // provider returns no answer.
    PrintRig()
    {
        SetPickupProvider([this](const QStringList&) -> std::optional<QString> {
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
        // Keeps the text of every printed page; the previous output is restored by the destructor.
        previous = SetPrintOutput([this](const PageModel& pages) {
            for (const Page& p : pages.pages)
                printed << p.text();
        });
    }
    // Restores the default pick provider and the previous printer, so later tests print and pick
    // as usual.
    ~PrintRig()
    {
        SetPickupProvider({});
        SetPrintOutput(previous);
    }
    // Queues the picks, clears earlier pages and messages, then presses the button.
    QString press(void (*button)(BoardTab&), const QStringList& picks)
    {
        answers = picks;
        printed.clear();
        testsupport::clearShownMessages();
        QString error;
        try {
            button(tab);
        } catch (const std::exception& e) {
            error = QStringLiteral(" error: ") + QString::fromUtf8(e.what());
        }
        // The admissions printed (nine-digit ANs): what was read, whatever the layout
        // made of the texts around them.
        static const QRegularExpression an(QStringLiteral("\\b\\d{9}\\b"));
        QStringList ans;
        for (const QString& page : printed)
            for (const auto& m : an.globalMatch(page))
                ans << m.captured();
        // Sorted and without repeats, so page order and stickers printed twice do not change the
        // outcome.
        ans.sort();
        ans.removeDuplicates();
        // The outcome names how many answers were left unused, then the admissions printed, any
        // error and any messages.
        return QStringLiteral("picks left %1, ANs printed: ").arg(answers.size()) + ans.join(u',') +
               error + testsupport::shownMessages().join(QStringLiteral(" | "));
    }
};

// Renames the row of `table` whose code column is `code` (the value goes in through a
// bound parameter).
void rename(hostile::SideConnection& side, const char* table, const char* codeColumn,
            const QString& code, const QString& name)
{
    // The table and column come from fixed texts in the tests; only the name and code are bound
    // values.
    side.exec(QStringLiteral("update %1 set name=? where %2=?")
                  .arg(QLatin1String(table), QLatin1String(codeColumn)),
              {name, code});
}

// Stickers printed: none is not a print.
bool printedSomething(const QString& outcome)
{
    // The outcome ends with the admissions label only when no admission was printed and no error
    // or message followed.
    return !outcome.endsWith(QStringLiteral("ANs printed: "));
}

} // namespace

TEST_F(HostileInput, PrintButtonsWithTypedMealName)
{
    PrintRig rig;
    rig.loadWards();
    rig.chooseWard(kWardName);
    EntryPoint ep;
    ep.name = QStringLiteral("print buttons: meal name typed in the pick list");
    // Meal 2 takes the value as its name, so picking the value must choose that meal.
    ep.prepare = [&](const QString& v) { rename(*s_side, "meal", "meal", QStringLiteral("2"), v); };
    // The value is picked first, then the empty answer.
    ep.run = [&](const QString& v) { return rig.press(cxButton1Click, {v, QString()}); };
    ep.cleanup = [&](const QString&) {
        rename(*s_side, "meal", "meal", QStringLiteral("2"), kMealName);
    };
    // No expected outcome: the value's run must match its twin's.
    check(ep);
    // After cleanup, picking the plain name must print something, so the compared runs are not
    // both empty for a reason of their own.
    EXPECT_PRED1(printedSomething, rig.press(cxButton1Click, {kMealName, QString()}));
}

TEST_F(HostileInput, PrintButtonsWithTypedWardName)
{
    PrintRig rig;
    EntryPoint ep;
    ep.name = QStringLiteral("print buttons: ward name typed in the pick list");
    // Ward 01 takes the value as its name.
    ep.prepare = [&](const QString& v) {
        rename(*s_side, "ward", "ward", QStringLiteral("01"), v);
    };
    // The picks are the ward by its new name, then the meal, then the empty answer.
    ep.run = [&](const QString& v) { return rig.press(cxButton2Click, {v, kMealName, QString()}); };
    ep.cleanup = [&](const QString&) {
        rename(*s_side, "ward", "ward", QStringLiteral("01"), kWardName);
    };
    check(ep);
    EXPECT_PRED1(printedSomething, rig.press(cxButton2Click, {kWardName, kMealName, QString()}));
}

TEST_F(HostileInput, PrintButtonsWithTypedBedTypeName)
{
    PrintRig rig;
    rig.loadWards();
    rig.chooseWard(kWardName);
    // The bed type's own name is read first, so cleanup can put it back.
    const QString plainName =
        s_side->one(QStringLiteral("select name from bedtype where bedtype='1'"));
    EntryPoint ep;
    ep.name = QStringLiteral("print buttons: bed-type name typed in the pick list");
    ep.prepare = [&](const QString& v) {
        rename(*s_side, "bedtype", "bedtype", QStringLiteral("1"), v);
    };
    // The meal is picked first, then the value as the bed type's name.
    ep.run = [&](const QString& v) { return rig.press(cxButton1Click, {kMealName, v}); };
    ep.cleanup = [&](const QString&) {
        rename(*s_side, "bedtype", "bedtype", QStringLiteral("1"), plainName);
    };
    check(ep);
    EXPECT_PRED1(printedSomething, rig.press(cxButton1Click, {kMealName, plainName}));
}

TEST_F(HostileInput, PrintButtonsWithMealCodeFromTheDatabase)
{
    PrintRig rig;
    rig.loadWards();
    rig.chooseWard(kWardName);
    QString current = QStringLiteral("2");
    auto recode = [&](const QString& to) {
        for (const char* table : {"meal", "ipt_food_menu"})
            s_side->exec(
                QStringLiteral("update %1 set meal=? where meal=?").arg(QLatin1String(table)),
                {to, current});
        current = to;
    };
    EntryPoint ep;
    ep.name = QStringLiteral("print buttons: meal code from the database");
    // Only the meal code changes; the meal is picked by name.
    ep.prepare = recode;
    ep.run = [&](const QString&) { return rig.press(cxButton1Click, {kMealName, QString()}); };
    ep.cleanup = [&](const QString&) { recode(QStringLiteral("2")); };
    // The reference is taken with the plain code and must print something.
    const QString reference = rig.press(cxButton1Click, {kMealName, QString()});
    ASSERT_TRUE(printedSomething(reference)) << reference.toStdString();
    // Every code must print the same admissions as the plain one.
    ep.expect = [reference](const QString&) { return reference; };
    check(ep);
}

TEST_F(HostileInput, PrintButtonsWithWardCodeFromTheDatabase)
{
    PrintRig rig;
    QString current = QStringLiteral("01");
    auto recode = [&](const QString& to) {
        for (const char* table : {"ward", "ipt", "an_stat", "roomno"})
            s_side->exec(
                QStringLiteral("update %1 set ward=? where ward=?").arg(QLatin1String(table)),
                {to, current});
        current = to;
    };
    EntryPoint ep;
    ep.name = QStringLiteral("print buttons: ward code from the database");
    ep.prepare = [&](const QString& v) {
        recode(v);
        rig.loadWards();
        rig.chooseWard(kWardName);
    };
    ep.run = [&](const QString&) { return rig.press(cxButton1Click, {kMealName, QString()}); };
    ep.cleanup = [&](const QString&) { recode(QStringLiteral("01")); };
    rig.loadWards();
    rig.chooseWard(kWardName);
    const QString reference = rig.press(cxButton1Click, {kMealName, QString()});
    ASSERT_TRUE(printedSomething(reference)) << reference.toStdString();
    // The stickers print the ward's name, not its code: the same pages for every code.
    ep.expect = [reference](const QString&) { return reference; };
    check(ep);
}

TEST_F(HostileInput, ALineBreakInAStoredAdmissionNumberAddsNoStatementToThePrint)
{
    const QString plain = firstAdmissionOfWard(*s_side);
    // An admission number with line breaks around a statement that would drop table t.
    const QString evil = QStringLiteral("\ndrop table t;\n");
    // Table t exists only to show, by surviving, that no statement from the number ran.
    s_side->exec(QStringLiteral("create table t (x int)"));
    // The number is changed in every table that holds admission numbers.
    renumberAdmission(*s_side, plain, evil);
    QString outcome;
    {
        PrintRig rig;
        rig.loadWards();
        rig.chooseWard(kWardName);
        rig.tab.ward_selectPropertiesChange();
        MemoryTable& rows = rig.data.ipt_show_cds;
        const int row = rig.rowWhere(rows, "an", evil);
        ASSERT_GE(row, 0);
        // The found row's check_id is set to N before the fourth button is pressed.
        rows.setValue(row, rows.columnIndex(QStringLiteral("check_id")), QStringLiteral("N"));
        // The meal is the only pick.
        outcome = rig.press(cxButton4Click, {kMealName});
    }
    // Every table gets the plain number back.
    renumberAdmission(*s_side, evil, plain);
    // Table t must still exist.
    EXPECT_EQ(s_side->one(QStringLiteral("select count(*) from information_schema.tables where "
                                         "table_schema=database() and table_name='t'")),
              QStringLiteral("1"))
        << outcome.toStdString();
    // The print must have run without an error.
    EXPECT_FALSE(outcome.contains(QStringLiteral("error"))) << outcome.toStdString();
    // Removes t, so later tests see the database as loaded.
    s_side->exec(QStringLiteral("drop table if exists t"));
}
