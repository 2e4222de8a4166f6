/*
 * Exercises the data layer's system-variable, access-right, Thai address, citizen ID and
 * serial-number helpers against a test database. The fixture builds a fresh database once for the
 * whole suite, so every test shares its rows and puts back what it changes. Before each test it
 * clears the recorded user messages and logs in as "kitchen". Error paths are checked through
 * shownMessages(), which collects what the helpers would show the user, while the citizen ID and
 * function-text tests need no database.
 */
#include "TestSupport.h"

#include "data/DbError.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace galloran;
using testsupport::shownMessages;

namespace
{

class SystemVariables : public ::testing::Test
{
protected:
    // Runs once per suite, not per test, so rows and routines one test leaves behind are seen by
    // the next.
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }
    void SetUp() override
    {
        testsupport::clearShownMessages();
        // In the test data kitchen holds only SQL_UPDATE, which AccessRights relies on.
        session().LoginName = "kitchen";
    }
    static void exec(const QString& sql)
    {
        // GetSQLData wants a result table, so statements that return no rows write into this
        // throwaway one.
        MemoryTable none;
        GetSQLData(sql, none);
    }
    static int count(const QString& sql) { return GetSQLVariantData(sql).toInt(); }
    static void root(const QString& sql)
    {
        // Runs as the server's root account, for user and grant statements the program's own
        // account cannot run.
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
    }
    static void reconnect()
    {
        // Puts the data module back on the suite's usual account after a test has connected as
        // another user.
        const auto s = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
        TDSDM::instance()->ConnectWith(
            ConnectionSettings{s.host, s.database, s.user, s.password, s.port});
    }
};

} // namespace

TEST_F(SystemVariables, MissingVariableIsInsertedOnceAndReadsEmpty)
{
    // Mixes both quote marks, carets and a backslash, so the read and the insert must both quote
    // the name correctly to reach the same row.
    const QString name = "kitchen_\"odd' ^^name\\";
    EXPECT_EQ(GetSysVar(name), QString(""));
    EXPECT_EQ(GetSysVar(name), QString(""));
    // Two reads leave one row: the first read inserts the missing name and the second finds it.
    EXPECT_EQ(count("select count(*) from sys_var where sys_name='" + SqlText(name) + "'"), 1);
    // The inserted row holds NULL, which GetSysVar hands back as an empty string.
    EXPECT_TRUE(
        GetSQLVariantData("select sys_value from sys_var where sys_name='" + SqlText(name) + "'")
            .isNull());
    EXPECT_EQ(GetSysVar("hn_digit"), QString("7"));
    exec(R"(insert into sys_var values ("spaced", "  x  "))");
    // Upper-case "SPACED" still finds "spaced" through the server's comparison, and the blanks
    // around x survive.
    EXPECT_EQ(GetSysVar("SPACED"),
              QString("  x  ")); // no trimming; names compare as the server does
    EXPECT_TRUE(shownMessages().isEmpty());
}

TEST_F(SystemVariables, ADatabaseErrorIsShownWithTheName)
{
    // The rename makes the lookup fail. The table is renamed back before any ASSERT, so a failure
    // cannot leave it missing for later tests.
    exec("rename table sys_var to sys_var_away");
    EXPECT_EQ(GetSysVar("anything"), QString(""));
    exec("rename table sys_var_away to sys_var");
    ASSERT_EQ(shownMessages().size(), 1);
    EXPECT_TRUE(shownMessages().first().startsWith("Error : Get Variable anything\n"));
    EXPECT_TRUE(shownMessages().first().contains("doesn't exist"));
}

TEST_F(SystemVariables, AccessRights)
{
    // "kitchen" holds [SQL_UPDATE]: its own right, any substring of it, nothing else.
    EXPECT_TRUE(CheckAccessRight("SQL_UPDATE"));
    // A lower-case substring of the held right still counts as held.
    EXPECT_TRUE(CheckAccessRight("sql"));
    EXPECT_FALSE(CheckAccessRight("IPD_NUTRITION"));
    // An empty right is refused rather than matching as a substring of everything.
    EXPECT_FALSE(CheckAccessRight(""));

    // An unknown right is registered once, whatever its characters.
    const QString odd = "KITCHEN_\"X'";
    EXPECT_FALSE(CheckAccessRight(odd));
    EXPECT_FALSE(CheckAccessRight(odd));
    // Two failed checks left one accessoperation row, whose accessname is the right prefixed with
    // "Access_".
    EXPECT_EQ(GetSQLStringList("select accessname from accessoperation where rightname='" +
                               SqlText(odd) + "'"),
              QStringList({"Access_" + odd}));

    session().LoginName = "admin"; // [ADMIN] grants everything
    EXPECT_TRUE(CheckAccessRight("IPD_NUTRITION"));
    EXPECT_TRUE(CheckAccessRight("NEVER_HEARD_OF"));

    // Quotes and an or-clause in the login are matched as a name, so no user is found and nothing
    // is granted.
    session().LoginName = "x' or '1'='1"; // not a user, and not a way around the check
    EXPECT_FALSE(CheckAccessRight("SQL_UPDATE"));

    // The users are copied aside and restored before the test ends, since the suite shares one
    // database.
    exec("create table opduser_keep as select * from opduser");
    exec("delete from opduser");
    EXPECT_TRUE(CheckAccessRight("IPD_NUTRITION")); // no users: everything is granted
    exec("insert into opduser select * from opduser_keep");
    exec("drop table opduser_keep");
}

TEST_F(SystemVariables, ThaiAddressNames)
{
    EXPECT_EQ(GetChangwatName("50"), QString("เชียงใหม่"));
    EXPECT_EQ(GetChangwatName("99"), QString("Unknown"));
    EXPECT_EQ(GetAmphurName("01", "50"), QString("เมืองเชียงใหม่"));
    EXPECT_EQ(GetAmphurName("01", "99"), QString("Unknown"));
    EXPECT_TRUE(ThaiTambonExists("02", "01", "50"));
    // Tambon codes must be exactly two characters with no blanks, and the wrong forms find no
    // match.
    EXPECT_FALSE(ThaiTambonExists("2", "01", "50"));   // not two characters
    EXPECT_FALSE(ThaiTambonExists("02", "0 1", "50")); // a blank
    EXPECT_FALSE(ThaiTambonExists("09", "01", "50"));
    EXPECT_EQ(GetTambonName("02", "01", "50"), QString("พระสิงห์"));
    EXPECT_EQ(GetTambonName("0\"", "01", "50"), QString("Unknown"));
}

TEST_F(SystemVariables, PatientAddressInBothForms)
{
    // Inserts three patients: province 10 with a road padded by blanks and an empty moo, province
    // 50 with a moo, and an unknown tambon 77 with NULL road and moo.
    exec(R"(insert into patient (hn, addrpart, road, moopart, tmbpart, amppart, chwpart) values )"
         R"(("T000001", "99/1", " สุขุมวิท ", "", "02", "01", "10"), )"
         R"(("T000002", "45/2", "", "3", "01", "01", "50"), )"
         R"(("T000003", "7", null, null, "77", "01", "50"))");
    // Province 10 gives the แขวง and เขต form and the others give ต. and อ. The road is trimmed
    // and prefixed ถ., an empty or NULL moo still leaves its label, and a NULL road leaves
    // nothing.
    EXPECT_EQ(GetPatientAddress("T000001"),
              QString("99/1 หมู่  ถ.สุขุมวิท แขวง วังบูรพาภิรมย์  เขตพระนคร จ.กรุงเทพมหานคร"));
    EXPECT_EQ(GetPatientAddress("T000002"), QString("45/2 หมู่ 3 ต.ศรีภูมิ  อ.เมืองเชียงใหม่ จ.เชียงใหม่"));
    EXPECT_EQ(GetPatientAddress("T000003"), QString("7 หมู่  ต.Unknown  อ.เมืองเชียงใหม่ จ.เชียงใหม่"));
    // An unknown HN, quote included, gives an empty address.
    EXPECT_EQ(GetPatientAddress("NOBODY\""), QString(""));
}

TEST(CitizenID, CheckDigitAndFormats)
{
    // Worked case for 1100000000075 under the usual Thai ID rule: the first twelve digits weighted
    // 13 down to 2 sum to 13+12+14=39, 39 mod 11 is 6, and 11-6 gives check digit 5. A result of
    // 10 or 11 keeps only its last digit.
    struct Case {
        const char* id;
        bool valid;
    } cases[] = {
        {"1100000000130", true}, // check value 10: last digit 0
        {"1100000000041", true}, // check value 11: last digit 1
        {"1100000000075", true},
        {"1100000000076", false},
        {"11000000000A5", false}, // a letter
        {"110000000007", false},  // 12 characters
        {"", false},
        {"๑100000000075", false}, // a Thai digit is not a digit here
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidCitizenID(QString::fromUtf8(c.id)), c.valid) << c.id;

    // FormatCitizenID groups 1-4-5-2-1 and the Alt form groups 2-4-6-1. Text already holding
    // dashes comes back unchanged, and twelve or fourteen digits give an empty string.
    EXPECT_EQ(FormatCitizenID("1234567890123"), QString("1-2345-67890-12-3"));
    EXPECT_EQ(FormatCitizenIDAlt("1234567890123"), QString("12-3456-789012-3"));
    EXPECT_EQ(FormatCitizenID("1-2345-67890-12-3"), QString("1-2345-67890-12-3"));
    EXPECT_EQ(FormatCitizenIDAlt("1-2345-67890-12-3"), QString("1-2345-67890-12-3"));
    EXPECT_EQ(FormatCitizenID("123456789012"), QString(""));
    EXPECT_EQ(FormatCitizenIDAlt("12345678901234"), QString(""));
}

// The function and the test counter are removed first, so the set-up must create both.
TEST_F(SystemVariables, SerialFunctionIsCreatedAndAdvancesTheTestCounter)
{
    exec("drop function if exists get_serialnumber");
    exec("delete from serial where name='test'");
    SetupSerialNumberFunction();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join("|").toStdString();
    // Created: one test call after creating, one final test.
    EXPECT_EQ(count("select serial_no from serial where name='test'"), 2);
    EXPECT_EQ(
        GetSQLVariantData("select routine_definition is not null from information_schema.routines "
                          "where routine_schema=database() and routine_name='get_serialnumber'")
            .toInt(),
        1);
    // With the function present the set-up skips creation but still makes its two test calls,
    // taking the counter from 2 to 4.
    SetupSerialNumberFunction(); // exists: the first test and the final test
    EXPECT_EQ(count("select serial_no from serial where name='test'"), 4);
    EXPECT_TRUE(shownMessages().isEmpty());

    // The function itself: an empty name counts as "test"; a NULL row restarts at 1.
    EXPECT_EQ(count("select get_serialnumber('')"), 5);
    // A NULL serial_no restarts at 1 and reuses its row instead of adding one.
    exec("insert into serial (name, serial_no) values ('fresh', null)");
    EXPECT_EQ(count("select get_serialnumber('fresh')"), 1);
    EXPECT_EQ(count("select count(*) from serial where name='fresh'"), 1);
    EXPECT_EQ(count("select get_serialnumber('fresh')"), 2);
}

TEST_F(SystemVariables, LoadSessionSettingsReadsVariablesThenSetsUpTheCounter)
{
    exec("drop function if exists get_serialnumber");
    exec("update sys_var set sys_value='9' where sys_name='hn_digit'");
    // The stored 9 is read into HNDigitCount.
    LoadSessionSettings();
    EXPECT_EQ(session().HNDigitCount, 9);
    // After loading, all four of these names exist in sys_var.
    EXPECT_EQ(count("select count(*) from sys_var where sys_name in ('applicationversion', "
                    "'dm_clinic_code', 'non_drug_account_income', 'NURSE_SERVICE_INCOME')"),
              4);
    EXPECT_GE(count("select serial_no from serial where name='test'"), 1);
    EXPECT_TRUE(shownMessages().isEmpty());

    // A non-numeric hn_digit falls back to 7, and the value is put back to 7 afterwards for the
    // other tests.
    exec("update sys_var set sys_value='seven' where sys_name='hn_digit'");
    LoadSessionSettings();
    EXPECT_EQ(session().HNDigitCount, 7);
    exec("update sys_var set sys_value='7' where sys_name='hn_digit'");
}

TEST_F(SystemVariables, AUserWhoMayNotCreateRoutinesSeesBothMessagesAndGoesOn)
{
    exec("drop function if exists get_serialnumber");
    const QString db = testsupport::TestDb::defaultName();
    // This account may read and write rows but not create routines, so creating get_serialnumber
    // is denied.
    root("DROP USER IF EXISTS 'galloran_norout'@'127.0.0.1';"
         "CREATE USER 'galloran_norout'@'127.0.0.1' IDENTIFIED BY 'norout';"
         "GRANT SELECT, INSERT, UPDATE, DELETE ON `" +
         db + "`.* TO 'galloran_norout'@'127.0.0.1';");
    const auto s = testsupport::TestDb::settings(db);
    TDSDM::instance()->ConnectWith(
        ConnectionSettings{s.host, db, "galloran_norout", "norout", s.port});

    SetupSerialNumberFunction();
    // The usual connection is restored before the account is dropped, so later tests never run as
    // it.
    reconnect();
    root("DROP USER 'galloran_norout'@'127.0.0.1';");
    ASSERT_EQ(shownMessages().size(), 2) << shownMessages().join("|").toStdString();
    EXPECT_TRUE(
        shownMessages().at(0).startsWith("Error while create function get_serialnumber \n"));
    EXPECT_TRUE(shownMessages().at(0).contains("denied")) << shownMessages().at(0).toStdString();
    // The denial message comes first and the fatal one second, and the set-up returns instead of
    // ending the test.
    EXPECT_EQ(shownMessages().at(1), QString("Fatal error : SerialNumber function error"));
    EXPECT_EQ(count("select count(*) from information_schema.routines where "
                    "routine_schema=database() and routine_name='get_serialnumber'"),
              0);
}

TEST_F(SystemVariables, ALockWaitNeverDropsTheFunction)
{
    SetupSerialNumberFunction(); // the function exists and works
    ASSERT_TRUE(shownMessages().isEmpty()) << shownMessages().join("|").toStdString();
    const qlonglong before = count("select serial_no from serial where name='test'");

    // Another workstation holds the counter's row (a long transaction, a sign-on at the
    // same moment): the set-up's test call waits for it and gives up.
    const auto s = testsupport::TestDb::settings(testsupport::TestDb::defaultName());
    {
        // A separate named connection is a separate server session, so its FOR UPDATE lock blocks
        // the set-up's own test call.
        QSqlDatabase other = QSqlDatabase::addDatabase("QMYSQL", "serial_lock_holder");
        other.setHostName(s.host);
        other.setPort(s.port);
        other.setUserName(s.user);
        other.setPassword(s.password);
        other.setDatabaseName(s.database);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("start transaction"));
        ASSERT_TRUE(q.exec("select serial_no from serial where name='test' for update"));
        SetupSerialNumberFunction();
        // Rolling back releases the row lock so the following calls can run.
        q.exec("rollback");
        other.close();
    }
    // Called outside the block so that no QSqlDatabase handle to the connection is still alive.
    QSqlDatabase::removeDatabase("serial_lock_holder");

    ASSERT_EQ(shownMessages().size(), 1) << shownMessages().join("|").toStdString();
    EXPECT_TRUE(shownMessages().at(0).startsWith("Fatal error : SerialNumber function error\n"));
    EXPECT_TRUE(shownMessages().at(0).contains("Lock wait timeout"))
        << shownMessages().at(0).toStdString();
    // Still there, never dropped, and the session's lock wait is the server's again.
    EXPECT_EQ(count("select get_serialnumber('test')"), before + 1);
    // After the timed-out set-up, the session's lock wait must equal the global one again.
    EXPECT_EQ(count("select @@SESSION.innodb_lock_wait_timeout = "
                    "@@GLOBAL.innodb_lock_wait_timeout"),
              1);
}

TEST_F(SystemVariables, ABrokenDefinitionIsReplacedInOneStatement)
{
    // A definition the server cannot call with one argument.
    exec("drop function if exists get_serialnumber");
    // A two-argument function under the same name cannot be called with one argument, so the
    // set-up must notice it and replace it.
    exec("create function get_serialnumber(a int, b int) returns int return 0");
    exec("delete from serial where name='test'");
    SetupSerialNumberFunction();
    EXPECT_TRUE(shownMessages().isEmpty()) << shownMessages().join("|").toStdString();
    // The counter row was deleted, so the set-up's two test calls give 1 and 2, and this call
    // gives 3.
    EXPECT_EQ(count("select get_serialnumber('test')"), 3);
}

TEST(SerialFunction, CreateTextIsExact)
{
    const QString text = SerialNumberFunctionText();
    EXPECT_TRUE(text.startsWith(
        "create function get_serialnumber(param1 varchar(150)) returns int  begin   declare"));
    EXPECT_TRUE(text.endsWith("   return xserial_no;  end; "));
    // The exact length pins the whole text, blanks included, beyond the checked start and end.
    EXPECT_EQ(text.size(), 614);
}
