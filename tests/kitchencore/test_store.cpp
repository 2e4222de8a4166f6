// The kitchen store on both engines, SQLite and the MariaDB test server: one table of
// ledger cases (claims, conflicts, confirm, release, text that is no plain word), the
// versioned schema (a newer one refused with nothing written, the administrator's SQL
// file), the private SQLite file, and the import of an earlier version's run record.
#include "TestSupport.h"

#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace galloran;

namespace
{

const QDate kDay(2024, 6, 12);
const QString kMeal = QStringLiteral("2");

// The test server as root, on a store schema.
QString rootSql(const QString& schema, const QString& sql)
{
    return testsupport::TestDb::rootSql(schema, sql);
}

// A store of one engine, fresh for each test.
class StoreOnEngine
{
public:
    // Every member is built before this body runs, so m_temp.path() is already a real temporary
    // folder here. The "galloran" subfolder under it does not exist yet, which leaves the store to
    // create it on SQLite. On MariaDB, any schema of the same name left by an earlier run is
    // dropped, so each test starts empty.
    StoreOnEngine(StoreEngine engine, const QString& tag) : m_engine(engine)
    {
        const auto db = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
        m_settings.engine = engine;
        m_settings.file = m_temp.path() + QStringLiteral("/galloran/kitchen.sqlite");
        // The tag keeps the stores of different tests and cases apart: for example, tag "c3" gives
        // the schema "<default name>_c3".
        m_settings.schema = testsupport::TestDb::defaultName() + u'_' + tag;
        m_settings.server = db.host;
        m_settings.port = db.port;
        m_settings.user = db.user;
        m_settings.password = db.password;
        if (engine == StoreEngine::MariaDb)
            rootSql(QStringLiteral("mysql"), QStringLiteral("drop database if exists `%1`")
                                                 .arg(m_settings.schema));
    }
    // Only the MariaDB schema needs dropping here; the SQLite file goes with m_temp, which is
    // destroyed after this body.
    ~StoreOnEngine()
    {
        if (m_engine == StoreEngine::MariaDb)
            rootSql(QStringLiteral("mysql"), QStringLiteral("drop database if exists `%1`")
                                                 .arg(m_settings.schema));
    }

    // Each call makes a new store on its own connection, which is how a test stands for a second
    // PC or a later start of the program.
    std::unique_ptr<KitchenStore> open() const { return OpenKitchenStore(m_settings); }

    // A statement on the store's own tables, outside the program.
    void sql(const QString& statement) const
    {
        // On MariaDB the statement runs as root inside the store's schema, so it can change tables
        // the program's own user could not.
        if (m_engine == StoreEngine::MariaDb) {
            rootSql(m_settings.schema, statement);
            return;
        }
        {
            // On SQLite a separate connection named "side" opens the same file. The text is split
            // on semicolons and each non-blank part is run in turn, and a failing part stops the
            // helper with the driver's error text.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("side"));
            db.setDatabaseName(m_settings.file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statement.split(u';', Qt::SkipEmptyParts))
                if (!s.trimmed().isEmpty())
                    ASSERT_TRUE(q.exec(s)) << q.lastError().text().toStdString();
        }
        // Qt allows removing a named connection only once no QSqlDatabase or QSqlQuery still uses
        // it, which is why db and q live in the inner block above.
        QSqlDatabase::removeDatabase(QStringLiteral("side"));
    }

    // Left public so that tests can copy these settings with other credentials or find the
    // temporary folder.
    StoreSettings m_settings;
    StoreEngine m_engine;
    QTemporaryDir m_temp;
};

QString engineName(StoreEngine e)
{
    return e == StoreEngine::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("mariadb");
}

// Builds one claimed row for kDay and kMeal. The fingerprint is computed from the tray at the end,
// so a test that changes tray fields afterwards must compute it again.
LedgerRow tray(const QString& an, int orderNo, int seq, const QString& run)
{
    LedgerRow r;
    r.date = kDay;
    r.meal = kMeal;
    r.tray.an = an;
    r.tray.orderNo = orderNo;
    r.tray.ward = QStringLiteral("01");
    r.tray.wardName = QStringLiteral("อายุรกรรมชาย");
    r.tray.bed = QStringLiteral("5");
    r.tray.diet = QStringLiteral("อาหารอ่อน");
    r.seq = seq;
    r.runId = run;
    r.pc = QStringLiteral("KITCHEN1");
    r.cause = QStringLiteral("new");
    r.fingerprint = TrayFingerprint(r.tray);
    r.claimedAt = QDateTime(kDay, QTime(10, 30));
    return r;
}

// A row as an earlier version left it after its confirmation: printed, with the printer
// and the time in the row itself.
LedgerRow confirmedRow(LedgerRow r)
{
    r.status = LedgerStatus::Printed;
    r.printer = QStringLiteral("KitchenLabel");
    r.confirmedAt = QDateTime(kDay, QTime(10, 31));
    return r;
}

// --- the table of ledger cases ---------------------------------------------------------

struct Op {
    // Rows is used only by Claim. Confirm and Release act on every row of the run named in run.
    enum Kind { Claim, Confirm, Release } kind;
    QString run;
    QList<LedgerRow> rows; // Claim
    bool conflict = false; // Claim: the claim must meet another run's row
};

// A claim expects to succeed unless conflict is set, in which case the store must throw
// StoreConflict.
Op claim(const QString& run, QList<LedgerRow> rows, bool conflict = false)
{
    return Op{Op::Claim, run, std::move(rows), conflict};
}
Op confirm(const QString& run)
{
    return Op{Op::Confirm, run, {}, false};
}
Op release(const QString& run)
{
    return Op{Op::Release, run, {}, false};
}

// describe() keeps only the first character of a run id, so rows of R1 show as "1" and rows of R2
// as "2" in the expected ledgers.
const QString R1 = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString R2 = QStringLiteral("22222222-2222-2222-2222-222222222222");

struct LedgerCase {
    const char* name;
    QList<Op> ops;
    // The ledger afterwards, one "an#order/seq status run-digit" per row in key order.
    QStringList rows;
};

// A and B are two admissions. In the conflict case, R2's claim lists B before the taken A, and the
// expected ledger has no B row, so a claim is written whole or not at all.
QList<LedgerCase> ledgerCases()
{
    const QString A = QStringLiteral("670000001"), B = QStringLiteral("670000002");
    return {
        {"a claim is one unconfirmed row per tray, each order with its own key",
         {claim(R1, {tray(A, 1, 1, R1), tray(A, 2, 1, R1)})},
         {"670000001#1/1 claimed 1", "670000001#2/1 claimed 1"}},
        {"confirm makes the run's claims printed",
         {claim(R1, {tray(A, 1, 1, R1)}), confirm(R1)},
         {"670000001#1/1 printed 1"}},
        {"a claim of a taken tray conflicts and writes none of its rows",
         {claim(R1, {tray(A, 1, 1, R1)}), claim(R2, {tray(B, 1, 1, R2), tray(A, 1, 1, R2)}, true)},
         {"670000001#1/1 claimed 1"}},
        {"confirm and release touch only their own run",
         {claim(R1, {tray(A, 1, 1, R1)}), claim(R2, {tray(B, 1, 1, R2)}), confirm(R1), release(R2)},
         {"670000001#1/1 printed 1", "670000002#1/1 released 2"}},
        {"a released claim stays released: a late confirm does not print it",
         {claim(R1, {tray(A, 1, 1, R1)}), release(R1), confirm(R1)},
         {"670000001#1/1 released 1"}},
        {"after a released claim the tray's next row takes the next sequence number",
         {claim(R1, {tray(A, 1, 1, R1)}), release(R1), claim(R2, {tray(A, 1, 1, R2)}, true),
          claim(R2, {tray(A, 1, 2, R2)}), confirm(R2)},
         {"670000001#1/1 released 1", "670000001#1/2 printed 2"}},
        {"a confirm run again (its first answer lost) changes nothing and does not fail",
         {claim(R1, {tray(A, 1, 1, R1)}), confirm(R1), confirm(R1)},
         {"670000001#1/1 printed 1"}},
        {"rows confirmed one by one (an earlier version) read beside a run confirmed once",
         {claim(R1, {confirmedRow(tray(A, 1, 1, R1))}), claim(R2, {tray(B, 1, 1, R2)}),
          confirm(R2)},
         {"670000001#1/1 printed 1", "670000002#1/1 printed 2"}},
        {"a confirmed tray printed again is a new row after it",
         {claim(R1, {tray(A, 1, 1, R1)}), confirm(R1), claim(R2, {tray(A, 1, 2, R2)})},
         {"670000001#1/1 printed 1", "670000001#1/2 claimed 2"}},
    };
}

// For example, tray(A, 1, 1, R1) while claimed reads "670000001#1/1 claimed 1": tray key, sequence
// number, status text, first character of the run.
QString describe(const LedgerRow& r)
{
    return QStringLiteral("%1/%2 %3 %4")
        .arg(TrayKey(r.tray))
        .arg(r.seq)
        .arg(LedgerStatusText(r.status), r.runId.left(1));
}

class LedgerCases : public ::testing::TestWithParam<StoreEngine>
{
};

// Each case gets a new StoreOnEngine with its own tag (c1, c2, ...), so no case sees another's
// rows. The MariaDB schema is dropped at the end of each loop pass.
TEST_P(LedgerCases, EachCaseLeavesTheLedgerItExpects)
{
    int n = 0;
    for (const LedgerCase& c : ledgerCases()) {
        SCOPED_TRACE(c.name);
        StoreOnEngine engine(GetParam(), QStringLiteral("c%1").arg(++n));
        const auto store = engine.open();
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case Op::Claim:
                // Only claims marked as conflicting may throw, and they must throw StoreConflict;
                // any other claim that throws fails the case.
                if (op.conflict)
                    EXPECT_THROW(store->insert(op.rows), StoreConflict);
                else
                    EXPECT_NO_THROW(store->insert(op.rows));
                break;
            case Op::Confirm:
                // Every confirm uses the same printer and time, which the checks after the loop
                // compare against, and so does confirmedRow for the rows of an earlier version.
                store->confirm(op.run, QStringLiteral("KitchenLabel"),
                               QDateTime(kDay, QTime(10, 31)));
                break;
            case Op::Release:
                store->release(op.run);
                break;
            }
        }
        QStringList rows;
        // The ledger comes back in key order and is compared as an ordered list, so the expected
        // rows must be listed in that order.
        for (const LedgerRow& r : store->ledger(kMeal, kDay)) {
            rows << describe(r);
            // A printed row must carry the confirming printer and time, with the tray's printedAt
            // equal to confirmedAt. Claimed and released rows have no confirmation time, even a
            // released row whose run was confirmed later.
            if (r.status == LedgerStatus::Printed) {
                EXPECT_EQ(r.printer, QStringLiteral("KitchenLabel"));
                EXPECT_EQ(r.confirmedAt, QDateTime(kDay, QTime(10, 31)));
                EXPECT_EQ(r.tray.printedAt, r.confirmedAt);
            } else {
                EXPECT_FALSE(r.confirmedAt.isValid());
            }
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_P(LedgerCases, AnyTextComesBackAsItWentIn)
{
    StoreOnEngine engine(GetParam(), QStringLiteral("text"));
    const auto store = engine.open();
    // The admission number itself holds a single quote and a backslash, so the key columns are
    // tested as well as the free text.
    LedgerRow r = tray(QStringLiteral("67'0\\1"), 1, 1, R1);
    r.tray.ptname = QStringLiteral("นาย \"ก\" ข'ค \\ ง\nจ\r\n😀");
    r.tray.remark = QStringLiteral("ไม่เผ็ด; '); drop table kitchen_ledger; --");
    // A null diet must come back as a null QString, as the round trip checks.
    r.tray.diet = QString(); // no diet
    r.tray.wardName = QStringLiteral("หอ café ๑ ÷ 5"); // plain: one, two and three bytes a letter
    // ledgerOf filters by admission, so exactly one row is expected. Computing the fingerprint
    // again from the row read back, and matching it to the stored one, shows the stored text came
    // back unchanged.
    const auto roundTrip = [&](const LedgerRow& row) {
        store->insert({row});
        const QList<LedgerRow> back = store->ledgerOf(row.tray.an, kMeal, kDay);
        ASSERT_EQ(back.size(), 1);
        EXPECT_EQ(back[0].tray.an, row.tray.an);
        EXPECT_EQ(back[0].tray.ptname, row.tray.ptname);
        EXPECT_EQ(back[0].tray.remark, row.tray.remark);
        EXPECT_EQ(back[0].tray.diet, QString());
        EXPECT_EQ(back[0].tray.wardName, row.tray.wardName);
        EXPECT_EQ(back[0].fingerprint, TrayFingerprint(back[0].tray));
        EXPECT_EQ(back[0].claimedAt, row.claimedAt);
    };
    // The fields were changed after tray() computed the fingerprint, so it must be computed again
    // here.
    r.fingerprint = TrayFingerprint(r.tray);
    roundTrip(r);
    if (GetParam() == StoreEngine::MariaDb) {
        // A server whose mode reads a backslash as a letter and a double quote as a name's
        // quote: the same texts on the store's own connection.
        store->readData(QStringLiteral("test"), [](const StoreSql& sql) {
            sql.exec(QStringLiteral("SET SESSION sql_mode = 'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'"));
        });
        LedgerRow again = r;
        // A different admission keeps this row from clashing with the first row's key, which has
        // the same order, sequence and run.
        again.tray.an = QStringLiteral("67\\'0\"2");
        again.fingerprint = TrayFingerprint(again.tray);
        roundTrip(again);
    }

    // Stamps come back to the millisecond, each its own (rows with alternating stamps).
    const QDateTime stamps[] = {QDateTime(kDay, QTime(0, 0)),
                                QDateTime(kDay, QTime(23, 59, 59, 999)),
                                QDateTime(QDate(2024, 2, 29), QTime(10, 30, 5, 7)),
                                QDateTime(kDay, QTime(0, 0))};
    // Four admissions, "6700000" followed by the index (i = 2 gives "67000002"), all in one
    // insert. The first and last share a stamp, and the middle two test the last millisecond of a
    // day and a leap day.
    QList<LedgerRow> stamped;
    for (int i = 0; i < int(std::size(stamps)); ++i) {
        LedgerRow s = tray(QStringLiteral("6700000%1").arg(i), 1, 1, R2);
        s.claimedAt = stamps[i];
        stamped << s;
    }
    store->insert(stamped);
    for (int i = 0; i < int(std::size(stamps)); ++i) {
        const QList<LedgerRow> one = store->ledgerOf(stamped[i].tray.an, kMeal, kDay);
        ASSERT_EQ(one.size(), 1);
        EXPECT_EQ(one[0].claimedAt, stamps[i]) << i;
    }

    // The QR check's look-up: the last sticker with that fingerprint, never a released one.
    EXPECT_TRUE(store->printedWith(r.tray.an, kMeal, kDay, r.fingerprint));
    store->release(R1);
    EXPECT_FALSE(store->printedWith(r.tray.an, kMeal, kDay, r.fingerprint));
}

TEST_P(LedgerCases, ASchemaNewerThanTheProgramIsRefusedAndNothingWritten)
{
    // The first open creates the schema at the program's version and writes a row, so a real store
    // with data exists before the newer version is recorded.
    StoreOnEngine engine(GetParam(), QStringLiteral("newer"));
    {
        const auto store = engine.open();
        EXPECT_EQ(store->schemaVersion(), StoreSchemaVersion());
        store->insert({tray(QStringLiteral("670000001"), 1, 1, R1)});
    }
    // A second open applies nothing again.
    EXPECT_EQ(engine.open()->schemaVersion(), StoreSchemaVersion());
    // The version row is written straight into the schema table, one above what the program knows,
    // as a later build would leave it.
    engine.sql(QStringLiteral("insert into kitchen_schema (version, name, applied_at) values "
                              "(%1, 'future', '2030-01-01 00:00:00.000')")
                   .arg(StoreSchemaVersion() + 1));
    // If open returns, the test fails. The refusal must be a StoreError whose message names both
    // the store's version and the highest the program knows.
    try {
        engine.open();
        FAIL() << "a newer schema was opened";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(
            QStringLiteral("its schema version is %1, this Galloran knows versions up to %2")
                .arg(StoreSchemaVersion() + 1)
                .arg(StoreSchemaVersion())))
            << e.message().toStdString();
    }
}

TEST_P(LedgerCases, AVersionTheStoreMissedIsAppliedThoughALaterOneIs)
{
    // A store made by a build that had a later migration but not this one: the store's
    // highest version is the program's, one below it is missing.
    StoreSchemaVersion();
    // At least two migrations are needed, because the second-to-last is the one removed while the
    // last stays recorded.
    ASSERT_GE(StoreMigrations().size(), 2);
    StoreOnEngine engine(GetParam(), QStringLiteral("gap"));
    engine.open();
    const StoreMigration& missed = StoreMigrations().at(StoreMigrations().size() - 2);
    // Deleting only this version row leaves the store's highest recorded version equal to the
    // program's, so a check on the highest version alone would not notice the gap.
    engine.sql(QStringLiteral("delete from kitchen_schema where version = %1").arg(missed.version));
    QString table;
    // The first "create table if not exists" statement of the missed migration gives the table to
    // drop. A migration that creates no table stops the test at the assertion below.
    for (const QString& s : missed.statements) {
        static const QRegularExpression create(QStringLiteral("create table if not exists (\\w+)"));
        const auto m = create.match(s);
        if (m.hasMatch()) {
            table = m.captured(1);
            break;
        }
    }
    ASSERT_FALSE(table.isEmpty());
    // Dropping the table means the reopened store only works if the missed migration really runs
    // again.
    engine.sql(QStringLiteral("drop table %1").arg(table));

    const auto store = engine.open();
    EXPECT_EQ(store->schemaVersion(), StoreSchemaVersion());
    // The missed migration ran: its table is back and its version recorded.
    store->readData(QStringLiteral("test"), [&](const StoreSql& sql) {
        sql.exec(QStringLiteral("select count(*) from %1").arg(table));
        // A count of exactly 1 means the missed version was recorded once, not once more for each
        // open.
        QSqlQuery q = sql.exec(QStringLiteral("select count(*) from kitchen_schema where version = ?"),
                               {missed.version});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    });
}

// What another PC writes moves the store's data version, and a window's kept menu check
// is read again then (never a banner from a dictionary another PC has changed); reads
// and the ledger's own writes leave it.
TEST_P(LedgerCases, AKeptMenuCheckIsReadAgainWhenAnotherPcChangesTheStore)
{
    StoreOnEngine engine(GetParam(), QStringLiteral("version"));
    const auto window = engine.open();
    // The first call fills a new store's dictionary, which is itself a write, so only the checker
    // from the second call is a fair baseline.
    CachedTrayChecker(*window); // a new store fills its dictionary on the first read: a write
    const auto first = CachedTrayChecker(*window);
    const std::optional<QString> before = window->dataVersion();
    ASSERT_TRUE(before);
    // The ledger's own insert and confirm must leave the data version unchanged, and the same kept
    // checker must come back.
    window->insert({tray(QStringLiteral("670000001"), 1, 1, R1)});
    window->confirm(R1, QStringLiteral("KitchenLabel"), QDateTime(kDay, QTime(10, 31)));
    EXPECT_EQ(window->dataVersion(), before);
    EXPECT_EQ(CachedTrayChecker(*window), first) << "nothing changed: the kept check";

    const QString term = QStringLiteral("ปลาร้าทดสอบ");
    const auto hasTerm = [&](const TrayChecker& c) {
        return std::any_of(c.reader().dictionary().terms.cbegin(),
                           c.reader().dictionary().terms.cend(),
                           [&](const AllergyTerm& t) { return t.text == term; });
    };
    ASSERT_FALSE(hasTerm(*first));
    {
        // A second open has its own connection. Saving a term through it stands for a dictionary
        // change made on another PC, and the store is closed before the window checks again.
        const auto otherPc = engine.open(); // its own connection, as another PC's
        SaveAllergyTerm(*otherPc, AllergyTerm{term, TermKind::Allergen, {QStringLiteral("FISH")}},
                        QStringLiteral("dietitian"));
    }
    // After that write the version differs, a new checker holding the term replaces the kept one,
    // and a further call returns that new checker.
    EXPECT_NE(window->dataVersion(), before);
    const auto after = CachedTrayChecker(*window);
    EXPECT_NE(after, first);
    EXPECT_TRUE(hasTerm(*after));
    EXPECT_EQ(CachedTrayChecker(*window), after);
}

// Every TEST_P of LedgerCases runs once per engine, named by engineName as "sqlite" or "mariadb".
INSTANTIATE_TEST_SUITE_P(Engines, LedgerCases,
                         ::testing::Values(StoreEngine::Sqlite, StoreEngine::MariaDb),
                         [](const auto& info) { return engineName(info.param).toStdString(); });

// --- MariaDB: the administrator's SQL and the least rights ------------------------------

TEST(MariaDbStore, TheAdministratorsSqlFileIsTheProgramsSchema)
{
    // The checked-in SQL file must equal the text the program generates for the schema
    // "galloran_kitchen". The failure message gives the command that writes the file again.
    QFile f(QStringLiteral(GALLORAN_SOURCE_DIR "/db/kitchen-store.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), StoreAdministratorSql(QStringLiteral("galloran_kitchen")))
        << "db/kitchen-store.sql is out of date: galloran-print --store-sql > db/kitchen-store.sql";
}

TEST(MariaDbStore, AKitchenUserWithTheLeastRightsWorksOnTheAdministratorsSchema)
{
    StoreOnEngine engine(StoreEngine::MariaDb, QStringLiteral("least"));
    // The last six characters of the test database's default name go into the user name, so users
    // made by separate test databases differ. The user is dropped first in case an earlier run
    // left it.
    const QString user = QStringLiteral("ks_") + testsupport::TestDb::defaultName().right(6);
    rootSql(QStringLiteral("mysql"),
            QStringLiteral("drop user if exists '%1'@'127.0.0.1'; create user '%1'@'127.0.0.1' "
                           "identified by 'kitchen-pass';")
                .arg(user));
    // A copy of the engine's settings with only the user and password changed, so it points at the
    // same schema.
    StoreSettings limited = engine.m_settings;
    limited.user = user;
    limited.password = QStringLiteral("kitchen-pass");

    // Without the schema and without the right to create it: a clear message.
    try {
        // The constructor dropped the schema and this user cannot create one, so the open must
        // fail with a message that names the administrator's SQL file.
        OpenKitchenStore(limited);
        FAIL() << "the store opened without a schema";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("kitchen-store.sql")))
            << e.message().toStdString();
    }

    // The administrator's file, then the README's rights on the schema.
    rootSql(QStringLiteral("mysql"),
            StoreAdministratorSql(engine.m_settings.schema) +
                QStringLiteral("GRANT SELECT, INSERT, UPDATE ON `%1`.* TO '%2'@'127.0.0.1';")
                    .arg(engine.m_settings.schema, user));
    {
        // A whole cycle runs under those rights: claim, confirm, a refused claim of the same
        // sequence number, a claim of the next one, and a release. Both rows stay in the ledger.
        const auto store = OpenKitchenStore(limited);
        EXPECT_EQ(store->schemaVersion(), StoreSchemaVersion());
        store->insert({tray(QStringLiteral("670000001"), 1, 1, R1)});
        store->confirm(R1, QStringLiteral("p"), QDateTime::currentDateTime());
        EXPECT_THROW(store->insert({tray(QStringLiteral("670000001"), 1, 1, R2)}), StoreConflict);
        store->insert({tray(QStringLiteral("670000001"), 1, 2, R2)});
        store->release(R2);
        EXPECT_EQ(store->ledger(kMeal, kDay).size(), 2);
    }
    rootSql(QStringLiteral("mysql"), QStringLiteral("drop user '%1'@'127.0.0.1'").arg(user));
}

// --- SQLite: a private file; the import of an earlier run record ------------------------

TEST(SqliteStore, TheFileAndItsFolderArePrivateToTheKitchenAccount)
{
    // Only the file is set in the settings, and its folder does not exist before the open.
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/galloran");
    {
        StoreSettings s;
        s.file = folder + QStringLiteral("/kitchen.sqlite");
        const auto store = OpenKitchenStore(s);
        store->insert({tray(QStringLiteral("670000001"), 1, 1, R1)});
    }
    // Any group or other bit at all counts as a failure, on the folder and on every file the store
    // left in it.
    const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(folder) & others);
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        EXPECT_FALSE(QFile::permissions(folder + u'/' + f) & others) << f.toStdString();

    // A file an earlier version left readable by all is closed when it is opened.
    const QString old = temp.path() + QStringLiteral("/old/galloran/kitchen.sqlite");
    QDir().mkpath(QFileInfo(old).absolutePath());
    QFile::setPermissions(QFileInfo(old).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
    StoreSettings s;
    s.file = old;
    OpenKitchenStore(s);
    EXPECT_FALSE(QFile::permissions(old) & others);
    EXPECT_FALSE(QFile::permissions(QFileInfo(old).absolutePath()) & others);
}

// An earlier version's run record: table "printed", one row per admission and run.
void writeOldRecord(const QString& file)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "create table printed (id integer primary key autoincrement, run text not null, "
            "meal text not null, meal_date text not null, an text not null, hn text, ptname "
            "text, ward text, ward_name text, bed text, diet text, remark text, npo integer not "
            "null, served integer not null, fingerprint text not null, printed_at text not "
            "null)")));
        const char* rows[][6] = {
            // run, an, bed, diet, served, printed_at
            {"aaaaaaaa-0000-0000-0000-000000000001", "670000001", "5", "อาหารธรรมดา", "1",
             "2024-06-12T06:00:00.000"},
            {"aaaaaaaa-0000-0000-0000-000000000001", "670000002", "6", "อาหารอ่อน", "1",
             "2024-06-12T06:00:00.000"},
            {"aaaaaaaa-0000-0000-0000-000000000002", "670000001", "5", "อาหารอ่อน", "1",
             "2024-06-12T10:45:00.000"},
            {"aaaaaaaa-0000-0000-0000-000000000002", "670000002", "6", "อาหารอ่อน", "0",
             "2024-06-12T10:45:00.000"},
        };
        // The values are fixed test data with no quotes, so building the statements with arg() is
        // enough here.
        for (const auto& r : rows)
            ASSERT_TRUE(q.exec(QStringLiteral(
                                   "insert into printed (run, meal, meal_date, an, hn, ptname, "
                                   "ward, ward_name, bed, diet, remark, npo, served, fingerprint, "
                                   "printed_at) values ('%1', '2', '2024-06-12', '%2', 'hn', 'pt', "
                                   "'01', 'w', '%3', '%4', '', 0, %5, 'x', '%6')")
                                   .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]),
                                        QString::fromUtf8(r[2]), QString::fromUtf8(r[3]),
                                        QString::fromUtf8(r[4]), QString::fromUtf8(r[5]))))
                << q.lastError().text().toStdString();
    }
    // The connection named "old" is removed only after db and q have left the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
}

TEST_P(LedgerCases, AnEarlierRunRecordIsTakenOverOnce)
{
    StoreOnEngine engine(GetParam(), QStringLiteral("import"));
    // The old record sits beside the store in the engine's temporary folder, so it goes away with
    // it.
    const QString old = engine.m_temp.path() + QStringLiteral("/meal-runs.sqlite");
    writeOldRecord(old);
    const auto store = engine.open();
    // A tray the store already has keeps its own history.
    store->insert({tray(QStringLiteral("670000009"), 1, 1, R1)});
    ImportResult r = ImportRunRecord(*store, old, QStringLiteral("KITCHEN1"));
    // All four old rows are taken over, across two admissions.
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.trays, 2);
    QStringList rows;
    for (const LedgerRow& l : store->ledger(kMeal, kDay))
        rows << QStringLiteral("%1/%2 %3 %4 %5")
                    .arg(TrayKey(l.tray))
                    .arg(l.seq)
                    .arg(LedgerStatusText(l.status), l.tray.diet)
                    .arg(l.tray.served);
    // For each admission, the run at 06:00 becomes sequence 1 and the run at 10:45 sequence 2,
    // both printed. Each keeps its own diet and served value, under order number 1 since the old
    // table has no order column.
    EXPECT_EQ(rows, QStringList({"670000001#1/1 printed อาหารธรรมดา 1",
                                 "670000001#1/2 printed อาหารอ่อน 1",
                                 "670000002#1/1 printed อาหารอ่อน 1",
                                 "670000002#1/2 printed อาหารอ่อน 0",
                                 "670000009#1/1 claimed อาหารอ่อน 1"}));

    // Again: nothing added.
    r = ImportRunRecord(*store, old, QStringLiteral("KITCHEN1"));
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(r.skippedTrays, 2);
    EXPECT_EQ(store->ledger(kMeal, kDay).size(), 5);
}

} // namespace

TEST(SqliteStore, AFileAnotherProgramHoldsIsWaitedForWhenOpening)
{
    // Two runs started at once on a new store: one sets the file up while the other opens
    // it. The second waits for the file instead of failing with "database is locked".
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kitchen.sqlite"));
    {
        // A separate connection creates a table and holds an exclusive transaction with a pending
        // insert, so the file stays locked while the store tries to open it.
        QSqlDatabase holder =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        ASSERT_TRUE(q.exec(QStringLiteral("create table other (x integer)")));
        ASSERT_TRUE(q.exec(QStringLiteral("begin exclusive")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into other values (1)")));
        // Released while the store waits (it keeps the events running as it waits).
        QTimer::singleShot(400, [&q] { q.exec(QStringLiteral("commit")); });
        StoreSettings settings;
        settings.file = file;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<KitchenStore> store;
        try {
            store = OpenKitchenStore(settings);
        } catch (const StoreError& e) {
            FAIL() << e.message().toStdString();
        }
        // At least 300 ms shows the open waited for the commit due at 400 ms, with room for the
        // timer to fire a little early or late. The empty ledger shows the store then works on the
        // file.
        EXPECT_GE(clock.elapsed(), 300);
        EXPECT_TRUE(store->ledger(QStringLiteral("2"), QDate(2024, 6, 12)).isEmpty());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

TEST(TrayKeys, AreTheAdmissionAndTheOrderNumber)
{
    // The cases cover an empty admission, quote and backslash characters, zero, a negative number
    // and both int limits. For example, ("x", -3) must give "x#-3".
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("670001001"), 1},
        {QStringLiteral("670001001"), 12},
        {QStringLiteral("ก'\\#"), 0},
        {QString(), 7},
        {QStringLiteral("x"), -3},
        {QStringLiteral("y"), std::numeric_limits<int>::min()},
        {QStringLiteral("z"), std::numeric_limits<int>::max()}};
    for (const auto& [an, order] : cases)
        EXPECT_EQ(TrayKey(an, order), an + u'#' + QString::number(order));
}
