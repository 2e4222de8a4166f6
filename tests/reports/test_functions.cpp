// The report function library: every function called from a layout script through the
// engine, against the test database; the registry's order and signature texts; link
// pipelines filled by a layout; a stored template that uses the library end to end.
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include "data/DateTimeFormat.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/Session.h"
#include "data/Workstation.h"
#include "reports/ReportPrint.h"
#include "reports/core/functions/QueryFunctions.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/dialogs/DialogFunctions.h"
#include "reports/dialogs/ReportDialogs.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ScriptEngine.h"
#include "search/PatientSearchForm.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <array>
#include <gtest/gtest.h>

using namespace galloran;
using enginetest::texts;

// Gives googletest a readable form of a QString for failed EXPECT_EQ messages. The quotes make
// leading and trailing spaces visible, which matters for results such as " 3 เดือน".
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints a QStringList as its items joined by " | " inside braces, so a failed list comparison
// shows every element.
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace
{

// The value of a script expression as a layout prints it.
QString eval(const QString& expression)
{
    // A fresh engine for each expression, so no script variable carries over from one case to the
    // next. The name "functions-test" and the label "case" come back at the start of error
    // messages, as checked at 345.
    ScriptEngine script(QStringLiteral("functions-test"));
    return ScriptEngine::displayText(script.evaluate(expression, QStringLiteral("case")));
}

// Gives the message of the ReportError that evaluating the expression throws. When nothing is
// thrown it gives the marker "<no error>", so an error that is expected but does not happen fails
// the contains checks instead of matching an empty text.
QString errorOf(const QString& expression)
{
    try {
        eval(expression);
    } catch (const ReportError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// One expression, in UTF-8, with the text it must print. An expected error is written as "<error>
// " followed by the message.
struct Case {
    const char* expression;
    QString expected;
};

// Evaluates each case in turn. A ReportError is turned into "<error> message" and compared like
// any other result, so one failing case does not stop the rest. The expression is streamed after
// the check so a failure names its case.
void expectCases(const QList<Case>& cases)
{
    for (const Case& c : cases) {
        QString actual;
        try {
            actual = eval(QString::fromUtf8(c.expression));
        } catch (const ReportError& e) {
            actual = QStringLiteral("<error> ") + e.message();
        }
        EXPECT_EQ(actual, c.expected) << c.expression;
    }
}

// Looks up a named child widget of a dialog. A missing name is recorded as a test failure naming
// it, but the lookup still returns nullptr and the test goes on.
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Builds a table of one column and one row. The changes are cleared so the table starts with
// nothing pending, like data that was just loaded.
MemoryTable oneRow(const QString& column, const QVariant& value)
{
    MemoryTable t;
    t.setColumns({MemoryColumn{column}});
    t.appendRow({value});
    t.clearChanges();
    return t;
}

// Writes each value followed by CRLF into KSK-param.txt in the temp directory, encoded in code
// page 874. GetUserParameter reads this file, one value per line. The ASSERT only returns from
// this helper when the file cannot be opened.
void writeParamFile(const QStringList& values)
{
    QString text;
    for (const QString& v : values)
        text += v + QStringLiteral("\r\n");
    QFile file(GetTempDir() + QStringLiteral("KSK-param.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(IniFile::toCodePage874(text));
}

} // namespace

// Shared fixture. The database and the function registry are set up once per suite, while the
// clock, login, temp directory and modal answers are reset for each test.
class ReportFunctionsTest : public ::testing::Test
{
protected:
    // Runs once before the first test. The test database is rebuilt, then the report functions and
    // after them the dialog functions are registered in the global registry. The registry test
    // relies on that order.
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        RegisterReportFunctions();
        RegisterDialogReportFunctions(); // as the window program does at start
    }

    // Each test gets its own temp directory as TMPDIR, so a parameter file written by one test is
    // not seen by another.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", QDir::toNativeSeparators(m_temp.path()).toLocal8Bit());
        // The clock is fixed at 10 June 2024 09:00, which makes date dialog defaults known: 10
        // June minus 30 days opens on 11 May. "kitchen" is the name that GetCurrentUser must
        // print.
        SetClockOverride(QDateTime(QDate(2024, 6, 10), QTime(9, 0)));
        session().LoginName = QStringLiteral("kitchen");
        // Cleared so that a test can assert that its calls showed no message.
        testsupport::clearShownMessages();
    }
    // A responder still queued means a dialog the test expected never opened.
    void TearDown() override
    {
        EXPECT_FALSE(HasQueuedModalResponders()) << "a dialog that should have opened did not";
        // Cleared so that a leftover answer cannot reply to the next test's dialogs. A null
        // QDateTime removes the clock override.
        ClearModalResponders();
        SetClockOverride(QDateTime());
        qunsetenv("TMPDIR");
    }

    // Runs raw SQL on the test connection. The ASSERT returns only from this helper, not from the
    // calling test, so the test continues after a failed statement.
    static void exec(const QString& sql)
    {
        QSqlQuery q(TDSDM::instance()->DSDBConnection());
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    }

    // Created anew for each test and removed with its contents when the fixture is destroyed.
    QTemporaryDir m_temp;
};

TEST_F(ReportFunctionsTest, RegistryHoldsTheFortyInOrderWithTheirSignatures)
{
    using C = FunctionCategory;
    struct Row {
        const char* className;
        C category;
        const char* signature;
    };
    // The forty functions in registration order, each with its class name, category and exact
    // signature text. The category is checked as listed and does not follow the return type: for
    // example, the boolean date dialogs are under String.
    QList<Row> expected = {
        {"TmyFormatThaiDateFunction", C::String,
         "function FormatThaiDate(fFormat:String;fDate:TDateTime): string;"},
        {"TmyThaiDayFunction", C::String, "function ThaiDay(x:string): string;"},
        {"TmyISO2DateFunction", C::String, "function ISO2Date(d,f:string): string;"},
        {"TmyThaiMoneyFunction", C::String, "function ThaiMoney(m:double): string;"},
        {"TmyGetUserParameterFunction", C::String, "function GetUserParameter(i:integer): string;"},
        {"TmyGetSQLStringFunction", C::String, "function GetSQLStringData(sql:string): string;"},
        {"TmyGetCurrentUserFunction", C::String, "function GetCurrentUser: string;"},
        {"TmyGetSQLDateFunction", C::DateTime, "function GetSQLDateData(sql:string): TDateTime;"},
        {"TmyGetSQLIntegerFunction", C::Math, "function GetSQLIntegerData(sql:string): Integer;"},
        {"TmyGetSQLDoubleFunction", C::Math, "function GetSQLDoubleData(sql:string): Double;"},
        {"TmyGetSQLSubQueryDataFunction", C::String,
         "function GetSQLSubQueryData(sql:string): string;"},
        {"TmyGetPickupListFunction", C::String, "function GetPickupList(sql:string): string;"},
        {"TmyInputQueryFunction", C::String, "function InputQuery(title,label:string): string;"},
        {"TmyChangeReportSQLFunction", C::String, "function ChangeReportSQL(sql:string): string;"},
        {"TmyChangeDBPipeLine1SQLFunction", C::String,
         "function ChangeDBPipeLineLink1SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine2SQLFunction", C::String,
         "function ChangeDBPipeLineLink2SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine3SQLFunction", C::String,
         "function ChangeDBPipeLineLink3SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine4SQLFunction", C::String,
         "function ChangeDBPipeLineLink4SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine5SQLFunction", C::String,
         "function ChangeDBPipeLineLink5SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine6SQLFunction", C::String,
         "function ChangeDBPipeLineLink6SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine7SQLFunction", C::String,
         "function ChangeDBPipeLineLink7SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine8SQLFunction", C::String,
         "function ChangeDBPipeLineLink8SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine9SQLFunction", C::String,
         "function ChangeDBPipeLineLink9SQL(sql:string): string;"},
        {"TmyChangeDBPipeLine10SQLFunction", C::String,
         "function ChangeDBPipeLineLink10SQL(sql:string): string;"},
        {"TmyGetDateRangeDialogFunction", C::String,
         "function GetDateRangeDialog(date1,date2:TDateTime): boolean;"},
        {"TmyGetDateTimeRangeDialogFunction", C::String,
         "function GetDateTimeRangeDialog(date1,date2:TDateTime): boolean;"},
        {"TmyThaiMonthFunction", C::String, "function ThaiMonth(x:string): string;"},
        {"TmyThaiYearFunction", C::String, "function ThaiYear(x:string): string;"},
        {"TmyHospitalNameFunction", C::String, "function HospitalName: string;"},
        {"TmySearchOPDPatientFunction", C::String, "function SearchOPDPatient: string;"},
        {"TmySearchIPDPatientFunction", C::String, "function SearchIPDPatient: string;"},
        {"TmyGetPatientAddressFunction", C::String,
         "function GetPatientAddress(hn:string): string;"},
        {"TmyGetListFromQueryFunction", C::String,
         "function GetListFromQuery(sql:string): string;"},
        {"TmyHospitalDirectorFunction", C::String, "function HospitalDirector(x:string): string;"},
        {"TmyDrugDepCheifFunction", C::String, "function DrugDepCheif(x:string): string;"},
        {"TmyDrugStockCheifFunction", C::String, "function DrugStockCheif(x:string): string;"},
        {"TmyUUDecodeFunction", C::String, "function UUDecode(S:string): string;"},
        {"TmyGetThaiAgeFunction", C::String,
         "function GetThaiAge(BirthDay,VisitDay:TDateTime): string;"},
        {"TmyGetMultipleList", C::String, "function GetMultipleList(sql:string): string;"},
        {"TmyGetOnlineIDFunction", C::String, "function GetOnlineID: string;"},
    };
    // The global registry filled in SetUpTestSuite by both registration calls.
    const QVector<ReportFunction>& registered = functionRegistry().functions();
    // At least the forty must be present. Functions past them are not checked here.
    ASSERT_GE(registered.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // Failures report the 1-based position in the list.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(registered.at(i).className, QString::fromLatin1(expected.at(i).className));
        EXPECT_EQ(registered.at(i).category, expected.at(i).category);
        EXPECT_EQ(registered.at(i).signatureText, QString::fromLatin1(expected.at(i).signature));
    }

    // Functions registered before (the engine's own, another part's) do not disturb the
    // order: the forty come first, others keep their place after them; a second call
    // changes nothing.
    FunctionRegistry registry;
    // A body that returns no value, standing in for both pre-registered entries.
    const FunctionBody none = [](FunctionCall&) -> std::optional<QVariant> { return {}; };
    // A separate registry holds one unrelated function and one duplicate of a library name before
    // the library is registered twice. Afterwards the names equal ReportFunctionOrder() followed
    // by Extra, 41 in total. So the duplicate ThaiMoney is not doubled and takes its place among
    // the forty, Extra moves behind them, and the second registration adds nothing.
    registry.add("TExtra", C::String, "function Extra: string;", none);
    registry.add("TmyThaiMoneyFunction", C::String, "function ThaiMoney(m:double): string;", none);
    RegisterReportFunctions(registry);
    RegisterReportFunctions(registry);
    // Compared by script name (f.name), not by class name.
    QStringList names;
    for (const ReportFunction& f : registry.functions())
        names << f.name;
    EXPECT_EQ(names, ReportFunctionOrder() + QStringList{"Extra"});
    EXPECT_EQ(names.size(), 41);
}

TEST_F(ReportFunctionsTest, TextFunctions)
{
    // Script months count from 0, so new Date(2026, 2, 5) is 5 March. FormatThaiDate adds 543 to
    // the year, giving 2569, and 'ee' prints its last two digits, 69. ISO2Date keeps the year as
    // given (2024) and gives an empty text for an impossible date, for a non-ISO input and for
    // null. The 'd mmm eeee' case takes its expected text from FormatDateTimeEx, so the month
    // names are not written out in the test.
    expectCases({
        {"FormatThaiDate('dd/mm/yyyy', new Date(2026, 2, 5))", "05/03/2569"},
        {"FormatThaiDate('ee', new Date(2026, 2, 5))", "69"},
        {"FormatThaiDate('dd/mm/yyyy', null)", ""}, // an empty date column prints nothing
        {"ThaiDay('x') + ThaiMonth() + ThaiYear(5)", "วันเดือนปี"},
        {"ISO2Date('2024-06-10 08:30:00', 'dd-mm-yyyy')", "10-06-2024"},
        {"ISO2Date('2024-06-10', 'd mmm eeee')",
         FormatDateTimeEx("d mmm eeee", QDate(2024, 6, 10))},
        {"ISO2Date('2024-02-30', 'dd/mm/yyyy')", ""},
        {"ISO2Date('10/06/2024', 'dd/mm/yyyy')", ""},
        {"ISO2Date(null, 'dd/mm/yyyy')", ""},
        {"ThaiMoney(1.5)", "หนึ่งบาท ห้าสิบสตางค์"},
        {"ThaiMoney('21')", "ยี่สิบเอ็ดบาท"},
        {"ThaiMoney(0.75)", ""},
        {"UUDecode('begin 644 x')", "begin 644 x"},
    });
}

TEST_F(ReportFunctionsTest, GetThaiAge)
{
    // Each case gives birth date then visit date. The expected texts keep their exact spacing,
    // including the leading space of month-only ages. A same-day visit and the one-day span from
    // 31 January to 1 February both print the same newborn text, while 1 to 13 January prints 12
    // days.
    expectCases({
        // A month borrowed as the 31 days of January: 31 + 14 - 15.
        {"GetThaiAge(new Date(2024, 0, 15), new Date(2024, 1, 14))", "30 วัน"},
        {"GetThaiAge(new Date(2024, 0, 31), new Date(2024, 1, 1))", "แรกเกิด"},
        {"GetThaiAge(new Date(2024, 5, 10), new Date(2024, 5, 10))", "แรกเกิด"},
        {"GetThaiAge(new Date(2024, 0, 1), new Date(2024, 0, 13))", "12 วัน"},
        {"GetThaiAge(new Date(2022, 5, 10), new Date(2024, 5, 10))", "2 ปี"},
        {"GetThaiAge(new Date(2024, 2, 10), new Date(2024, 5, 10))", " 3 เดือน"},
        {"GetThaiAge(new Date(2023, 2, 10), new Date(2024, 5, 10))", "1 ปี 3 เดือน"},
        // The later date first, and times of day, change nothing.
        {"GetThaiAge(new Date(2024, 5, 10), new Date(2023, 2, 10))", "1 ปี 3 เดือน"},
        {"GetThaiAge(new Date(2024, 0, 15, 23, 0), new Date(2024, 1, 14, 1, 0))", "30 วัน"},
        // No month left to borrow from: a year goes and eleven months come.
        {"GetThaiAge(new Date(2023, 5, 15), new Date(2024, 5, 10))", " 11 เดือน"},
        {"GetThaiAge(null, new Date(2024, 5, 10))", ""},
    });
}

TEST_F(ReportFunctionsTest, SingleValueQueriesGiveEmptyOrZeroOnNoRowNullOrError)
{
    // The meal table has rows 1 to 3 and the ward table six rows in the test data. Any missing
    // row, null or failing query gives "" or 0 instead of an error. For integers, " 12" is trimmed
    // to 12, 2.5 rounds to 2 and 3.5 to 4, while text and 9999999999, which is past the 32-bit
    // range, give 0. A missing date is day 0, 30 December 1899, which prints with year 1899 + 543
    // = 2442.
    expectCases({
        {"GetSQLStringData('select hospitalname from opdconfig')", "โรงพยาบาลกอร์วาน"},
        {R"(GetSQLStringData('select name from meal where meal="2"'))", "กลางวัน"},
        {"GetSQLStringData('select 2.50')", "2.5"}, // a number as text
        {R"(GetSQLStringData('select name from meal where meal="9"'))", ""},
        {"GetSQLStringData('select null')", ""},
        {"GetSQLStringData('select nosuch from meal')", ""},

        {"typeof GetSQLIntegerData('select count(*) from ward')", "number"},
        {"GetSQLIntegerData('select count(*) from ward')", "6"},
        {R"(GetSQLIntegerData('select " 12"'))", "12"},
        {"GetSQLIntegerData('select 2.5')", "2"}, // halves to the even neighbour
        {"GetSQLIntegerData('select 3.5')", "4"},
        {R"(GetSQLIntegerData('select meal from meal where meal="9"'))", "0"},
        {"GetSQLIntegerData('select null')", "0"},
        {"GetSQLIntegerData('select nosuch from meal')", "0"},
        {R"(GetSQLIntegerData('select "abc"'))", "0"},
        {"GetSQLIntegerData('select 9999999999')", "0"},

        {"GetSQLDoubleData('select 1.25') * 2", "2.5"},
        {R"(GetSQLDoubleData('select "0.5"') * 2)", "1"},
        {"GetSQLDoubleData('select null')", "0"},
        {"GetSQLDoubleData('select nosuch from meal')", "0"},

        {R"(FormatThaiDate('dd/mm/yyyy hh:nn:ss', GetSQLDateData('select cast("2024-06-10 08:30:15" as datetime)')))",
         "10/06/2567 08:30:15"},
        {R"(FormatThaiDate('dd/mm/yyyy', GetSQLDateData('select cast("2024-06-10" as date)')))",
         "10/06/2567"},
        // Nothing found is the date-time 0: 30 December 1899.
        {"FormatThaiDate('dd/mm/yyyy', GetSQLDateData('select nosuch from meal'))", "30/12/2442"},
        {"FormatThaiDate('dd/mm/yyyy', GetSQLDateData('select null'))", "30/12/2442"},
        {R"(FormatThaiDate('dd/mm/yyyy', GetSQLDateData('select "no date"')))", "30/12/2442"},

        {"HospitalName()", "โรงพยาบาลกอร์วาน"},
    });
    // The failing queries above must also not have shown a message to the user.
    EXPECT_TRUE(testsupport::shownMessages().isEmpty()) << "failing queries show nothing";

    // HospitalName swallows its error too.
    exec("rename table opdconfig to opdconfig_away");
    // Evaluated while the table is renamed away. The table is renamed back before any check, so
    // later tests find it whatever the result.
    const QString name = eval("HospitalName()");
    exec("rename table opdconfig_away to opdconfig");
    EXPECT_EQ(name, QString());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(ReportFunctionsTest, ListQueriesAndAddressesLetErrorsReachTheEngine)
{
    // GetSQLSubQueryData gives the values single-quoted and comma-separated. GetListFromQuery ends
    // every row with CRLF, the last one too. No rows, or an unknown HN, gives an empty text.
    expectCases({
        {"GetSQLSubQueryData('select meal from meal order by meal')", "'1','2','3'"},
        {"GetListFromQuery('select meal from meal order by meal')", "1\r\n2\r\n3\r\n"},
        {R"(GetListFromQuery('select meal from meal where meal="9"'))", ""},
        {"GetPatientAddress('6200300')", "45/2 หมู่ 3 ต.ศรีภูมิ  อ.เมืองเชียงใหม่ จ.เชียงใหม่"},
        {"GetPatientAddress('9999999')", ""},
    });
    // These three functions let a query error through to the engine. The message starts with the
    // engine's name and the label from eval, names the function as the text before "(" followed by
    // ": ", and carries the database's text about the unknown column.
    for (const char* expression :
         {"GetSQLSubQueryData('select nosuch from meal')", "GetListFromQuery('select nosuch')",
          "ChangeReportSQL('select nosuch from meal')"}) {
        const QString error = errorOf(QString::fromLatin1(expression));
        EXPECT_TRUE(error.startsWith("Script error in layout \"functions-test\", case"))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(expression).section(u'(', 0, 0) + ": "))
            << error.toStdString();
        EXPECT_TRUE(error.contains("nosuch")) << error.toStdString();
    }
}

TEST_F(ReportFunctionsTest, ChangeReportSQLFillsTheProgramsReportCDS)
{
    // ReportCDS is shared by the whole program, so it is emptied first to keep rows from earlier
    // tests out of the count.
    ReportCDS().clear();
    // The function returns an empty text. Its effect is the filled data set: three meals, with row
    // index 2 being the third by meal order, and no pending changes.
    EXPECT_EQ(eval("ChangeReportSQL('select meal, name from meal order by meal')"), QString());
    ASSERT_EQ(ReportCDS().rowCount(), 3);
    EXPECT_EQ(ReportCDS().text(2, "name"), "เย็น");
    EXPECT_FALSE(ReportCDS().hasChanges());
    // A command fills nothing: the data set stays closed (emptied first).
    EXPECT_EQ(eval(R"(ChangeReportSQL('update meal set name=name where meal="9"'))"), QString());
    EXPECT_EQ(ReportCDS().columnCount(), 0);
}

TEST_F(ReportFunctionsTest, SessionAndPlaceholderFunctions)
{
    // These give no real data here. A body that stores no result lets the engine return the
    // default of the declared type, so HospitalDirector is still a string, as typeof shows.
    expectCases({
        {"GetCurrentUser()", "kitchen"},
        {"GetOnlineID()", ""},
        {"SearchIPDPatient()", ""},
        // Store no result: the engine's default for the result type.
        {"typeof HospitalDirector('x') + '[' + HospitalDirector('x') + ']'", "string[]"},
        {"DrugDepCheif('x') + DrugStockCheif('x')", ""},
    });
}

TEST_F(ReportFunctionsTest, GetUserParameterReadsTheLinesOfTheParameterFile)
{
    // The temp directory of this test is still empty, so there is no file to read.
    EXPECT_EQ(eval("GetUserParameter(0)"), QString()) << "no file: empty";

    // Ten lines, so indexes 0 to 9 are valid. The index may be given as text, as in '1'.
    writeParamFile({"5", "เช้า", "", "", "", "", "", "", "", ""});
    expectCases({
        {"GetUserParameter(0)", "5"},
        {"GetUserParameter(1)", "เช้า"}, // code page 874
        {"GetUserParameter('1')", "เช้า"},
        {"'[' + GetUserParameter(9) + ']'", "[]"},
    });
    // One past the last line, and any negative index, raise the engine error with the function
    // name.
    for (const char* expression : {"GetUserParameter(10)", "GetUserParameter(-1)"}) {
        const QString error = errorOf(QString::fromLatin1(expression));
        EXPECT_TRUE(error.contains("GetUserParameter: List index out of bounds"))
            << error.toStdString();
    }
}

TEST_F(ReportFunctionsTest, PickAndInputDialogs)
{
    // Responders answer dialogs in the order they were pushed. The first picks the second of three
    // meals, the second cancels, which gives "". The combo box is found by its name dxPickEdit1.
    PushModalResponder([](QDialog* d) {
        auto* combo = child<QComboBox>(d, "dxPickEdit1");
        EXPECT_EQ(combo->count(), 3);
        combo->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    PushModalResponder([](QDialog*) { return int(QDialog::Rejected); });
    expectCases({
        {"GetPickupList('select name from meal order by meal')", "กลางวัน"},
        {"'[' + GetPickupList('select name from meal order by meal') + ']'", "[]"},
    });

    // The dialog takes its title and label from the two arguments and opens with an empty text.
    // Text typed before a cancel is not returned; the result is "".
    PushModalResponder([](QDialog* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        EXPECT_NE(input, nullptr);
        if (!input)
            return int(QDialog::Rejected);
        EXPECT_EQ(input->windowTitle(), "หอผู้ป่วย");
        EXPECT_EQ(input->labelText(), "รหัสหอ");
        EXPECT_EQ(input->textValue(), QString());
        input->setTextValue("01");
        return int(QDialog::Accepted);
    });
    PushModalResponder([](QDialog* d) {
        qobject_cast<QInputDialog*>(d)->setTextValue("typed but cancelled");
        return int(QDialog::Rejected);
    });
    expectCases({
        {"InputQuery('หอผู้ป่วย', 'รหัสหอ')", "01"},
        {"'[' + InputQuery('a', 'b') + ']'", "[]"},
    });
}

TEST_F(ReportFunctionsTest, DateRangeDialogsWriteIntoTheirObjectArgument)
{
    // Today is fixed at 10 June 2024: the first date opens 30 days earlier.
    PushModalResponder([](QDialog* d) {
        auto* first = child<QDateEdit>(d, "dxDateEdit1");
        auto* second = child<QDateEdit>(d, "dxDateEdit2");
        EXPECT_EQ(first->date(), QDate(2024, 5, 11));
        EXPECT_EQ(second->date(), QDate(2024, 6, 10));
        first->setDate(QDate(2024, 6, 1));
        second->setDate(QDate(2024, 6, 5));
        return int(QDialog::Accepted);
    });
    // Two Date arguments receive the dates themselves.
    PushModalResponder([](QDialog* d) {
        child<QDateEdit>(d, "dxDateEdit1")->setDate(QDate(2024, 1, 2));
        return int(QDialog::Accepted);
    });
    // Cancel returns false and writes nothing: date1 keeps 'kept' and date2 stays undefined.
    PushModalResponder([](QDialog*) { return int(QDialog::Rejected); });
    expectCases({
        {"(function() { var r = {}; var ok = GetDateRangeDialog(r);"
         " return ok + ' ' + FormatThaiDate('dd/mm/yyyy hh:nn', r.date1) + ' '"
         " + FormatThaiDate('dd/mm/yyyy hh:nn', r.date2); })()",
         "true 01/06/2567 00:00 05/06/2567 00:00"},
        {"(function() { var a = new Date(2000, 0, 1), b = new Date(2000, 0, 1);"
         " var ok = GetDateRangeDialog(a, b);"
         " return ok + ' ' + FormatThaiDate('dd/mm/yyyy', a) + ' ' + FormatThaiDate('dd/mm/yyyy', "
         "b); })()",
         "true 02/01/2567 10/06/2567"},
        {"(function() { var r = { date1: 'kept' }; var ok = GetDateRangeDialog(r);"
         " return ok + ' ' + r.date1 + ' ' + r.date2; })()",
         "false kept undefined"},
    });

    // The date-time dialog uses the cx names and opens with time 00:00. Only date1 and the two
    // times are set, so date2 keeps 10 June and prints with 18:45:00.
    PushModalResponder([](QDialog* d) {
        auto* date1 = child<QDateEdit>(d, "cxDateEdit1");
        auto* date2 = child<QDateEdit>(d, "cxDateEdit2");
        EXPECT_EQ(date1->date(), QDate(2024, 5, 11));
        EXPECT_EQ(date2->date(), QDate(2024, 6, 10));
        EXPECT_EQ(child<QTimeEdit>(d, "cxTimeEdit1")->time(), QTime(0, 0));
        date1->setDate(QDate(2024, 6, 1));
        child<QTimeEdit>(d, "cxTimeEdit1")->setTime(QTime(7, 30));
        child<QTimeEdit>(d, "cxTimeEdit2")->setTime(QTime(18, 45));
        return int(QDialog::Accepted);
    });
    PushModalResponder([](QDialog*) { return int(QDialog::Rejected); });
    expectCases({
        {"(function() { var r = {}; var ok = GetDateTimeRangeDialog(r);"
         " return ok + ' ' + FormatThaiDate('dd/mm/yyyy hh:nn:ss', r.date1) + ' '"
         " + FormatThaiDate('dd/mm/yyyy hh:nn:ss', r.date2); })()",
         "true 01/06/2567 07:30:00 10/06/2567 18:45:00"},
        // Cancel stores no result: the boolean's default, and the object is untouched.
        {"(function() { var r = {}; var ok = GetDateTimeRangeDialog(r);"
         " return typeof ok + ' ' + ok + ' ' + Object.keys(r).length; })()",
         "boolean false 0"},
    });
}

TEST_F(ReportFunctionsTest, GetMultipleListQuotesTheCheckedItems)
{
    // Pushes a responder that runs the given check or ticks on the list named ListBox and then
    // rejects. The result comes from the ticked items even though the dialog ends rejected.
    const auto answer = [](std::function<void(QListWidget*)> tick) {
        PushModalResponder([tick](QDialog* d) {
            auto* list = child<QListWidget>(d, "ListBox");
            tick(list);
            return int(QDialog::Rejected); // its OK button only closes the window
        });
    };
    // Nothing ticked gives "". Ticking items 0 and 2 gives those two names, double-quoted and
    // comma-separated.
    answer([](QListWidget* list) { EXPECT_EQ(list->count(), 3); });
    answer([](QListWidget* list) {
        EXPECT_EQ(list->item(0)->text(), "เช้า");
        list->item(0)->setCheckState(Qt::Checked);
        list->item(2)->setCheckState(Qt::Checked);
    });
    // Quotes inside an entry are not doubled.
    answer([](QListWidget* list) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
    });
    expectCases({
        {"'[' + GetMultipleList('select name from meal order by meal') + ']'", "[]"},
        {"GetMultipleList('select name from meal order by meal')", R"("เช้า","เย็น")"},
        {R"(GetMultipleList('select "a^^b" union all select "c"'))", R"("a"b","c")"},
    });
    // A failing query is passed to the engine with the function name in front.
    EXPECT_TRUE(errorOf("GetMultipleList('select nosuch')").contains("GetMultipleList: "));
}

TEST_F(ReportFunctionsTest, SearchOPDPatientGivesThePickedHN)
{
    PushModalResponder([](QDialog* d) {
        auto* form = qobject_cast<TPatientSearchForm*>(d);
        EXPECT_NE(form, nullptr);
        if (!form)
            return int(QDialog::Rejected);
        // The form's timer is stopped before the responder types.
        form->CloseTimer->stop();
        // Typing 123 makes the current code the zero-padded seven-digit 0000123, which is what the
        // function returns on accept. Cancel gives "".
        form->SimpleSearChEdit->setText("123");
        EXPECT_EQ(form->currentCode(), "0000123");
        return int(QDialog::Accepted);
    });
    PushModalResponder([](QDialog*) { return int(QDialog::Rejected); });
    expectCases({
        {"SearchOPDPatient()", "0000123"},
        {"'[' + SearchOPDPatient() + ']'", "[]"},
    });
}

TEST_F(ReportFunctionsTest, LayoutScriptFillsLinkPipelinesThatItsBandsPrint)
{
    // Outside a print there are no link pipelines.
    const QString outside = errorOf("ChangeDBPipeLineLink1SQL('select 1')");
    EXPECT_TRUE(outside.contains("ChangeDBPipeLineLink1SQL: there is no report print in progress "
                                 "with the pipeline \"DBPipeLineLink1\""))
        << outside.toStdString();

    // Before the data opens, the script fills link 1 with the three meals and link 10 with one
    // ward. The detail band prints once, for the one main row, and each summary band prints the
    // rows of its own link pipeline.
    const ReportLayout layout = ReportLayout::fromJson(R"json({
      "page": {"size": "A4", "margins": 10},
      "script": [
        "function beforeOpenData() {",
        "  ChangeDBPipeLineLink1SQL('select meal, name from meal order by meal');",
        "  ChangeDBPipeLineLink10SQL('select name from ward where ward=\"01\"');",
        "}"],
      "bands": [
        {"type": "detail", "height": 6, "items": [
          {"type": "field", "name": "main", "field": "x", "width": 50, "height": 6},
          {"type": "expression", "name": "count", "left": 60, "width": 50, "height": 6,
           "expression": "RecordCount('DBPipeLineLink1') + '/' + RecordCount('DBPipeLineLink10')"}]},
        {"type": "summary", "height": 6, "pipeline": "DBPipeLineLink1", "items": [
          {"type": "field", "name": "meal", "pipeline": "DBPipeLineLink1", "field": "name", "width": 50, "height": 6}]},
        {"type": "summary", "height": 6, "pipeline": "DBPipeLineLink10", "items": [
          {"type": "field", "name": "ward", "pipeline": "DBPipeLineLink10", "field": "name", "width": 80, "height": 6}]}
      ]})json",
                                                       "link-layout");
    MemoryTable main = oneRow("x", "รายการหลัก");
    // Ten empty tables for DBPipeLineLink1 to DBPipeLineLink10, numbered from 1 while the array
    // counts from 0. The pipeline set only points at these locals, so they must stay alive through
    // BuildReport.
    std::array<MemoryTable, 10> links;
    PipelineSet pipelines;
    pipelines.set("DBPipeline", &main);
    for (int n = 1; n <= 10; ++n)
        pipelines.set(QStringLiteral("DBPipeLineLink%1").arg(n), &links[n - 1]);

    const PageModel model = BuildReport(layout, pipelines);
    EXPECT_EQ(texts(model, "main"), QStringList{"รายการหลัก"});
    // 3/1 is the row count of link 1 and then of link 10 at the time the detail band printed.
    EXPECT_EQ(texts(model, "count"), QStringList{"3/1"});
    EXPECT_EQ(texts(model, "meal"), (QStringList{"เช้า", "กลางวัน", "เย็น"}));
    EXPECT_EQ(texts(model, "ward"), QStringList{"หอผู้ป่วยอายุรกรรมชาย"});
    // The statements filled the very tables passed in. Link 2, which the script never touched,
    // stays empty.
    EXPECT_EQ(links[0].rowCount(), 3);
    EXPECT_TRUE(links[1].isEmpty());
}

// A stored template printed by name: the values of the print, the current user, the
// hospital, Thai dates, money and ages, and a link pipeline, from layout to page.
TEST_F(ReportFunctionsTest, StoredTemplateUsesTheLibraryEndToEnd)
{
    // "printed" is evaluated once, when the script is loaded. beforeOpenData picks a meal by the
    // print's first value ("2", which selects the midday meal). The title shows values 0, 1 and 9
    // of the print.
    const QByteArray layout = R"json({
      "page": {"size": "A4", "margins": 10},
      "script": [
        "var printed = GetSQLDateData('select cast(\"2024-06-10\" as date)');",
        "function beforeOpenData() {",
        "  ChangeDBPipeLineLink1SQL('select name from meal where meal=\"' + GetUserParameter(0) + '\"');",
        "}"],
      "bands": [
        {"type": "title", "height": 30, "items": [
          {"type": "expression", "name": "hospital", "width": 150, "height": 6, "expression": "HospitalName()"},
          {"type": "expression", "name": "user", "top": 6, "width": 150, "height": 6,
           "expression": "'ผู้พิมพ์ ' + GetCurrentUser()"},
          {"type": "expression", "name": "params", "top": 12, "width": 150, "height": 6,
           "expression": "GetUserParameter(0) + '|' + GetUserParameter(1) + '|' + GetUserParameter(9) + '|'"},
          {"type": "expression", "name": "date", "top": 18, "width": 150, "height": 6,
           "expression": "FormatThaiDate('d mmmm yyyy', printed)"}]},
        {"type": "detail", "height": 6, "items": [
          {"type": "expression", "name": "row", "width": 190, "height": 6,
           "expression": "DBPipeline.name + ' ' + ThaiMoney(DBPipeline.amount) + ' ' + GetThaiAge(DBPipeline.born, printed)"}]},
        {"type": "summary", "height": 6, "pipeline": "DBPipeLineLink1", "items": [
          {"type": "field", "name": "meal", "pipeline": "DBPipeLineLink1", "field": "name", "width": 50, "height": 6}]}
      ]})json";
    // Emptied so that FUNCTIONS-DEMO is the only template with that name.
    exec("delete from reporttemplate");
    QSqlQuery q(TDSDM::instance()->DSDBConnection());
    q.prepare("insert into reporttemplate (name, template, sqltext) values (?, ?, ?)");
    q.addBindValue("FUNCTIONS-DEMO");
    q.addBindValue(layout);
    // The main pipeline: two wards, each with the amount 1250.50 and a birth date of 10 March
    // 2023. Against 10 June 2024 that is 1 year 3 months.
    q.addBindValue("select name, 1250.50 as amount, cast(\"2023-03-10\" as date) as born\r\n"
                   "from ward where ward in (\"01\", \"02\") order by ward");
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    QList<PageModel> printed;
    // The page model goes to this lambda instead of the printer. The previous output is given back
    // afterwards, so later prints use it again.
    const PrintOutput previous =
        SetPrintOutput([&printed](const PageModel& pages) { printed.append(pages); });
    PrintReportWithParam("FUNCTIONS-DEMO", "2", "ทดสอบ");
    SetPrintOutput(previous);

    // One print makes one page model.
    ASSERT_EQ(printed.size(), 1);
    const PageModel& model = printed.first();
    EXPECT_EQ(texts(model, "hospital"), QStringList{"โรงพยาบาลกอร์วาน"});
    EXPECT_EQ(texts(model, "user"), QStringList{"ผู้พิมพ์ kitchen"});
    // GetUserParameter reads the values given to the print: index 0 is "2", index 1 is the second
    // value, and index 9 is empty.
    EXPECT_EQ(texts(model, "params"), QStringList{"2|ทดสอบ||"});
    EXPECT_EQ(texts(model, "date"),
              QStringList{FormatDateTimeEx("d mmmm ", QDate(2024, 6, 10)) + "2567"});
    EXPECT_EQ(texts(model, "row"),
              (QStringList{"หอผู้ป่วยอายุรกรรมชาย หนึ่งพันสองร้อยห้าสิบบาท ห้าสิบสตางค์ 1 ปี 3 เดือน",
                           "หอผู้ป่วยอายุรกรรมหญิง หนึ่งพันสองร้อยห้าสิบบาท ห้าสิบสตางค์ 1 ปี 3 เดือน"}));
    EXPECT_EQ(texts(model, "meal"), QStringList{"กลางวัน"});
    // No print is left marked as running once it has finished.
    EXPECT_EQ(TRBuilderDM::running(), nullptr);

    // An error of a function ends the print with the engine's error, naming the function.
    exec("update reporttemplate set template=replace(template, 'GetUserParameter(9)', "
         "'GetUserParameter(10)')");
    QString error;
    try {
        PrintReportWithParam("FUNCTIONS-DEMO", "2");
    } catch (const ReportError& e) {
        error = e.message();
    }
    // The error names the template as the layout and keeps the function's own message, including
    // the index 10.
    EXPECT_TRUE(error.contains("Script error in layout \"FUNCTIONS-DEMO\"")) << error.toStdString();
    EXPECT_TRUE(error.contains("GetUserParameter: List index out of bounds (10)"))
        << error.toStdString();
    // Even a print that ended with an error leaves no print marked as running.
    EXPECT_EQ(TRBuilderDM::running(), nullptr);
}
