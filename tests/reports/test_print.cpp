// Printing a report template with parameters: the splice and statement-line rules, the
// working files, the per-computer variant, errors, and the modal preview.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "reports/ReportPrint.h"
#include "reports/ReportPrintForm.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "ui/ModalSeam.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace
{

// Runs f and turns a ReportError or a DbError into its message prefixed with the kind, so tests
// compare failures as plain strings. Any other exception leaves the test uncaught. A normal return
// gives "<no error>", which tests use to assert that nothing was thrown.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ReportError& e) {
        return QStringLiteral("ReportError: ") + e.message();
    } catch (const DbError& e) {
        return QStringLiteral("DbError: ") + e.message();
    }
    return QStringLiteral("<no error>");
}

// An unreadable or missing file yields an empty array, so a comparison with expected content fails
// instead of the helper throwing.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One detail line per row: the columns joined with "|".
const char* kListLayout = R"json({
  "page": {"size": "A4", "margins": 10},
  "bands": [{"type": "detail", "height": 6, "items": [
    {"type": "expression", "name": "row", "width": 180, "height": 6,
     "expression": "Object.keys(DBPipeline).map(function(k) { return DBPipeline[k] === null ? 'NULL' : DBPipeline[k]; }).join('|')"}]}]})json";

} // namespace

TEST(SpliceReportParams, ReplacesDeclaredSpansLastDeclarationFirst)
{
    struct Case {
        const char* what;
        QString sql;
        QStringList params;
        QStringList values;
        QString expected;
    };
    // Each declaration is name:offset-length:default with a 0-based offset. In the second case,
    // "a:9-1:A" covers the A at index 9 of `where a="A"`, and the fourth value has no declaration,
    // so it is dropped.
    const QList<Case> cases = {
        {"no declarations: the text is unchanged",
         "select 1 from t where a=\"X\"",
         {},
         {"v1", "v2"},
         "select 1 from t where a=\"X\""},
        {"three declarations, four values: the fourth is not spliced",
         "where a=\"A\" and b=\"BB\" and c=\"C\"",
         {"a:9-1:A", "b:19-2:B", "c:30-1:C"},
         {"1", "22", "3", "4"},
         "where a=\"1\" and b=\"22\" and c=\"3\""},
        {"line breaks count as two characters",
         "select\r\n\"X\"\r\n\"Y\"",
         {"x:9-1:", "y:14-1:"},
         {"1", "2"},
         "select\r\n\"1\"\r\n\"2\""},
        // Declared in descending order: the last declaration (offset 0) goes first and
        // lengthens the text, so the first one's offset 4 then meets "d", not "e".
        {"descending spans", "abcdef", {"x:4-1:", "y:0-1:"}, {"XX", "YY"}, "YYbcXXef"},
        // "4567" becomes "B" first; then offset 2, length 4 takes "23B8".
        {"overlapping spans work on the text the later one left",
         "0123456789",
         {"x:2-4:", "y:4-4:"},
         {"A", "B"},
         "01A9"},
        {"a span past the end appends", "abc", {"x:10-5:"}, {"Z"}, "abcZ"},
        {"a declaration without a value takes the empty text", "a=X", {"x:2-1:"}, {}, "a="},
    };
    // The case label is streamed into the failure message so a failing row can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(SpliceReportParams(c.sql, c.params, c.values), c.expected) << c.what;

    // A position that is not two integers joined by "-" ends the print.
    EXPECT_EQ(errorOf([] { SpliceReportParams("abc", {"x:abc:1"}, {"1"}); }),
              "ReportError: 'abc' is not a valid integer value");
    // An entry of two empty fields has no position text at all, and the error then names the
    // position as a single space.
    EXPECT_EQ(errorOf([] { SpliceReportParams("abc", {"::"}, {"1"}); }), // empty entry
              "ReportError: ' ' is not a valid integer value");
}

// The trimmed lines below ending in ";" become statements with double quotes turned into single
// quotes and "^^" into "'". Each one's line stays in the remaining text as three spaces. The other
// lines keep their double quotes, even with a ";" inside, and a CR LF is added after the last
// line.
TEST(SplitStatementLines, RunsLinesEndingInSemicolonAndLeavesThreeBlanks)
{
    const SplitSqlText s =
        SplitStatementLines("  update ward set name=\"a^^b\" where ward=\"01\";  \r\n"
                            "select * from ward\r\n"
                            "\tdelete from meal where meal='9' ;\t\r\n"
                            "where ward <> \"x;y\"\r\n"
                            "order by ward");
    EXPECT_EQ(s.statements, (QStringList{"update ward set name='a'b' where ward='01';",
                                         "delete from meal where meal='9' ;"}));
    EXPECT_EQ(s.remaining,
              "   \r\nselect * from ward\r\n   \r\nwhere ward <> \"x;y\"\r\norder by ward\r\n");

    // With no statement line, the text comes back untouched, and a text already ending in CR LF
    // gets no extra one.
    const SplitSqlText none = SplitStatementLines("select 1\r\n\r\n");
    EXPECT_TRUE(none.statements.isEmpty());
    EXPECT_EQ(none.remaining, "select 1\r\n\r\n");
}

class PrintTest : public ::testing::Test
{
protected:
    // The database is rebuilt and connected once for the whole suite, not for each test.
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // TMPDIR points at this test's own folder, and the tests below look for the print's
        // temporary files in it through GetTempDir.
        qputenv("TMPDIR", QDir::toNativeSeparators(m_temp.path()).toLocal8Bit());
        // Templates are cleared so each test sees only the rows it adds itself.
        exec("delete from reporttemplate");
        testsupport::clearShownMessages();
        // Each finished print hands its pages to this callback instead of showing a preview.
        // m_pages therefore gains one entry per print, in the order prints finish.
        SetPrintOutput([this](const PageModel& pages) { m_pages.append(pages); });
    }
    void TearDown() override
    {
        // The output is reset here because the callback captures this fixture, which is gone after
        // the test.
        SetPrintOutput({});
        // Responders a test queued but never used are dropped so they cannot answer a later test's
        // dialog.
        ClearModalResponders();
        qunsetenv("TMPDIR");
    }

    // Values are bound by position in list order. An ASSERT inside a void helper only returns from
    // the helper, so the calling test records the failure and goes on.
    static void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(TDSDM::instance()->DSDBConnection());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // script_dfm is always stored as NULL, and a default sqlparam is a null QVariant, which also
    // stores NULL.
    static void addTemplate(const QString& name, const QByteArray& layout, const QString& sql,
                            const QVariant& sqlparam = QVariant(), const QString& script = {})
    {
        exec("insert into reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) "
             "values (?, ?, ?, ?, ?, NULL)",
             {name, layout, sql, sqlparam, script});
    }

    // The name is appended with no separator, so this relies on GetTempDir ending in one.
    QString temp(const QString& file) const { return GetTempDir() + file; }

    // Collects the text of every item named "row", page by page, from the print with index `print`
    // in m_pages.
    QStringList printedRows(int print = 0) const
    {
        QStringList rows;
        for (const Page& page : m_pages.at(print).pages)
            for (const Primitive* p : page.itemsNamed("row"))
                rows << p->text;
        return rows;
    }

    QTemporaryDir m_temp;
    // One PageModel per finished print, filled by the output callback set in SetUp.
    QList<PageModel> m_pages;
};

TEST_F(PrintTest, UnknownReportShowsTheMessageAndOnlyDeletesThePictures)
{
    // Three empty files are created. The checks below expect JPG_1 and JPG_10 to be deleted and
    // JPG_11 to stay.
    for (const char* f : {"JPG_1.jpg", "JPG_10.jpg", "JPG_11.jpg"}) {
        QFile file(temp(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // An unknown name is not an exception: it is reported through a shown message and the print
    // ends.
    EXPECT_EQ(errorOf([] { PrintReportWithParam("NO-SUCH-REPORT", "1"); }), "<no error>");
    EXPECT_EQ(
        testsupport::shownMessages(),
        QStringList{"Report NO-SUCH-REPORT Not found !!!!\nPlease contact system administrator"});
    EXPECT_FALSE(QFile::exists(temp("JPG_1.jpg")));
    EXPECT_FALSE(QFile::exists(temp("JPG_10.jpg")));
    EXPECT_TRUE(QFile::exists(temp("JPG_11.jpg")));
    EXPECT_FALSE(QFile::exists(temp("KSK-param.txt")));
    EXPECT_FALSE(QFile::exists(temp("KSK-Report.RTM")));
    EXPECT_TRUE(m_pages.isEmpty());
}

TEST_F(PrintTest, PrintWritesWorkingFilesRunsStatementLinesThenTheQuery)
{
    // Declarations: P1 replaces "XX" (the ward code), P2 replaces "%" (a LIKE pattern).
    const QString sql = "update ward set bedcount=bedcount+1 where ward=\"01\";\r\n"
                        "select ward, name from ward\r\n"
                        "where ward <> \"XX\" and name like \"%\"\r\n"
                        "order by ward";
    const int p1 = int(sql.indexOf("XX"));
    // The +1 moves the span past the opening quote onto the "%" itself, with length 1.
    const int p2 = int(sql.indexOf("\"%\"")) + 1;
    // Stored declarations use "^" between fields, while ReportParamList later reports them with
    // ":". For example, "Ward^p1-2^01" becomes "Ward:p1-2:01".
    const QString sqlparam = QString("Ward^%1-2^01:Name^%2-1^%").arg(p1).arg(p2);
    addTemplate("LIST", kListLayout, sql, sqlparam, "unit x; // ไม่ใช้");
    const int bedsBefore = GetSQLVariantData("select bedcount from ward where ward=\"01\"").toInt();

    // The first value replaces "XX" and the second replaces "%". With ward <> "02" and name like
    // "%กรรม%", four wards remain. The tenth value, "ten", only appears in the parameter file.
    PrintReportWithParam("LIST", "02", "%กรรม%", "", "สี่", "", "", "", "", "", "ten");

    ASSERT_EQ(m_pages.size(), 1);
    EXPECT_EQ(printedRows(), (QStringList{"01|หอผู้ป่วยอายุรกรรมชาย", "03|หอผู้ป่วยศัลยกรรม",
                                          "04|หอผู้ป่วยกุมารเวชกรรม", "05|หอผู้ป่วยสูติ-นรีเวชกรรม"}));
    // The statement line ahead of the query ran exactly once during the print.
    EXPECT_EQ(GetSQLVariantData("select bedcount from ward where ward=\"01\"").toInt(),
              bedsBefore + 1);

    EXPECT_EQ(ReportTempCDS().rowCount(), 4);
    EXPECT_EQ(ReportParamList(),
              (QStringList{QString("Ward:%1-2:01").arg(p1), QString("Name:%1-1:%").arg(p2)}));
    // No report module is left running once the print returns.
    EXPECT_EQ(TRBuilderDM::running(), nullptr);
    // The print's working folder went with it: nothing is left in the temporary folder.
    EXPECT_EQ(QDir(GetTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());

    // The working files, as a print has them while it builds, in a folder of its own.
    const QStringList values{"02", "%กรรม%", "", "สี่", "", "", "", "", "", "ten"};
    QString folder;
    {
        // The working files exist only while this object lives; its destruction removes the
        // folder, as the check after the block shows.
        PreparedReport prepared("LIST", values);
        prepared.build(values);
        folder = prepared.workFolder();
        EXPECT_TRUE(folder.startsWith(GetTempDir() + "print-")) << folder.toStdString();
        const auto file = [&](const QString& name) { return folder + name; };
        // "KSK-param.txt": ten lines, CR LF, code page 874.
        EXPECT_EQ(readBytes(file("KSK-param.txt")),
                  IniFile::toCodePage874("02\r\n%กรรม%\r\n\r\nสี่\r\n\r\n\r\n\r\n\r\n\r\nten\r\n"));
        // The working files and their twins hold the row's columns unchanged.
        for (const QString prefix : {"", "o"}) {
            EXPECT_EQ(readBytes(file(prefix + "KSK-Report.RTM")), QByteArray(kListLayout));
            EXPECT_EQ(ReadWorkingTextFile(file(prefix + "KSK-Report.SQL")), sql);
            EXPECT_EQ(readBytes(file(prefix + "KSK-Report.SQL")), IniFile::toCodePage874(sql));
            EXPECT_EQ(ReadWorkingTextFile(file(prefix + "KSK-Script.pas")), "unit x; // ไม่ใช้");
            EXPECT_TRUE(QFile::exists(file(prefix + "KSK-Script.dfm")));
            // The NULL script_dfm column still produces a file, with zero bytes.
            EXPECT_EQ(QFileInfo(file(prefix + "KSK-Script.dfm")).size(), 0); // NULL column
        }
        // "report.cds" holds the report data, as does the program's tempcds.
        MemoryTable cds;
        // The data file in the working folder is read back and must hold the same four rows the
        // query returned.
        ASSERT_TRUE(cds.loadFromFile(file("report.cds")));
        ASSERT_EQ(cds.rowCount(), 4);
        EXPECT_EQ(cds.text(3, "name"), "หอผู้ป่วยสูติ-นรีเวชกรรม");
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PrintTest, APrintInsideAnotherPrintLeavesTheOuterItsOwnValues)
{
    // A print can start while another one builds (a timer or click handled inside a
    // dialog's or a query's event loop). Each reads its own values, and the outer one
    // reads its own again once the inner one is done.
    functionRegistry().add("TmyNestedPrintFunction", FunctionCategory::String,
                           "function NestedPrint(name,value:string): string;",
                           [](FunctionCall& call) -> std::optional<QVariant> {
                               // The script function starts a full print of the named report with
                               // one value while the outer print is still building.
                               PrintReportWithParam(call.args.at(0).toString(),
                                                    call.args.at(1).toString());
                               return QString();
                           });
    const QByteArray layout = R"json({
      "script": "var before = GetUserParameter(0); NestedPrint('INNER', 'inner'); var after = GetUserParameter(0);",
      "bands": [{"type": "detail", "height": 6, "items": [
        {"type": "expression", "name": "row", "width": 180, "height": 6,
         "expression": "before + '|' + after + '|' + GetUserParameter(0)"}]}]})json";
    addTemplate("OUTER", layout, "select 1 as v");
    // In `select "{{P1}}" as v` the placeholder starts at index 8 and is 6 characters long, so
    // "v^8-6^" replaces it with the first value.
    addTemplate("INNER", kListLayout, "select \"{{P1}}\" as v", "v^8-6^");
    PrintReportWithParam("OUTER", "outer");
    // The inner print finishes first, so its pages are entry 0 and the outer print's pages are
    // entry 1.
    ASSERT_EQ(m_pages.size(), 2);
    EXPECT_EQ(printedRows(0), QStringList{"inner"});
    // Before the nested call, after it, and at render time, the outer print reads its own first
    // value.
    EXPECT_EQ(printedRows(1), QStringList{"outer|outer|outer"});
    EXPECT_EQ(QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(PrintTest, ComputerVariantReplacesThePlainRowOnlyOnItsComputer)
{
    addTemplate("STICK", kListLayout, "select \"plain\" as v");
    // A row named "<name>--<computer>" replaces the plain row when its computer name matches this
    // computer's.
    addTemplate("STICK--" + GetLocalComputerName(), kListLayout, "select \"here\" as v");
    addTemplate("STICK--ANOTHER-PC", kListLayout, "select \"there\" as v");
    addTemplate("OTHER", kListLayout, "select \"plain\" as v");
    addTemplate("OTHER--ANOTHER-PC", kListLayout, "select \"there\" as v");
    PrintReportWithParam("STICK");
    // OTHER has only a variant for another computer, so the plain row prints.
    PrintReportWithParam("OTHER");
    ASSERT_EQ(m_pages.size(), 2);
    EXPECT_EQ(printedRows(0), QStringList{"here"});
    EXPECT_EQ(printedRows(1), QStringList{"plain"});
}

TEST_F(PrintTest, ErrorsReachTheCallerAndFreeTheReportModule)
{
    struct Case {
        const char* name;
        QByteArray layout;
        QString sql;
        QVariant sqlparam;
        QString expected;
    };
    // Only the start of each expected message is compared, since the rest of the text varies.
    const QList<Case> cases = {
        {"BAD-STATEMENT",
         kListLayout,
         "update no_such_table set a=1;\r\ncreate table must_not_exist (a int);\r\nselect 1 as v",
         {},
         "DbError: Table 't_reports_print"},
        {"BAD-QUERY", kListLayout, "select nothing from nowhere", {}, "DbError: Table"},
        {"BAD-POSITION", kListLayout, "select 1 as v", "a^x-1^",
         "ReportError: 'x' is not a valid integer value"},
        {"EMPTY-ENTRY", kListLayout, "select 1 as v",
         "a^0-1^::", "ReportError: ' ' is not a valid integer value"},
        {"NO-LAYOUT",
         QByteArray(),
         "select 1 as v",
         {},
         "ReportError: Layout \"NO-LAYOUT\": not a valid layout"},
        {"BAD-SCRIPT",
         R"json({"script": "function beforeOpenData() {\n  nothing();\n}", "bands": []})json",
         "select 1 as v",
         {},
         "ReportError: Script error in layout \"BAD-SCRIPT\", event beforeOpenData, line 2: "
         "ReferenceError"},
    };
    for (const Case& c : cases) {
        addTemplate(c.name, c.layout, c.sql, c.sqlparam);
        QFile::remove(temp("report.cds"));
        const QString error = errorOf([&] { PrintReportWithParam(c.name); });
        EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << error.toStdString();
        // The report module is released on every error path as well as on success.
        EXPECT_EQ(TRBuilderDM::running(), nullptr) << c.name;
    }
    // The failing statement line ended the print before the next line and the query.
    EXPECT_TRUE(GetSQLVariantData("select count(*) from information_schema.tables where "
                                  "table_name=\"must_not_exist\" and table_schema=database()")
                    .toInt() == 0);
    // Errors reach the caller as exceptions: nothing is printed and no message is shown.
    EXPECT_TRUE(m_pages.isEmpty());
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

TEST_F(PrintTest, InterceptorReceivesNameAndTenValues)
{
    QString seenName;
    QStringList seenValues;
    // Returning true takes the print over, so the name never has to exist in reporttemplate.
    SetPrintInterceptor([&](const QString& name, const QStringList& values) {
        seenName = name;
        seenValues = values;
        return true;
    });
    PrintReportWithParam("ANY", "1", "2", "", "\"1\",\"AN2\"");
    SetPrintInterceptor({});
    EXPECT_EQ(seenName, "ANY");
    // The values are padded with empty strings to exactly ten, and text with quotes and commas
    // passes through unchanged.
    EXPECT_EQ(seenValues, (QStringList{"1", "2", "", "\"1\",\"AN2\"", "", "", "", "", "", ""}));
    EXPECT_TRUE(testsupport::shownMessages().isEmpty()); // nothing else happened
}

TEST_F(PrintTest, WithoutAnOutputThePrintShowsTheModalPreview)
{
    addTemplate("LIST", kListLayout, "select ward from ward");
    // With no output callback, the print opens the modal preview, which the queued responder
    // answers.
    SetPrintOutput({});
    int previewPages = -1;
    QString title;
    PushModalResponder([&](QDialog* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        // Any other dialog is rejected without recording anything.
        if (!preview)
            return int(QDialog::Rejected);
        title = preview->windowTitle();
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        if (widget) {
            // updatePreview forces the pages to be generated so that pageCount reflects the
            // report.
            widget->updatePreview();
            previewPages = widget->pageCount();
        }
        return int(QDialog::Rejected);
    });
    PrintReportWithParam("LIST");
    EXPECT_EQ(title, "LIST");
    EXPECT_EQ(previewPages, 1);
    // The single responder was used by the preview dialog.
    EXPECT_FALSE(HasQueuedModalResponders());
}

// A printer's calibration from the settings moves everything printed on it by the set
// millimetres; no entry or an empty one gives no offset.
TEST(PrinterOffset, SettingsOffsetMovesThePageContent)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // The offsets written below go into a settings file under this temporary folder.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    ASSERT_TRUE(SetPrinterOffsetMm("KitchenLabel", QPointF(3, -2)));
    IniFile ini(DefaultConnectionIniFile());
    // An entry that exists but is empty must give the same zero offset as no entry at all.
    ASSERT_TRUE(ini.writeString("PRINTER-OFFSET", "Blank", ""));
    EXPECT_EQ(PrinterOffsetMm("KitchenLabel"), QPointF(3, -2));
    for (const char* printer : {"Blank", "Unknown", ""})
        EXPECT_EQ(PrinterOffsetMm(printer), QPointF()) << printer;

    // A black 10 mm square at (10, 10) on a 50 mm page, printed with the offset.
    PageModel model;
    Primitive square;
    square.kind = Primitive::Kind::Rect;
    square.rect = QRectF(10, 10, 10, 10);
    square.background = Qt::black;
    square.lineWidth = 0;
    model.pages.append(Page{QSizeF(50, 50), {square}});
    const QString pdf = config.filePath("offset.pdf");
    {
        QPdfWriter writer(pdf);
        // At 254 dots per inch there are 254 / 25.4 = 10 pixels per millimetre.
        writer.setResolution(254);
        PaintPages(model, writer, PrinterOffsetMm("KitchenLabel"));
    }
    QProcess render;
    // Rendering at the same 254 dpi keeps the 10-pixels-per-millimetre scale in the PNG.
    render.start("pdftoppm", {"-r", "254", "-singlefile", "-png", pdf, config.filePath("offset")});
    ASSERT_TRUE(render.waitForFinished(60000) && render.exitCode() == 0) << "pdftoppm failed";
    const QImage image(config.filePath("offset.png")); // 10 pixels a millimetre
    // A 50 mm page at 10 pixels per millimetre is 500 pixels wide, allowing one pixel for
    // rounding.
    ASSERT_NEAR(image.width(), 500, 1);
    const auto dark = [&](double xMm, double yMm) {
        // A pixel counts as dark when its grey value is below the midpoint of 128.
        return qGray(image.pixel(int(xMm * 10), int(yMm * 10))) < 128;
    };
    // Now from (13, 8) to (23, 18).
    EXPECT_TRUE(dark(13.3, 8.3));
    EXPECT_TRUE(dark(22.7, 17.7));
    // At 12.7 mm, the probe is 0.3 mm left of the moved left edge and just inside the original
    // square's area, so the square must have moved.
    EXPECT_FALSE(dark(12.7, 12));
    // 0.3 mm below the moved bottom edge at 18 mm.
    EXPECT_FALSE(dark(15, 18.3));
    // 0.3 mm above the moved top edge at 8 mm.
    EXPECT_FALSE(dark(15, 7.7));
    qunsetenv("XDG_CONFIG_HOME");
}
