// galloran-print's change-only run and QR check end to end, as a scheduled job runs
// them against the demo hospital: the morning run, changes, the change-only run, the
// next one with nothing to print; two runs at once; a scanned sticker code.
#include "../reports/test_print_pdftext.h"
#include "TestSupport.h"

#include "data/IniFile.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Result of one galloran-print run. The status stays -1 when the process crashed or did not finish
// in time, so a hang or crash never matches an expected exit code such as 0 or 3.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// The tool runs as a separate process, as a scheduled job would, so each test checks exit codes,
// standard error messages, written PDFs and the run's store rather than calling library code.
class ChangesTool : public ::testing::Test
{
protected:
    // The demo hospital is loaded again for each test because tests change orders, discharges and
    // beds through root(); each test starts from the same data.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        testsupport::TestDb::load(testsupport::TestDb::defaultName());
        const testsupport::DbSettings s =
            testsupport::TestDb::settings(testsupport::TestDb::defaultName());
        // The settings file points the tool at the test database. useMariaDbStore later edits this
        // same file to move the kitchen store onto the server.
        testsupport::TestDb::writeSettingsFile(settings(), s);
    }

    QString settings() const { return m_temp.path() + QStringLiteral("/Kitchen-WIN32.INI"); }
    QString pdf(const QString& name = QStringLiteral("run")) const
    {
        // For example, pdf("morning") gives <temp>/morning.pdf. The default name "run" is what
        // most change-only runs write, so when that file is absent after a run, nothing was
        // printed.
        return m_temp.path() + u'/' + name + QStringLiteral(".pdf");
    }
    QString recordFile() const
    {
        // The store the tests read directly; it lies under the temp folder that start() sets as
        // XDG_DATA_HOME for this PC.
        return m_temp.path() + QStringLiteral("/galloran/kitchen.sqlite");
    }

    // A run as a kitchen PC starts it: with its settings file and its own folders (`pc`
    // another PC's folder, default this test's).
    QProcess* start(QStringList args, const QString& pc = {}) const
    {
        // Both TMPDIR and XDG_DATA_HOME point at this PC's folder, so each simulated PC has its
        // own temporary and data folders. Two PCs never share a local SQLite store unless the
        // settings name a shared one.
        const QString home = pc.isEmpty() ? m_temp.path() : pc;
        // --settings goes after the caller's arguments. For another PC, its settings are expected
        // at <pc>/Kitchen-WIN32.INI, which is where secondPc copies them.
        args << QStringLiteral("--settings") << (pc.isEmpty() ? settings() : pc + QStringLiteral("/Kitchen-WIN32.INI"));
        // The caller owns the returned process and finish() deletes it, so each start() needs
        // exactly one finish(). Starting several before finishing any is how the tests make runs
        // overlap.
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(GALLORAN_BINARY_DIR "/galloran-print"), args);
        return p;
    }

    static ToolRun finish(QProcess* p)
    {
        ToolRun r;
        // Three minutes at most. On timeout the output is not read and the status stays -1;
        // deleting the QProcess then kills the still-running child.
        if (p->waitForFinished(180000)) {
            // A crash maps to -1 because Qt's exit code means nothing for a process that did not
            // exit normally.
            r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
            r.out = QString::fromUtf8(p->readAllStandardOutput());
            r.err = QString::fromUtf8(p->readAllStandardError());
        }
        delete p;
        return r;
    }

    ToolRun run(const QStringList& args) const { return finish(start(args)); }

    // Arguments for the lunch run of 2024-06-12 over all wards, written to a PDF. A whole run asks
    // for stickers with --what; a change-only run passes --changes-only instead. The database rows
    // the tests change for this run use meal '2' and date_id '3'.
    static QStringList lunch(const QString& to, bool changesOnly)
    {
        QStringList args{QStringLiteral("--meal"),  QStringLiteral("กลางวัน"),
                         QStringLiteral("--date"),  QStringLiteral("2024-06-12"),
                         QStringLiteral("--wards"), QStringLiteral("all"),
                         QStringLiteral("--to"),    QStringLiteral("pdf:") + to};
        if (changesOnly)
            args << QStringLiteral("--changes-only");
        else
            args << QStringLiteral("--what") << QStringLiteral("stickers");
        return args;
    }

    static void root(const QString& sql)
    {
        // Changes the hospital database as root, outside the tool, the way a ward's edits would
        // land between two runs.
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
    }

    // Lunch orders of ward 01 with a diet that is no NPO, in AN order.
    static QStringList ward01Orders()
    {
        // rootSql returns the client's text output, one line per row, with a header line first.
        const QString out = testsupport::TestDb::rootSql(
            testsupport::TestDb::defaultName(),
            QStringLiteral(
                "select f.an from ipt_food_menu f join ipt i on i.an = f.an and i.dchstts is null "
                "and i.ward = '01' where f.meal = '2' and f.date_id = '3' "
                "and f.nutrition_items_id in ('1', '2', '3') order by f.an"));
        QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // Drops the header line; an empty result gives an empty list rather than a list holding
        // the header.
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }

    // One value per row of a query on the run record.
    QStringList recordRows(const QString& sql) const
    {
        // The connection lives in an inner scope so the QSqlDatabase and QSqlQuery are gone before
        // removeDatabase is called. EXPECT rather than ASSERT lets a missing store yield an empty
        // list, which the caller's comparison then reports.
        QStringList out;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(recordFile());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql));
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return out;
    }

    static QString pdfText(const QString& pdf) { return NormalizeThaiPdfText(PdfText(pdf)); }

    // Statements on the run's SQLite store, outside the program.
    void storeSql(const QString& statement) const
    {
        {
            // A separate connection name from recordRows. The tests use this helper to add and
            // drop triggers that make the store refuse writes, and to plant a schema row.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
            db.setDatabaseName(recordFile());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("side"));
    }

    // Copies the settings to a second PC's folder, with the kitchen store on the test
    // server's MariaDB (schema `schema`).
    QString secondPc(QTemporaryDir& dir) const
    {
        // Copies settings() as they are at the time of the call, so useMariaDbStore must run on
        // settings() first for the second PC to share the store. The returned folder is what
        // start() takes as pc.
        QFile::copy(settings(), dir.path() + QStringLiteral("/Kitchen-WIN32.INI"));
        return dir.path();
    }
    // Both PCs' settings then name the same schema, so their runs meet in one ledger on the server
    // instead of each PC's own SQLite file.
    static void useMariaDbStore(const QString& ini, const QString& schema)
    {
        galloran::IniFile f(ini);
        f.writeString("KITCHEN", "STORE", "mariadb");
        f.writeString("KITCHEN", "STORE_SCHEMA", schema);
    }

    QTemporaryDir m_temp;
};

// The morning run records every tray. A change-only run right after it has nothing to print, so it
// exits 3 and writes no PDF.
TEST_F(ChangesTool, MorningRunThenOnlyTheChangesThenNothing)
{
    // The PDF is read back through pdftotext, so the test cannot run without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    ToolRun r = run(lunch(pdf(QStringLiteral("morning")), false));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = run(lunch(pdf(), true));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("no changes since the last run")))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));

    // Takes two non-NPO ward 01 lunch orders. The first gets diet '29' and the second patient is
    // discharged, which are the "2 changes" the next run must report.
    const QStringList ans = ward01Orders();
    ASSERT_GE(ans.size(), 2);
    root(
        QStringLiteral(
            "update ipt_food_menu set nutrition_items_id = '29' where meal = '2' and date_id = '3' "
            "and an = '%1'; update ipt set dchstts = '02' where an = '%2'")
            .arg(ans[0], ans[1]));
    r = run(lunch(pdf(), true));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("2 changes"))) << r.err.toStdString();
    // The change page must carry its heading and the two change labels, and it must name both ANs.
    const QString text = pdfText(pdf());
    EXPECT_TRUE(PdfHas(text, QStringLiteral("รายการเปลี่ยนแปลงตั้งแต่พิมพ์ครั้งก่อน")));
    EXPECT_TRUE(PdfHas(text, QStringLiteral("งดส่งถาด")));
    EXPECT_TRUE(PdfHas(text, QStringLiteral("จำหน่ายแล้ว")));
    for (const QString& an : {ans[0], ans[1]})
        EXPECT_TRUE(text.contains(an)) << an.toStdString();

    // Removing the PDF first lets the existence check prove that this third run wrote nothing:
    // both changes are recorded as printed by now.
    QFile::remove(pdf());
    r = run(lunch(pdf(), true));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
}

// Both whole runs share this PC's SQLite store and race for it.
TEST_F(ChangesTool, TwoRunsAtOnceNeitherLoseNorDuplicateARecord)
{
    // Two whole runs at once: every tray of each is recorded, once per run.
    QProcess* a = start(lunch(pdf(QStringLiteral("a")), false));
    QProcess* b = start(lunch(pdf(QStringLiteral("b")), false));
    const ToolRun ra = finish(a);
    const ToolRun rb = finish(b);
    ASSERT_EQ(ra.status, 0) << ra.err.toStdString();
    ASSERT_EQ(rb.status, 0) << rb.err.toStdString();
    const QStringList runs = recordRows(QStringLiteral(
        "select count(*) from kitchen_ledger where status = 'printed' and kind = 'sticker' "
        "group by run_id"));
    // One count per run_id: both runs were recorded, and each recorded the same number of printed
    // stickers.
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], runs[1]);
    // Within a run, no AN and order_no pair appears twice.
    EXPECT_TRUE(recordRows(QStringLiteral("select an from kitchen_ledger group by run_id, an, "
                                          "order_no having count(*) > 1"))
                    .isEmpty());
    const QString served = testsupport::TestDb::rootSql(
        testsupport::TestDb::defaultName(),
        QStringLiteral("select count(*) from ipt_food_menu f join ipt i on i.an = f.an "
                       "and i.dchstts is null where f.meal = '2' and f.date_id = '3'"));
    EXPECT_EQ(runs[0], served.split(u'\n', Qt::SkipEmptyParts).value(1));

    // Two change-only runs at once: the changes are printed and recorded once.
    const QStringList ans = ward01Orders();
    root(
        QStringLiteral(
            "update ipt_food_menu set nutrition_items_id = '29' where meal = '2' and date_id = '3' "
            "and an in ('%1', '%2')")
            .arg(ans[0], ans[1]));
    // The two change-only runs race for the same two changes. Exactly one prints them (status 0),
    // and the other finds nothing left and exits 3.
    a = start(lunch(pdf(QStringLiteral("c")), true));
    b = start(lunch(pdf(QStringLiteral("d")), true));
    const ToolRun rc = finish(a);
    const ToolRun rd = finish(b);
    EXPECT_EQ(QList<int>({rc.status, rd.status}).count(0), 1)
        << rc.err.toStdString() << rd.err.toStdString();
    EXPECT_EQ(QList<int>({rc.status, rd.status}).count(3), 1)
        << rc.err.toStdString() << rd.err.toStdString();
    // The printed rows that come from no whole run are exactly the two changed ANs, once each.
    QStringList after = recordRows(QStringLiteral(
        "select an from kitchen_ledger where cause <> 'run' and status = 'printed'"));
    after.sort();
    QStringList want{ans[0], ans[1]};
    want.sort();
    EXPECT_EQ(after, want);
}

TEST_F(ChangesTool, CheckQrAnswersCurrentOrWhatChanged)
{
    ToolRun r = run(lunch(pdf(), false));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString an = ward01Orders().value(0);
    const QString fp =
        recordRows(QStringLiteral("select fingerprint from kitchen_ledger where an = '%1'").arg(an))
            .value(0);
    // The fingerprint stored in the ledger is eight characters, the form the sticker code carries.
    ASSERT_EQ(fp.size(), 8);
    // A sticker code is GLN1|AN|meal|date|fingerprint, the same five fields the tool printed into
    // the QR.
    const QString code = QStringLiteral("GLN1|%1|2|2024-06-12|%2").arg(an, fp);
    r = run({QStringLiteral("--check-qr"), code});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("current"));

    // Moving the patient to bed 88 after printing makes the sticker stale. The check exits 4 with
    // a "MOVED: " line that names the new bed.
    root(QStringLiteral("update iptadm set bedno = '88' where an = '%1'").arg(an));
    r = run({QStringLiteral("--check-qr"), code});
    EXPECT_EQ(r.status, 4) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("MOVED: "))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("เตียง 88"))) << r.out.toStdString();

    // A bare number is no sticker code, so the check exits 2.
    r = run({QStringLiteral("--check-qr"), QStringLiteral("6700001")});
    EXPECT_EQ(r.status, 2);
}

TEST_F(ChangesTool, CheckQrAnswersOnlyForAdmissionsAndDatesItKnowsAndOnlyTheDocumentedForm)
{
    ToolRun r = run(lunch(pdf(), false));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList ans = ward01Orders();
    ASSERT_GE(ans.size(), 2);
    // The first fingerprint the ledger holds for an AN, or an empty string when that AN has none.
    const auto fingerprint = [&](const QString& an) {
        return recordRows(QStringLiteral("select fingerprint from kitchen_ledger where an = '%1'").arg(an))
            .value(0);
    };
    const QString fp = fingerprint(ans[0]);
    ASSERT_EQ(fp.size(), 8);
    // The second admission's lunch order is cancelled after its sticker was printed; the
    // first has no lunch order on Thursdays (2024-06-13), for which nothing was printed.
    root(QStringLiteral("delete from ipt_food_menu where meal = '2' and ((date_id = '3' and an = "
                        "'%1') or (date_id = '4' and an = '%2'))")
             .arg(ans[1], ans[0]));
    // Only the date and fingerprint vary between cases; the meal stays '2'.
    const auto code = [](const QString& an, const QString& date, const QString& print) {
        return QStringLiteral("GLN1|%1|2|%2|%3").arg(an, date, print);
    };
    // Exit 0 means current, 4 means the kitchen must act, 5 means an unknown admission, and 2
    // means the text is not in the exact form. Any departure from that form gives 2: slashes,
    // trailing text, Thai digits, a day that does not exist, an upper-case fingerprint, a sixth
    // field, or an AN alone.
    const struct {
        const char* name;
        QString text;
        int status;
        QString answer; // the whole first line of standard output ("" none)
    } cases[] = {
        {"existing AN, as printed", code(ans[0], QStringLiteral("2024-06-12"), fp), 0,
         QStringLiteral("current")},
        {"order cancelled after printing",
         code(ans[1], QStringLiteral("2024-06-12"), fingerprint(ans[1])), 4,
         QStringLiteral("PULL: ยกเลิกคำสั่งอาหาร")},
        {"unknown AN", code(QStringLiteral("999999999"), QStringLiteral("2024-06-12"), fp), 5,
         QStringLiteral("unknown admission")},
        {"date without orders", code(ans[0], QStringLiteral("2024-06-13"), fp), 4,
         QStringLiteral("NO ORDER: ไม่มีคำสั่งอาหารมื้อนี้ของวันที่ 2024-06-13 "
                        "และไม่มีบันทึกการพิมพ์สติกเกอร์นี้")},
        {"slashes in the date", code(ans[0], QStringLiteral("2024/06/12"), fp), 2, QString()},
        {"junk after the date", code(ans[0], QStringLiteral("2024-06-12junk"), fp), 2, QString()},
        {"Thai digits in the date", code(ans[0], QStringLiteral("๒๐๒๔-๐๖-๑๒"), fp), 2, QString()},
        {"no such day", code(ans[0], QStringLiteral("2024-02-30"), fp), 2, QString()},
        {"upper-case fingerprint",
         code(ans[0], QStringLiteral("2024-06-12"), QStringLiteral("3F9A0C1E")), 2, QString()},
        {"a sixth field", code(ans[0], QStringLiteral("2024-06-12"), fp) + QStringLiteral("|x"), 2,
         QString()},
        {"an AN alone", ans[0], 2, QString()},
    };
    // Each case is a separate process. Only the first stdout line is compared, and every exit 2
    // must also say "not a sticker code" on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r = run({QStringLiteral("--check-qr"), c.text});
        EXPECT_EQ(r.status, c.status) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.split(u'\n').value(0).toStdString(), c.answer.toStdString())
            << r.err.toStdString();
        if (c.status == 2)
            EXPECT_TRUE(r.err.contains(QStringLiteral("not a sticker code")))
                << r.err.toStdString();
    }
}

// A regular file stands where the store's folder would be, so the folder cannot be created. Both
// run kinds must exit 1 with the "is no folder" message and leave no PDF.
TEST_F(ChangesTool, AnUnusableStoreFailsTheRunBeforeAnythingIsPrinted)
{
    // A store whose folder cannot be made: neither run prints, neither reports success.
    QFile blocker(m_temp.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList record{QStringLiteral("--run-record"),
                             blocker.fileName() + QStringLiteral("/runs.sqlite")};
    for (const bool changesOnly : {true, false}) {
        const ToolRun r = run(lunch(pdf(), changesOnly) + record);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("kitchen store: %1 is no folder")
                                       .arg(blocker.fileName())))
            << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf()));
    }
    // An empty name is no file: before, it opened a throw-away database.
    const ToolRun r = run(lunch(pdf(), true) + QStringList{QStringLiteral("--run-record"), ""});
    // An empty --run-record value is an argument error, so the run exits 2 and prints nothing.
    EXPECT_EQ(r.status, 2) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--run-record needs a file name")));
    EXPECT_FALSE(QFile::exists(pdf()));
}

TEST_F(ChangesTool, TwoPcsSharingTheMariaDbStorePrintEachChangeOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString schema = testsupport::TestDb::defaultName() + QStringLiteral("_store");
    // Dropping the schema first makes the shared store start empty; the test drops it again at the
    // end.
    testsupport::TestDb::rootSql(QStringLiteral("mysql"),
                                 QStringLiteral("drop database if exists `%1`").arg(schema));
    useMariaDbStore(settings(), schema);
    QTemporaryDir other;
    const QString pc2 = secondPc(other);

    // The morning run on this PC; then twelve trays change; both PCs run at once.
    ToolRun r = run(lunch(pdf(QStringLiteral("morning")), false));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Twelve ward 01 trays change to diet '31', then both PCs run change-only at once. Which PC
    // claims which change is not fixed, so each run may exit 0 or 3.
    QStringList ans = ward01Orders().mid(0, 12);
    ASSERT_EQ(ans.size(), 12);
    root(QStringLiteral("update ipt_food_menu set nutrition_items_id = '31' where meal = '2' and "
                        "date_id = '3' and an in ('%1')")
             .arg(ans.join(QStringLiteral("','"))));
    QProcess* a = start(lunch(pdf(QStringLiteral("a")), true));
    QProcess* b = start(lunch(other.path() + QStringLiteral("/b.pdf"), true), pc2);
    const ToolRun ra = finish(a);
    const ToolRun rb = finish(b);
    for (const ToolRun* x : {&ra, &rb})
        EXPECT_TRUE(x->status == 0 || x->status == 3) << x->err.toStdString();

    // Each changed tray is on exactly one PC's paper, and in the ledger once, printed.
    const QString ta = QFile::exists(pdf(QStringLiteral("a"))) ? pdfText(pdf(QStringLiteral("a"))) : QString();
    const QString tb = QFile::exists(other.path() + QStringLiteral("/b.pdf"))
                           ? pdfText(other.path() + QStringLiteral("/b.pdf"))
                           : QString();
    // Each changed AN is on exactly one PC's paper: never on both, never on neither.
    for (const QString& an : ans)
        EXPECT_EQ(int(ta.contains(an)) + int(tb.contains(an)), 1) << an.toStdString();
    const QString ledger = testsupport::TestDb::rootSql(
        schema, QStringLiteral("select an, count(*), min(status) from kitchen_ledger where cause "
                               "= 'changed' group by an order by an"));
    // The client prints tab-separated rows after a header, which mid(1) drops. Each expected row
    // reads "an, 1, printed", so each change has one ledger row and that row is printed.
    QStringList rows = ledger.split(u'\n', Qt::SkipEmptyParts).mid(1);
    ans.sort();
    QStringList want;
    for (const QString& an : ans)
        want << an + QStringLiteral("\t1\tprinted");
    EXPECT_EQ(rows, want);
    testsupport::TestDb::rootSql(QStringLiteral("mysql"),
                                 QStringLiteral("drop database if exists `%1`").arg(schema));
}

TEST_F(ChangesTool, AStoreThatCannotBeWrittenPrintsNothingAndAnUnconfirmedPrintIsNotRepeated)
{
    ToolRun r = run(lunch(pdf(QStringLiteral("morning")), false));
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList ans = ward01Orders();
    root(QStringLiteral("update ipt_food_menu set nutrition_items_id = '31' where meal = '2' and "
                        "date_id = '3' and an = '%1'")
             .arg(ans[0]));

    // A store that takes no new row (a full disk, a read-only file): nothing printed.
    storeSql(QStringLiteral("create trigger full before insert on kitchen_ledger begin "
                            "select raise(fail, 'database or disk is full'); end"));
    // The trigger refuses every new ledger row, so the run fails with exit 1 and the SQLite
    // message before it writes a page.
    r = run(lunch(pdf(), true));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("database or disk is full"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
    storeSql(QStringLiteral("drop trigger full"));

    // The store fails after the pages went out: the run says so and fails...
    storeSql(QStringLiteral("create trigger full before update on kitchen_ledger begin "
                            "select raise(fail, 'database or disk is full'); end"));
    // New rows are allowed but updates are refused, so the pages go out and only the confirmation
    // fails. The PDF exists and the run exits 1, saying the pages were printed.
    r = run(lunch(pdf(), true));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("the pages were printed"))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(pdf()));
    storeSql(QStringLiteral("drop trigger full"));
    // ...and the next run does not print the change again: it lists it for a person.
    QFile::remove(pdf());
    // The claimed but unconfirmed change is not printed again. The run exits 3 and names the AN on
    // standard error for a person to check.
    r = run(lunch(pdf(), true));
    EXPECT_EQ(r.status, 3) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_TRUE(r.err.contains(QStringLiteral("AN %1: พิมพ์แล้วหรือไม่ ไม่ทราบ").arg(ans[0])))
        << r.err.toStdString();

    // A store whose schema a newer Galloran wrote: refused, nothing printed or written.
    storeSql(QStringLiteral("insert into kitchen_schema values (99, 'future', '2030-01-01 "
                            "00:00:00.000')"));
    // A schema row with version 99 makes the tool refuse the store. An unchanged ledger count
    // shows that nothing was written.
    const QStringList before = recordRows(QStringLiteral("select count(*) from kitchen_ledger"));
    r = run(lunch(pdf(), false));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("its schema version is 99"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(recordRows(QStringLiteral("select count(*) from kitchen_ledger")), before);
}

TEST_F(ChangesTool, AnEarlierRunRecordIsImportedOnce)
{
    // The run record an earlier version wrote for this PC.
    const QString old = m_temp.path() + QStringLiteral("/old-runs.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(old);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "create table printed (id integer primary key autoincrement, run text not null, "
            "meal text not null, meal_date text not null, an text not null, hn text, ptname "
            "text, ward text, ward_name text, bed text, diet text, remark text, npo integer not "
            "null, served integer not null, fingerprint text not null, printed_at text not "
            "null)")));
        // One old row per ward 01 non-NPO lunch order, all under one run id.
        for (const QString& an : ward01Orders())
            ASSERT_TRUE(q.exec(QStringLiteral(
                "insert into printed (run, meal, meal_date, an, ward, bed, diet, remark, npo, "
                "served, fingerprint, printed_at) values ('aaaaaaaa-0000-0000-0000-000000000001', "
                "'2', '2024-06-12', '%1', '01', '1', 'x', '', 0, 1, 'x', "
                "'2024-06-12T06:00:00.000')")
                                   .arg(an)));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    // n is counted before the import. The first import takes n rows of n trays; the second finds
    // all n already in the store and takes none, so the ledger holds n rows, not 2n.
    const int n = int(ward01Orders().size());
    ToolRun r = run({QStringLiteral("--import-run-record"), old});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(": %1 rows of %1 trays taken over").arg(n)))
        << r.err.toStdString();
    r = run({QStringLiteral("--import-run-record"), old});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral(": 0 rows of 0 trays taken over, %1 trays were in "
                                              "the store already")
                                   .arg(n)))
        << r.err.toStdString();
    EXPECT_EQ(recordRows(QStringLiteral("select count(*) from kitchen_ledger")),
              QStringList{QString::number(n)});
}

} // namespace
