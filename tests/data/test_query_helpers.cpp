/*
 * Tests pin the query helpers: text functions that rewrite quotes, escape values and split
 * colon-separated parts, and calls that run SQL and return a table, a value, a list or a literal
 * list. Statements pass through a conversion in which double quotes become single ones and ^^
 * becomes a double quote, so literals below are written with that in mind. The QueryHelpers
 * fixture creates qh_t once per suite. Before each test it empties qh_t and the record of shown
 * messages.
 */
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/QueryHelpers.h"

#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// The fixture shares one qh_t table across the suite. id is auto-increment, but the tests give
// explicit ids, so the counter left by earlier tests does not matter.
class QueryHelpers : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        MemoryTable none;
        GetSQLData("drop table if exists qh_t", none);
        GetSQLData("create table qh_t (id int primary key auto_increment, name varchar(100), "
                   "n int, big bigint, amount decimal(10,2))",
                   none);
    }
    void SetUp() override
    {
        MemoryTable none;
        GetSQLData("delete from qh_t", none);
        // Clears the messages shown to the user, so a test that checks for an error message sees
        // only its own.
        testsupport::clearShownMessages();
    }
    // where is appended directly, so it must start with a space, as in " where id=77".
    static int count(const QString& where = QString())
    {
        return GetSQLVariantData("select count(*) from qh_t" + where).toInt();
    }
};

} // namespace

// --- text helpers -------------------------------------------------------------------------

TEST(TextHelpers, ReplaceStrNeverRescansReplacements)
{
    struct Case {
        const char *text, *search, *repl, *expected;
    } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abcabc", "bc", "", "aa"}, {"abc", "", "x", "abc"},
        {"^^^", "^^", "\"", "\"^"},   {"", "a", "b", ""},
    };
    // Each match is replaced once and scanning resumes after it. "aaa" with a replaced by aa gives
    // six a's, "^^^" replaces the first pair and keeps the last caret, and an empty search changes
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceStr(c.text, c.search, c.repl), QString(c.expected)) << c.text;
}

TEST(TextHelpers, ConvertSQLQuotesAndEscape)
{
    // Double quotes become single quotes, ^^ becomes a double quote, and single quotes stay as
    // they are.
    EXPECT_EQ(ConvertSQLQuotes(R"(select "a" where x=^^b^^ and y='c')"),
              QString(R"(select 'a' where x="b" and y='c')"));
    // The backslash step runs first, so an input backslash never escapes an inserted one.
    EXPECT_EQ(EscapeMySQLString(R"(a\b'c"d\')"), QString(R"(a\\b\'c\"d\\\')"));
}

TEST(TextHelpers, ColonParts)
{
    struct Case {
        const char* text;
        int part;
        const char* expected;
    } cases[] = {
        {"a:b:c", 2, "b"},
        {"a:b", 2, "b"},
        {"a:b", 3, " "},
        {"", 1, " "},
        {":a:b", 1, "a"},
        {"abc", 1, "abc"},
        {"ab", 2, " "},
        {"a::bc", 2, ""},
        {"a:b", 0, " "},
        {"1:2:3:4:5:6:7:8:9:10:11", 10, "10"},
        {"a:bcdefghijklm", 11, " "},
    };
    // A missing part or a part number below 1 gives a single space, while an empty part between
    // two colons comes back empty. A leading colon does not start an empty part, so part 1 of
    // ":a:b" is "a".
    for (const auto& c : cases)
        EXPECT_EQ(GetColonPart(c.text, c.part), QString(c.expected)) << c.text << " " << c.part;

    struct CaseEx {
        const char* text;
        int part;
        const char* expected;
    } casesEx[] = {
        {"abc", 1, "abc"},
        {"abc", 2, ""},
        {"", 1, ""},
        {"a:b:c", 3, "c"},
        {"a:b", 3, " "},
        {"srv:db:user:pw", 4, "pw"},
        {"srv:db:user:", 4, ""},
        {"1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21", 20, "20"},
    };
    // Unlike GetColonPart, text without a colon gives empty text for part 2, and a trailing colon
    // gives an empty last part.
    for (const auto& c : casesEx)
        EXPECT_EQ(GetColonPartEx(c.text, c.part), QString(c.expected)) << c.text << " " << c.part;
}

TEST(TextHelpers, PadAndYN)
{
    EXPECT_EQ(PadZeroLeft("12", 5), QString("00012"));
    // Padding never shortens: a text longer than the width comes back unchanged.
    EXPECT_EQ(PadZeroLeft("123456", 5), QString("123456"));
    EXPECT_EQ(BoolToYN(true), QChar('Y'));
    EXPECT_EQ(BoolToYN(false), QChar('N'));
}

TEST(TextHelpers, StatementKindIsDecidedOnTheTrimmedUpperCasedText)
{
    struct Case {
        const char* sql;
        bool command;
    } cases[] = {
        {" update t set a=1", true},
        {"\r\n\tdelete from t", true},
        {"Insert into t values (1)", true},
        {"create table x (a int)", true},
        {"drop table x", true},
        {"alter table x add b int", true},
        {"REPLACE INTO t values (1)", false},
        {"truncate t", false},
        {"set @a=1", false},
        {"select 1", false},
        {"call p()", false},
        {"  select 'update'", false},
    };
    // Only statements starting with UPDATE, DELETE, INSERT, CREATE, DROP or ALTER count as
    // commands. A select that merely contains the word update does not.
    for (const auto& c : cases)
        EXPECT_EQ(IsCommandText(c.sql), c.command) << c.sql;
}

// --- GetSQLData and friends ---------------------------------------------------------------

TEST_F(QueryHelpers, CommandsLeaveThePacketAloneQueriesFillIt)
{
    MemoryTable packet;
    GetSQLData("select 1 as a, 'x' as b", packet);
    ASSERT_EQ(packet.rowCount(), 1);
    EXPECT_EQ(packet.text(0, "b"), QString("x"));

    GetSQLData("  insert into qh_t (name) values (\"one\")", packet);
    GetSQLData(" update qh_t set n=5", packet); // leading blank, lower case: still a command
    // Neither command touched packet, so it still holds the earlier select's single row.
    EXPECT_EQ(packet.rowCount(), 1);
    EXPECT_EQ(packet.text(0, "b"), QString("x"));
    EXPECT_EQ(GetSQLVariantData("select n from qh_t").toInt(), 5);

    // REPLACE runs as a query: it is executed and the packet holds its (empty) result.
    GetSQLData("REPLACE INTO qh_t (id, name) values (77, \"two\")", packet);
    EXPECT_EQ(packet.rowCount(), 0);
    EXPECT_EQ(count(" where id=77"), 1);
}

TEST_F(QueryHelpers, DoubleCaretReachesTheServerAsADoubleQuote)
{
    // After conversion, "a" and "b" become single-quoted and '^^' becomes a double quote in single
    // quotes, so concat yields a"b.
    EXPECT_EQ(GetSQLVariantData(R"(select concat("a", '^^', "b") )").toString(), QString("a\"b"));
    // ^^it's^^ becomes a double-quoted literal, so its apostrophe needs no escaping.
    EXPECT_EQ(GetSQLVariantData(R"(select ^^it's^^)").toString(), QString("it's"));
}

TEST_F(QueryHelpers, ServerErrorsCarryTheServersMessage)
{
    MemoryTable packet;
    try {
        GetSQLData("select * from no_such_table", packet);
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("no_such_table")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("doesn't exist")) << e.message().toStdString();
    }
    // Each helper throws DbError when the server rejects a statement.
    EXPECT_THROW(GetSQLVariantData("selec 1"), DbError);
    EXPECT_THROW(GetSQLSubQueryData("selec 1"), DbError);
    EXPECT_THROW(GetSQLStringList("selec 1"), DbError);
}

TEST_F(QueryHelpers, VariantDataKeepsNullApartFromEmptyText)
{
    // Both no row and a NULL value give an invalid QVariant, while empty text gives a valid one.
    EXPECT_FALSE(GetSQLVariantData("select name from qh_t").isValid()); // no row
    EXPECT_FALSE(GetSQLVariantData("select null").isValid());
    const QVariant empty = GetSQLVariantData("select ''");
    EXPECT_TRUE(empty.isValid());
    EXPECT_EQ(empty.toString(), QString(""));
    EXPECT_NE(GetSQLVariantData("select null"), QVariant(QString("")));
    EXPECT_EQ(GetSQLVariantData("select 42").toInt(), 42);
}

TEST_F(QueryHelpers, SubQueryListsNumericOrText)
{
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select n from qh_t", "-999"},      // int column, no rows
        {"select name from qh_t", "\"\""},   // text column, no rows
        {"select big from qh_t", "\"\""},    // BIGINT counts as text
        {"select amount from qh_t", "\"\""}, // so does DECIMAL
    };
    // With no rows, an INT column lists as -999 and any other column as two double quotes; BIGINT
    // and DECIMAL fall in the second group.
    for (const auto& c : cases)
        EXPECT_EQ(GetSQLSubQueryData(c.sql), QString(c.expected)) << c.sql;

    MemoryTable none;
    GetSQLData(R"(insert into qh_t (id, name, n, big, amount) values (1, "a", 5, 9, 1.50), )"
               R"((2, ")" +
                   SqlText("b'c") + R"(", null, null, null), (3, "d^^e", 7, 10, 2))",
               none);
    // A NULL in a numeric column lists as -1.
    EXPECT_EQ(GetSQLSubQueryData("select n from qh_t order by id"), QString("5,-1,7"));
    // Text values are wrapped in single quotes with quote characters removed: b'c becomes 'bc',
    // and d^^e, stored as d"e, becomes 'de'.
    EXPECT_EQ(GetSQLSubQueryData("select name from qh_t order by id"), QString("'a','bc','de'"));
    EXPECT_EQ(GetSQLSubQueryData("select big from qh_t where id<>2 order by id"),
              QString("'9','10'"));
    // GetSQLStringList returns the stored values unchanged, quotes included.
    EXPECT_EQ(GetSQLStringList("select name from qh_t order by id"),
              QStringList({"a", "b'c", "d\"e"}));
}

TEST_F(QueryHelpers, ColumnKindsComeFromTheField)
{
    MemoryTable none;
    GetSQLData("drop table if exists qh_kinds", none);
    GetSQLData("create table qh_kinds (s smallint, m mediumint, i int, b bigint, t tinyint, "
               "d decimal(8,2), f double, v varchar(5), dt date)",
               none);
    MemoryTable t;
    GetSQLData("select * from qh_kinds", t);
    ASSERT_EQ(t.columnCount(), 9);
    const auto& c = t.columns();
    // Only SMALLINT, MEDIUMINT and INT count; TINYINT arrives as Char and BIGINT as LongLong.
    for (int i : {0, 1, 2})
        EXPECT_TRUE(c.at(i).isInteger16or32()) << c.at(i).name.toStdString();
    for (int i : {3, 4, 5, 6, 7, 8})
        EXPECT_FALSE(c.at(i).isInteger16or32()) << c.at(i).name.toStdString();
    EXPECT_EQ(c.at(3).type, QMetaType::LongLong);
    EXPECT_EQ(c.at(4).type, QMetaType::Char);
    EXPECT_EQ(c.at(5).type, QMetaType::Double);
    // DECIMAL and DOUBLE both map to Double, so the native type id, 246 here and something else
    // for the DOUBLE column, is what tells them apart.
    EXPECT_EQ(c.at(5).nativeTypeId, 246);
    EXPECT_EQ(c.at(6).type, QMetaType::Double);
    EXPECT_NE(c.at(6).nativeTypeId, 246);
    EXPECT_EQ(c.at(8).type, QMetaType::QDate);
}

TEST_F(QueryHelpers, SqlTextValuesReachTheServerUnchanged)
{
    const QString values[] = {
        "it's",
        "say \"hi\"",
        R"(back\slash)",
        "^^",
        "a^^b^",
        "100%_x",
        "\"^^\"",
        R"(\")",
        R"(\^^)",
        "^\"^",
        "x\" or \"1\"=\"1",
        "'; drop table qh_t; --",
        "ข้าวต้ม \"หมู\"",
        "",
        "\\",
        // Control characters travel as escapes: the text of a statement gains no line.
        "\ndrop table qh_t;\n",
        "a\r\nb\rc",
        QString("z") + QChar(0x1a) + "z",
        QString("nul") + QChar(0) + "nul",
    };
    MemoryTable none;
    int id = 0;
    for (const QString& v : values) {
        ++id;
        const QString literal = SqlText(v);
        // The literal holds no raw NUL, line feed, carriage return or 0x1a character.
        EXPECT_FALSE(literal.contains(QRegularExpression("[\\x00\\n\\r\\x1a]"))) << v.toStdString();
        EXPECT_EQ(GetSQLVariantData("select \"" + SqlText(v) + "\" as v").toString(), v)
            << v.toStdString();
        GetSQLData("insert into qh_t (id, name) values (" + QString::number(id) + ", \"" +
                       SqlText(v) + "\")",
                   none);
        // One statement, one row: the value changed neither the insert nor the select.
        EXPECT_EQ(count(), id) << v.toStdString();
        // The value also works as a where-clause literal and matches exactly its own row.
        EXPECT_EQ(
            GetSQLVariantData("select id from qh_t where name=\"" + SqlText(v) + "\"").toInt(), id)
            << v.toStdString();
        EXPECT_EQ(
            GetSQLVariantData("select name from qh_t where id=" + QString::number(id)).toString(),
            v);
    }
}

TEST_F(QueryHelpers, LookupFieldValue)
{
    MemoryTable none;
    GetSQLData(R"(insert into qh_t (id, name, n) values (1, "  padded  ", 3))", none);
    // The stored text has spaces on both sides, and the value comes back trimmed.
    EXPECT_EQ(LookupFieldValue("id", "1", "name", "qh_t"), QString("padded"));
    // The field may be an expression followed by a colon and a name; with n=3, n*2 gives 6.
    EXPECT_EQ(LookupFieldValue("name", "\"  padded  \"", "n*2:twice", "qh_t"), QString("6"));
    // A key with no matching row yields empty text and shows no message.
    EXPECT_EQ(LookupFieldValue("id", "99", "name", "qh_t"), QString(""));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());

    // An unknown alias fails when read back: the message names it, the result is empty.
    EXPECT_EQ(LookupFieldValue("id", "1", "name as other", "qh_t"), QString(""));
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_TRUE(testsupport::shownMessages().first().startsWith("Error while get string "));
    // An unknown column, unlike the unknown alias, throws DbError.
    EXPECT_THROW(LookupFieldValue("id", "1", "nosuch", "qh_t"), DbError);
}

TEST_F(QueryHelpers, PickupListGoesThroughItsProvider)
{
    MemoryTable none;
    GetSQLData(R"(insert into qh_t (id, name) values (1, "เช้า"), (2, "กลางวัน"))", none);
    QStringList offered;
    // The provider receives every value the query lists and returns the chosen one, here the
    // second.
    SetPickupProvider([&](const QStringList& items) -> std::optional<QString> {
        offered = items;
        return items.value(1);
    });
    EXPECT_EQ(GetPickupList("select name from qh_t order by id"), QString("กลางวัน"));
    EXPECT_EQ(offered, QStringList({"เช้า", "กลางวัน"}));
    // A provider that chooses nothing, or no provider at all, gives empty text.
    SetPickupProvider([](const QStringList&) { return std::optional<QString>(); });
    EXPECT_EQ(GetPickupList("select name from qh_t"), QString(""));
    SetPickupProvider({});
    EXPECT_EQ(GetPickupList("select name from qh_t"), QString(""));
}

TEST_F(QueryHelpers, AHandlerRunFromTheMessagePumpMayQueryToo)
{
    QVariant inner;
    // The timer can fire only while the outer call lets queued events run. The test expects the
    // nested query to have run by then, with both results kept separate.
    QTimer::singleShot(0, [&] { inner = GetSQLVariantData("select 'inner'"); });
    EXPECT_EQ(GetSQLVariantData("select 'outer'").toString(), QString("outer"));
    EXPECT_EQ(inner.toString(), QString("inner"));
}

TEST_F(QueryHelpers, LiteralListsCarryEveryValueExactly)
{
    // An empty result lists as two double quotes, which still forms a valid in() list.
    EXPECT_EQ(GetSQLLiteralList("select name from qh_t"), QString("\"\""));
    // Listed values (n=1) and decoys (n=0) that a list which drops quotes would match.
    const struct {
        const char* name;
        int listed;
    } rows[] = {{"a", 1},  {"b'c", 1}, {"trail\\", 1}, {"d^^e", 1}, {"x\",\"y", 1}, {"\nl;\n", 1},
                {"bc", 0}, {"x", 0},   {"y", 0},       {"de", 0},   {"trail", 0}};
    MemoryTable none;
    int id = 0;
    // Names go through SqlText, so d^^e is stored with its carets rather than as a double quote.
    for (const auto& r : rows)
        GetSQLData(QString("insert into qh_t (id, name, n) values (%1, \"%2\", %3)")
                       .arg(++id)
                       .arg(SqlText(QString::fromUtf8(r.name)))
                       .arg(r.listed),
                   none);
    // Each listed value enters the list as an exact literal. The in() below therefore finds the
    // six listed rows and none of the decoys, such as bc or trail.
    const QString list = GetSQLLiteralList("select name from qh_t where n=1 order by id");
    EXPECT_EQ(GetSQLStringList("select name from qh_t where name in(" + list + ") order by id"),
              QStringList({"a", "b'c", "trail\\", "d^^e", "x\",\"y", "\nl;\n"}))
        << list.toStdString();
}
