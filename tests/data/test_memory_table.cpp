/*
 * Tests pin the behaviour of MemoryTable, the in-memory result table, and of the helpers that fill
 * it from the database and write it back. The first group builds tables in code and checks several
 * behaviours: the change log that keeps each row's values from before its first edit, NULL kept
 * apart from empty text, columns added after loading, decoding of server bytes, the binary save
 * and load, and which column types count as numeric. The UpdateDeltaTest fixture recreates two
 * tables before each test. Its tests check that UpdateDelta turns the log into inserts, updates
 * and deletes, both with and without a primary key. The last tests compare rows read straight from
 * the client library with what the Qt driver returns, and check ForEachSQLRow against GetSQLData.
 */
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/MariaDbRows.h"
#include "data/QueryHelpers.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QDataStream>
#include <QHeaderView>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace galloran;
using Kind = MemoryTable::ChangeKind;

namespace
{

// Builds an empty table with an Int column id at index 0 and a QString column name at index 1, the
// layout most tests below index into.
MemoryTable twoColumns()
{
    MemoryTable t;
    t.setColumns({MemoryColumn{"id", QMetaType::Int}, MemoryColumn{"name", QMetaType::QString}});
    return t;
}

} // namespace

// --- the table and its change log ------------------------------------------------------------

TEST(MemoryTable, ChangeLogKeepsTheValuesBeforeTheFirstChange)
{
    MemoryTable t = twoColumns();
    t.appendRow({1, "a"});
    t.appendRow({2, "b"});
    // Drops the two Inserted entries the appends logged, so the log starts empty and only later
    // edits count.
    t.clearChanges();

    // setValue compares the new value with the stored one and returns false when they are equal;
    // "a" is already there, so nothing is logged.
    EXPECT_FALSE(t.setValue(0, 1, "a")); // no change, no log entry
    EXPECT_FALSE(t.hasChanges());

    EXPECT_TRUE(t.setValue(0, 1, "x"));
    EXPECT_TRUE(t.setValue(0, 1, "y")); // same row again: still one entry
    ASSERT_EQ(t.changes().size(), 1);
    EXPECT_EQ(t.changes().at(0).kind, Kind::Modified);
    // oldValues keeps the row as it was before the first edit, so the intermediate "x" never
    // appears; newValues follows the latest value.
    EXPECT_EQ(t.changes().at(0).oldValues, QVariantList({1, "a"}));
    EXPECT_EQ(t.changes().at(0).newValues, QVariantList({1, "y"}));

    t.deleteRow(0); // a modified row that is deleted is deleted with its original values
    // The Modified entry is turned into a Deleted one rather than joined by a second entry.
    ASSERT_EQ(t.changes().size(), 1);
    EXPECT_EQ(t.changes().at(0).kind, Kind::Deleted);
    EXPECT_EQ(t.changes().at(0).oldValues, QVariantList({1, "a"}));

    // Row id 1 is gone and row id 2 now sits at index 0, so the appended row gets index 1.
    const int r = t.appendRow({3}); // missing values are NULL
    EXPECT_TRUE(t.isNull(r, "name"));
    EXPECT_TRUE(t.setValue(r, 1, "c"));
    // The appended row has a single Inserted entry that setValue updates in place, so its
    // newValues already show the edited name.
    ASSERT_EQ(t.changes().size(), 2);
    EXPECT_EQ(t.changes().at(1).kind, Kind::Inserted);
    EXPECT_EQ(t.changes().at(1).newValues, QVariantList({3, "c"}));
    t.deleteRow(r); // inserted and deleted again: nothing to apply
    // Dropping the inserted row removes its entry entirely, leaving only the Deleted entry for id
    // 1.
    EXPECT_EQ(t.changes().size(), 1);

    // The row after the deleted ones keeps its own log entry.
    EXPECT_TRUE(t.setValue(0, 1, "z"));
    ASSERT_EQ(t.changes().size(), 2);
    // Index 0 now holds the row that was id 2, so the new Modified entry carries that row's own
    // old values, not those of the deleted row.
    EXPECT_EQ(t.changes().at(1).oldValues, QVariantList({2, "b"}));
}

TEST(MemoryTable, NullIsNotTheEmptyText)
{
    MemoryTable t = twoColumns();
    const int r = t.appendRow({1, QVariant()});
    t.clearChanges();
    EXPECT_TRUE(t.isNull(r, "name"));
    // text() renders NULL as empty text, so isNull is the only way to tell the two apart.
    EXPECT_EQ(t.text(r, "name"), QString(""));
    EXPECT_TRUE(t.setValue(r, 1, QString(""))); // NULL -> empty text is a change
    EXPECT_FALSE(t.isNull(r, "name"));
    EXPECT_TRUE(t.setValue(r, 1, QVariant())); // and back
    EXPECT_TRUE(t.isNull(r, "name"));
    // An unknown column name throws DbError instead of returning an invalid value.
    EXPECT_THROW(t.value(0, "nosuch"), DbError);
    // Column names are matched without regard to case.
    EXPECT_EQ(t.columnIndex("NAME"), 1);
}

TEST(MemoryTable, DerivedColumnsAreAddedAndFilledInPlaceOutsideTheChangeLog)
{
    MemoryTable t = twoColumns();
    t.appendRow({1, QStringLiteral("ก")});
    t.appendRow({2, QStringLiteral("ข")});
    t.clearChanges();
    MemoryColumn diet;
    diet.name = QStringLiteral("meal_diet");
    // Only the name is set, so the column keeps MemoryColumn's default type; it is appended after
    // id and name, at index 2.
    const int c = t.addColumn(diet);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(t.addColumn(diet), c); // a second time: the same column, no new one
    EXPECT_EQ(t.columnCount(), 3);
    // Rows that existed before the column was added hold NULL in it.
    EXPECT_TRUE(t.isNull(0, "meal_diet"));
    EXPECT_TRUE(t.isNull(1, "meal_diet"));

    // fill writes in place without touching the change log, unlike setValue, which is why
    // hasChanges stays false below.
    t.fill(0, c, QStringLiteral("อาหารอ่อน"));
    t.fill(1, c, QVariant());
    t.fill(5, c, 1); // outside the table: nothing
    EXPECT_EQ(t.text(0, "meal_diet"), QStringLiteral("อาหารอ่อน"));
    EXPECT_TRUE(t.isNull(1, "meal_diet"));
    // Filling the new column leaves the loaded columns untouched.
    EXPECT_EQ(t.text(1, "name"), QStringLiteral("ข"));
    EXPECT_FALSE(t.hasChanges());
}

TEST(MemoryTable, ServerTextsDecodeAsQtsOwnDecoderDoes)
{
    // Each case must decode exactly as QString::fromUtf8 does, including truncated, overlong and
    // lone bytes, a leading byte order mark and an embedded NUL.
    const QByteArray cases[] = {
        QByteArray(""),
        QByteArray("6400314"),
        QByteArray("นายประเสริฐ ทองดี"),
        QByteArray("แพ้กุ้ง, allergic to peanuts; ห้ามเค็ม"),
        QByteArray("๑๒๓ ฯลฯ ๛"),                    // Thai digits and signs, end of the block
        QByteArray("café naïve"),                  // two-byte letters
        QByteArray("ข้าว 🍚 ต้ม"),                  // four bytes: a surrogate pair
        QByteArray("ศูนย์\xE0\xB8"),               // a Thai letter cut short at the end
        QByteArray("\xE0\xB8\x41"),                // a lead without its continuation
        QByteArray("\xE0\x80\x80"),                // overlong
        QByteArray("\xB8\x81 lone continuation"),
        QByteArray("\xEF\xBB\xBF" "BOM first"),
        QByteArray("\xFF\xFE"),
        QByteArray("nul\0inside", 10),
        QByteArray("\xE0\xBA\x81"),                // Lao, next to Thai
    };
    // Texts at the length the fast path decodes on the stack (1,024 bytes) and past it.
    QList<QByteArray> all(std::begin(cases), std::end(cases));
    const QByteArray thai("ข้าวต้มปลา "); // 3-byte letters and a space
    // Each length yields three texts: plain ASCII, and the repeated thai pattern cut at the exact
    // length and at its last full repeat.
    for (const qsizetype length :
         {qsizetype(1023), qsizetype(1024), qsizetype(1025), qsizetype(3000)}) {
        QByteArray ascii(length, 'a');
        all << ascii;
        QByteArray mixed;
        while (mixed.size() < length)
            mixed += thai;
        all << mixed.left(length); // may cut the last letter short
        // Rounds length down to a whole number of repeats of thai, so this text always ends on a
        // complete letter.
        all << mixed.left(length - length % thai.size());
    }
    for (const QByteArray& bytes : std::as_const(all)) {
        const QString expected = QString::fromUtf8(bytes);
        const QString got = TextFromServer(bytes.constData(), bytes.size());
        // Content, size and null-ness are checked separately, so a mismatch in any one of them is
        // reported with the input bytes in hex.
        EXPECT_EQ(got, expected) << bytes.toHex().toStdString();
        EXPECT_EQ(got.size(), expected.size()) << bytes.toHex().toStdString();
        EXPECT_EQ(got.isNull(), expected.isNull()) << bytes.toHex().toStdString();
    }
}

TEST(MemoryTable, BinaryFormRoundTrips)
{
    MemoryTable t = twoColumns();
    // The three rows put NULL, empty text and multi-byte text in the same column, the cases the
    // round trip must keep apart.
    t.appendRow({1, QVariant()});
    t.appendRow({2, QString("")});
    t.appendRow({3, QString("ข้าว")});
    QTemporaryDir dir;
    const QString path = dir.filePath("report.cds");
    ASSERT_TRUE(t.saveToFile(path));
    MemoryTable back;
    ASSERT_TRUE(back.loadFromFile(path));
    ASSERT_EQ(back.rowCount(), 3);
    EXPECT_EQ(back.columns().at(0).type, QMetaType::Int);
    EXPECT_TRUE(back.isNull(0, "name"));
    EXPECT_FALSE(back.isNull(1, "name"));
    EXPECT_EQ(back.text(2, "name"), QString("ข้าว"));
    // A loaded table starts with an empty change log.
    EXPECT_FALSE(back.hasChanges());

    QByteArray junk("not a table");
    QDataStream in(junk);
    // Bytes that are not a saved table make load fail, and the table is left with no columns.
    EXPECT_FALSE(back.load(in));
    EXPECT_EQ(back.columnCount(), 0);
}

// Every integer type (TINYINT arrives as a char type), float and double count as
// numbers; text, dates, booleans, bytes and NULL's invalid type do not.
TEST(MemoryTable, NumericTypesAreEveryIntegerFloatAndDouble)
{
    const std::pair<QMetaType::Type, bool> cases[] = {
        {QMetaType::Char, true},        {QMetaType::SChar, true},
        {QMetaType::UChar, true},       {QMetaType::Short, true},
        {QMetaType::UShort, true},      {QMetaType::Int, true},
        {QMetaType::UInt, true},        {QMetaType::Long, true},
        {QMetaType::ULong, true},       {QMetaType::LongLong, true},
        {QMetaType::ULongLong, true},   {QMetaType::Float, true},
        {QMetaType::Double, true},      {QMetaType::QString, false},
        {QMetaType::QByteArray, false}, {QMetaType::QDate, false},
        {QMetaType::QTime, false},      {QMetaType::QDateTime, false},
        {QMetaType::Bool, false},       {QMetaType::UnknownType, false},
    };
    // The free function and MemoryColumn::isNumeric are checked against the same expectation, so
    // the two must agree for each type.
    for (const auto& [type, numeric] : cases) {
        EXPECT_EQ(IsNumericType(type), numeric) << QMetaType(type).name();
        EXPECT_EQ((MemoryColumn{"c", type}.isNumeric()), numeric) << QMetaType(type).name();
    }
}

// --- against the database ----------------------------------------------------------------------

class UpdateDeltaTest : public ::testing::Test
{
protected:
    // Connects once for the whole suite; each test then rebuilds its tables in SetUp.
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }
    void SetUp() override
    {
        // Dropping and recreating both tables before each test gives every test empty tables.
        // md_keyed has a primary key and a NOT NULL qty that defaults to 7, and md_plain has no
        // key.
        exec("drop table if exists md_keyed");
        exec("drop table if exists md_plain");
        exec("create table md_keyed (id int primary key, name varchar(50), qty int default 7 not "
             "null)");
        exec("create table md_plain (code varchar(10), name varchar(50))");
    }
    static void exec(const QString& sql)
    {
        // GetSQLData needs a table to fill, but it leaves the table alone for a command, so a
        // throwaway one is enough.
        MemoryTable none;
        GetSQLData(sql, none);
    }
    // Returns the query's values as strings, used to check the server's state after UpdateDelta.
    static QStringList rows(const QString& sql) { return GetSQLStringList(sql); }
};

TEST_F(UpdateDeltaTest, InsertsModifiesAndDeletesByKey)
{
    exec(R"(insert into md_keyed (id, name) values (1, "a"), (2, "b"), (3, "c"))");
    MemoryTable t;
    GetSQLData("select * from md_keyed order by id", t);
    // The four edits below make four log entries: Modified, Modified to NULL, Deleted and
    // Inserted.
    t.setValue(0, t.columnIndex("name"), "ก ไก่");
    t.setValue(1, t.columnIndex("name"), QVariant()); // to NULL
    t.deleteRow(2);
    t.appendRow({4, "d"}); // qty left NULL: the server's default applies

    // UpdateDelta returns the number of changes it could not apply; 0 means all four went through,
    // and the log is then empty.
    EXPECT_EQ(UpdateDelta(t, "select * from md_keyed"), 0);
    EXPECT_FALSE(t.hasChanges());
    EXPECT_EQ(
        rows("select concat(id, ':', coalesce(name, 'NULL'), ':', qty) from md_keyed order by id"),
        QStringList({"1:ก ไก่:7", "2:NULL:7", "4:d:7"}));
}

TEST_F(UpdateDeltaTest, WithoutAKeyRowsAreFoundByAllTheirOldValues)
{
    // Two identical rows and a row with a NULL name exercise matching by old values when there is
    // no key.
    exec(R"(insert into md_plain values ("x", "one"), ("x", "one"), ("y", null))");
    MemoryTable t;
    GetSQLData("select * from md_plain order by code", t);
    // The expected result below has one "x:changed" and one "x:one", so the update touches only
    // one of the two identical rows.
    t.setValue(0, 1, "changed"); // one of two identical rows
    // The old name is NULL, yet the expected "y:was null" shows the row is still found and
    // updated.
    t.setValue(2, 1, "was null");
    t.appendRow({"z", "new"});

    EXPECT_EQ(UpdateDelta(t, "select * from md_plain"), 0);
    EXPECT_EQ(rows("select concat(code, ':', name) from md_plain order by code, name"),
              QStringList({"x:changed", "x:one", "y:was null", "z:new"}));

    // Reloading replaces the table's rows. Ordered by name, row 0 is "changed", so the delete
    // below removes that row and keeps "one".
    GetSQLData("select * from md_plain where code=\"x\" order by name", t);
    t.deleteRow(0);
    EXPECT_EQ(UpdateDelta(t, "select * from md_plain where code=\"x\""), 0);
    EXPECT_EQ(rows("select name from md_plain where code='x'"), QStringList({"one"}));
}

TEST_F(UpdateDeltaTest, FailedRowsAreCountedAndNoRowIsAppliedTwice)
{
    exec(R"(insert into md_keyed (id, name) values (1, "a"), (2, "b"))");
    MemoryTable t;
    GetSQLData("select * from md_keyed order by id", t);
    t.appendRow({10, "new"});                   // succeeds in the first pass
    t.setValue(0, t.columnIndex("name"), "a2"); // succeeds in the first pass
    t.appendRow({1, "duplicate key"});          // fails in both passes
    t.deleteRow(1);                             // the row is gone meanwhile: fails
    // Removes id 2 on the server after the log has recorded its delete, so applying that delete
    // finds no row.
    exec("delete from md_keyed where id=2");

    // Two failures, the duplicate-key insert and the delete of the vanished row; the insert of 10
    // and the edit of id 1 still apply.
    EXPECT_EQ(UpdateDelta(t, "select * from md_keyed"), 2);
    EXPECT_EQ(rows("select concat(id, ':', name) from md_keyed order by id"),
              QStringList({"1:a2", "10:new"}));
    // Only the failed changes stay in the log.
    ASSERT_EQ(t.changes().size(), 2);
    // The remaining entries keep their log order, because the duplicate insert was logged before
    // the delete.
    EXPECT_EQ(t.changes().at(0).kind, Kind::Inserted);
    EXPECT_EQ(t.changes().at(1).kind, Kind::Deleted);
}

TEST_F(UpdateDeltaTest, AChangedKeyLocatesTheRowByItsOldKey)
{
    exec(R"(insert into md_keyed (id, name) values (1, "a"))");
    MemoryTable t;
    GetSQLData("select * from md_keyed", t);
    // Edits the key column itself; the update must find the row by its old value 1, since no row
    // with id 5 exists yet.
    t.setValue(0, t.columnIndex("id"), 5);
    EXPECT_EQ(UpdateDelta(t, "select * from md_keyed"), 0);
    EXPECT_EQ(rows("select id from md_keyed"), QStringList({"5"}));
}

TEST_F(UpdateDeltaTest, ColumnsThatAreNotTheTablesAreNotWritten)
{
    exec(R"(insert into md_keyed (id, name) values (1, "a"))");
    MemoryTable t;
    // The select adds a computed column shout, which is not a column of md_keyed.
    GetSQLData("select k.*, concat(k.name, '!') as shout from md_keyed k", t);
    t.setValue(0, t.columnIndex("shout"), "ignored");
    t.setValue(0, t.columnIndex("name"), "b");
    // The appended row supplies all four columns, so qty 1 is written and the shout value is
    // dropped; the expected "2c1" shows both.
    t.appendRow({2, "c", 1, "ignored too"});
    EXPECT_EQ(UpdateDelta(t, "select k.*, concat(k.name, '!') as shout from md_keyed k"), 0);
    EXPECT_EQ(rows("select concat(id, name, qty) from md_keyed order by id"),
              QStringList({"1b7", "2c1"}));
}

TEST_F(UpdateDeltaTest, StatementQuotesAllBecomeSingleQuotes)
{
    exec(R"(insert into md_plain values (^^it's^^, "v"))");
    // GetSQLData turns ^^ into a double quote, so the apostrophe sits inside a
    // double-quoted literal; UpdateDelta turns it into a single quote, which breaks it.
    MemoryTable t;
    const QString sql = "select * from md_plain where code=^^it's^^";
    GetSQLData(sql, t);
    ASSERT_EQ(t.rowCount(), 1);
    // This edit stays in the log after the throw below, so the next UpdateDelta call applies it.
    t.setValue(0, 1, "w");
    EXPECT_THROW(UpdateDelta(t, sql), DbError);
    // No md_plain row has code x or y, yet the edit lands: without a key the row is found by its
    // old values, not through the select's where clause.
    EXPECT_EQ(UpdateDelta(t, "select * from md_plain where code=^^x^^ or code=\"y\""), 0);
    EXPECT_EQ(rows("select name from md_plain"), QStringList({"w"}));
    // A select on a table that does not exist throws DbError.
    EXPECT_THROW(UpdateDelta(t, "select * from no_such_table"), DbError);
}

// --- reading rows straight from the client library ---------------------------------------

namespace
{

// The table as the Qt driver gives it, value by value through QSqlQuery.
struct DriverRows {
    // Column metadata as the driver reports it, compared field by field with MemoryTable's
    // columns.
    QSqlRecord record;
    // One list of values per row, with each NULL stored as an invalid QVariant.
    QVector<QVariantList> rows;
};

// Reads every row of q through QSqlQuery::value and turns each NULL into an invalid QVariant, so a
// NULL carries no type of its own.
DriverRows readThroughDriver(QSqlQuery& q)
{
    DriverRows d;
    d.record = q.record();
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < d.record.count(); ++i)
            r << (q.isNull(i) ? QVariant() : q.value(i));
        d.rows << r;
    }
    return d;
}

// Checks, column by column, that name, Qt type, native type id and length match the driver's
// record. It then checks that each value matches in null-ness, type and content.
void expectSameAsDriver(const MemoryTable& t, const DriverRows& d)
{
    ASSERT_EQ(t.columnCount(), d.record.count());
    for (int c = 0; c < t.columnCount(); ++c) {
        const QSqlField f = d.record.field(c);
        const MemoryColumn& mc = t.columns().at(c);
        EXPECT_EQ(mc.name, f.name());
        EXPECT_EQ(mc.type, f.metaType().id()) << f.name().toStdString();
        EXPECT_EQ(mc.nativeTypeId, f.typeID()) << f.name().toStdString();
        EXPECT_EQ(mc.length, f.length()) << f.name().toStdString();
    }
    ASSERT_EQ(t.rowCount(), d.rows.size());
    for (int r = 0; r < t.rowCount(); ++r)
        for (int c = 0; c < t.columnCount(); ++c) {
            const QVariant mine = t.value(r, c), theirs = d.rows.at(r).at(c);
            const std::string where = "row " + std::to_string(r) + " column " +
                                      t.columns().at(c).name.toStdString() + ": " +
                                      theirs.toString().toStdString();
            EXPECT_EQ(IsNullValue(mine), IsNullValue(theirs)) << where;
            EXPECT_EQ(mine.typeId(), theirs.typeId()) << where;
            EXPECT_EQ(mine, theirs) << where;
            // QDateTime equality compares instants, so the time spec is checked on its own; a
            // local time read as UTC would otherwise pass.
            if (mine.typeId() == QMetaType::QDateTime) {
                EXPECT_EQ(mine.toDateTime().timeSpec(), theirs.toDateTime().timeSpec()) << where;
            }
        }
}

} // namespace

TEST_F(UpdateDeltaTest, RowsReadFromTheClientLibraryEqualTheDriversValues)
{
    exec("drop table if exists md_kinds");
    // One column per server type, including the unsigned integers, DECIMAL, dates, TIME, YEAR,
    // binary, ENUM, SET and JSON.
    exec("create table md_kinds (ti tinyint, tu tinyint unsigned, si smallint, su smallint "
         "unsigned, mi mediumint, i int, iu int unsigned, bi bigint, bu bigint unsigned, "
         "de decimal(12,2), fl float, db double, d date, dt datetime, ts timestamp null, "
         "tm time, y year, c char(3), v varchar(40), tx text, bl blob, vb varbinary(8), "
         "e enum('a','b'), st set('x','y'), j json)");
    // Zero dates are kept as the hospital's old rows have them.
    exec("set session sql_mode=''");
    // The first row holds the extreme values of each integer type and text written with ^^, which
    // reaches the server as double quotes.
    exec("insert into md_kinds values (-128, 255, -32768, 65535, -8388608, -2147483648, "
         "4294967295, -9223372036854775808, 18446744073709551615, -1234567890.12, 1.5, "
         "3.141592653589793, \"2024-02-29\", \"2024-06-10 08:00:05\", \"2024-06-10 08:00:05\", "
         "\"-838:59:59\", 2024, \"ab\", \"ไทย ^^x^^\", \"\", x'00ff', x'0102', \"b\", \"x,y\", "
         "\"{^^a^^: 1}\")");
    // The second row holds zero dates, a TIME beyond 24 hours and empty text, which the server
    // accepts because sql_mode was emptied above.
    exec("insert into md_kinds (d, dt, ts, tm, v, tx) values (\"0000-00-00\", \"0000-00-00 "
         "00:00:00\", \"0000-00-00 00:00:00\", \"25:00:00\", \"\", null)");
    // The third row takes each column's default.
    exec("insert into md_kinds () values ()");
    // The extra select columns add an integer, a NULL, a decimal literal and an expression, whose
    // types come from the server rather than from a table.
    const QString sql = "select *, 1 as one, null as nothing, 2.5 as lit, now() - now() as diff "
                        "from md_kinds";

    QSqlQuery mine(TDSDM::instance()->DSDBConnection());
    // Each of the three queries runs the same text forward-only on the same connection, one after
    // the other.
    mine.setForwardOnly(true);
    ASSERT_TRUE(mine.exec(sql));
    QVector<MemoryColumn> cols;
    QVector<QVariantList> rows;
    // Reads the result into columns and rows through the client library; these rows are compared
    // with what loadFrom stores below.
    ASSERT_TRUE(ReadStoredResult(mine, cols, rows)) << "the result was not read directly";
    // Releases the first result before the next query runs on the connection.
    mine.finish();

    QSqlQuery direct(TDSDM::instance()->DSDBConnection());
    direct.setForwardOnly(true);
    ASSERT_TRUE(direct.exec(sql));
    MemoryTable t;
    // loadFrom fills the table, and expectSameAsDriver then compares it with a third run read
    // value by value.
    t.loadFrom(direct);

    QSqlQuery driver(TDSDM::instance()->DSDBConnection());
    driver.setForwardOnly(true);
    ASSERT_TRUE(driver.exec(sql));
    expectSameAsDriver(t, readThroughDriver(driver));
    // The rows ReadStoredResult produced must equal the rows loadFrom stored.
    ASSERT_EQ(rows.size(), t.rowCount());
    for (int r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows.at(r), t.row(r)) << r;
    EXPECT_FALSE(t.hasChanges());

    // A prepared statement is read through the driver, with the same result.
    QSqlQuery prepared(TDSDM::instance()->DSDBConnection());
    ASSERT_TRUE(prepared.prepare(
        "select i, v, d from md_kinds where i = ? or i is null order by i is null, v"));
    prepared.addBindValue(std::numeric_limits<int>::min());
    ASSERT_TRUE(prepared.exec());
    MemoryTable p;
    p.loadFrom(prepared);
    // One row matches the bound INT_MIN and two have a NULL i; ordering by i is null puts the
    // matched row first.
    ASSERT_EQ(p.rowCount(), 3);
    // The ^^x^^ in the insert was stored as double quotes.
    EXPECT_EQ(p.text(0, "v"), QString("ไทย \"x\""));
    EXPECT_EQ(p.value(0, "i"), QVariant(std::numeric_limits<int>::min()));
}

TEST_F(UpdateDeltaTest, RowsHandedOutWhereTheyLieReadAsTheTableReadsThem)
{
    exec("drop table if exists md_repeats");
    exec("create table md_repeats (n int primary key, ward varchar(40), diet text, remark "
         "varchar(40) character set tis620)");
    // Repeats, NULL beside "", hostile bytes and a tis620 column, sorted as trays are.
    exec("insert into md_repeats values (1, \"อายุรกรรม\", null, \"\"), "
         "(2, \"อายุรกรรม\", \"\", null), (3, \"ward^^s \\\\ ^^q^^\", \"\", \"\"), "
         "(4, null, null, null), (5, null, \"อ่อน\nนุ่ม\", \"ไม่เผ็ด\"), "
         "(6, \"x\", \"อ่อน\nนุ่ม\", \"ไม่เผ็ด\")");
    // Rows 1 and 2 share a ward, rows 5 and 6 share diet and remark, and NULL sits beside empty
    // text, so sameAsPrevious meets both outcomes.
    const QString sql = "select n, ward, diet, remark from md_repeats order by n";
    MemoryTable table;
    GetSQLData(sql, table);
    ASSERT_EQ(table.rowCount(), 6);

    int r = 0;
    // ForEachSQLRow hands each row to the callback in order; each row is checked against the table
    // GetSQLData loaded from the same text.
    ForEachSQLRow(sql, [&](const ResultRow& row) {
        // first() is true for the first row only.
        EXPECT_EQ(row.first(), r == 0);
        EXPECT_EQ(row.rowCount(), 6);
        EXPECT_EQ(row.number(0), r + 1);
        for (int c = 0; c < table.columnCount(); ++c) {
            const std::string where = "row " + std::to_string(r) + " column " + std::to_string(c);
            EXPECT_EQ(row.text(c), table.text(r, c)) << where;
            EXPECT_EQ(row.text(c).isNull(), table.text(r, c).isNull()) << where;
            EXPECT_EQ(row.isNull(c), IsNullValue(table.value(r, c))) << where;
            // A cell equals the one above it only when both null-ness and text match. Row 1's
            // empty diet under row 0's NULL has the same text, yet counts as different.
            const bool same =
                r > 0 && IsNullValue(table.value(r, c)) == IsNullValue(table.value(r - 1, c)) &&
                table.text(r, c) == table.text(r - 1, c);
            EXPECT_EQ(row.sameAsPrevious(c), same) << where;
        }
        ++r;
    });
    // The callback ran once per row.
    EXPECT_EQ(r, 6);

    // A failing text throws as GetSQLData does, and the connection serves the next one.
    EXPECT_THROW(ForEachSQLRow("select nope from md_repeats", [](const ResultRow&) {}), DbError);
    // The connection still answers after the failed statement.
    EXPECT_EQ(GetSQLVariantData("select count(*) from md_repeats").toInt(), 6);
}
