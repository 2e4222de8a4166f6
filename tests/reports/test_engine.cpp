// The report engine without a database: layouts, the paginator's page model, scripts,
// the function registry and the renderer.
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "test_barcode_decode.h"
#include "test_print_pdftext.h"

#include "data/DbError.h"
#include "data/MemoryTable.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ScriptEngine.h"
#include "reports/engine/ValueFormat.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <list>

using namespace galloran;
using namespace enginetest;

// Readable values in failure messages.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Googletest prints values of these types through these overloads in failure messages. A list
// prints as its entries joined by " | " inside braces, for example {HN01 | HN02}.
void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

namespace
{

// The name given here is the one error messages quote, as in Layout "L1": followed by the place
// and the problem.
ReportLayout layoutFrom(const char* json, const QString& name = QStringLiteral("test-layout"))
{
    return ReportLayout::fromJson(QByteArray(json), name);
}

// A 100 mm high page: 80 mm between the margins, 10 mm page header and footer.
const char* kBandsLayout = R"json({
  "page": {"size": {"width": 100, "height": 100}, "margins": 10},
  "bands": [
    {"type": "title", "height": 20, "items": [{"type": "text", "name": "title", "text": "รายงาน", "width": 80, "height": 8}]},
    {"type": "pageHeader", "height": 10, "items": [{"type": "text", "name": "head", "text": "HN", "width": 30, "height": 5}]},
    {"type": "detail", "height": 10, "items": [{"type": "field", "name": "hn", "field": "hn", "width": 30, "height": 5}]},
    {"type": "summary", "height": 10, "items": [
      {"type": "aggregate", "name": "total", "function": "sum", "field": "amount", "format": "#,##0.00", "width": 30, "height": 5}]},
    {"type": "pageFooter", "height": 10, "items": [
      {"type": "system", "name": "pages", "value": "PageNoOfCount", "format": "หน้า {page}/{count}", "width": 30, "height": 5},
      {"type": "aggregate", "name": "pagecount", "function": "count", "left": 40, "width": 30, "height": 5}]}
  ]})json";

} // namespace

TEST(ReportLayout, ReadsPageLabelsAndFonts)
{
    const ReportLayout l = layoutFrom(R"json({
      "page": {"size": "A4", "orientation": "landscape", "margins": {"left": 5, "top": 7}},
      "font": {"family": "Garuda", "size": 12},
      "labels": {"columns": 3, "rows": 8, "width": 70, "height": 37, "startAt": 4, "order": "down"},
      "bands": [{"type": "detail", "height": 37, "font": {"bold": true}, "items": [
        {"type": "text", "text": "x", "font": {"size": 20}, "align": "center", "valign": "middle", "border": "lb"}]}]})json");
    // A4 is 210 x 297 mm; landscape swaps the sides to 297 x 210.
    EXPECT_EQ(l.pageSize, QSizeF(297, 210));
    EXPECT_TRUE(l.landscape);
    // Only left and top are given; right and bottom come out as 6.35 mm.
    EXPECT_EQ(l.margins, QMarginsF(5, 7, 6.35, 6.35));
    ASSERT_TRUE(l.labels);
    // 3 columns by 8 rows give 24 cells a sheet.
    EXPECT_EQ(l.labels->cellsPerPage(), 24);
    EXPECT_EQ(l.labels->startAt, 4);
    // Order "down" fills a column before the next, so acrossFirst is false.
    EXPECT_FALSE(l.labels->acrossFirst);
    const LayoutItem& item = l.bands.at(0).items.at(0);
    EXPECT_EQ(item.font.family, QStringLiteral("Garuda")); // layout font, band bold, item size
    EXPECT_TRUE(item.font.bold);
    EXPECT_EQ(item.font.size, 20);
    EXPECT_EQ(item.align, Qt::AlignHCenter | Qt::AlignVCenter);
    // The border text "lb" turns on the left and bottom sides only.
    EXPECT_TRUE(item.border.left && item.border.bottom && !item.border.top && !item.border.right);
}

TEST(ReportLayout, RejectsInvalidLayoutsNamingTheLayoutAndPlace)
{
    struct Case {
        const char* json;
        const char* expected;
    };
    const Case cases[] = {
        {"{not json", "not a valid layout"},
        {R"json({"page": {"size": "B7"}})json", "unknown page size \"B7\""},
        {R"json({"page": {"size": {"width": 50, "height": 50}, "margins": 30}})json",
         "margins leave no room"},
        {R"json({"bands": [{"type": "middle"}]})json", "unknown band type \"middle\""},
        {R"json({"bands": [{"type": "groupHeader", "height": 5}]})json", "needs \"group\""},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "blink", "name": "b1"}]}]})json",
         "item \"b1\": unknown item type \"blink\""},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "field"}]}]})json",
         "needs \"field\""},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "aggregate", "function": "median", "field": "x"}]}]})json",
         "unknown aggregate function"},
        {R"json({"bands": [{"type": "detail"}, {"type": "detail"}]})json", "only one page header"},
        {R"json({"labels": {"columns": 0, "rows": 1, "width": 10, "height": 10}})json", "labels:"},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "text", "width": "wide"}]}]})json",
         "\"width\" must be a number"},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "barcode", "name": "c", "symbology": "pdf417", "text": "1"}]}]})json",
         "item \"c\": symbology must be one of code128, qr, datamatrix"},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "barcode", "symbology": "qr"}]}]})json",
         "a barcode needs \"field\", \"expression\" or \"text\""},
        {R"json({"bands": [{"type": "detail", "items": [{"type": "barcode", "symbology": "qr", "text": "1", "errorCorrection": "X"}]}]})json",
         "errorCorrection must be L, M, Q or H"},
    };
    // Only a substring of each message is checked, so a message may carry more detail as long as
    // it starts with the layout's name and holds the phrase of its case.
    for (const Case& c : cases) {
        // reportErrorOf runs the lambda and gives the text of the error it raises, or "<no error>"
        // when nothing is raised.
        const QString error = reportErrorOf([&] { layoutFrom(c.json, QStringLiteral("L1")); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("Layout \"L1\": "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected)))
            << c.json << " -> " << error.toStdString();
    }
}

TEST(Paginator, BandsBreakPagesAboveThePageFooter)
{
    QList<QVariantList> rows;
    // Values HN01 to HN20 are padded to two digits. The amounts are i * 1000.5, which sum to
    // 1000.5 * 210 = 210,105.00 as the summary on the last page shows.
    for (int i = 1; i <= 20; ++i)
        rows << QVariantList{QStringLiteral("HN%1").arg(i, 2, 10, QChar(u'0')), i * 1000.5};
    MemoryTable data = makeTable({"hn", "amount"}, rows);
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);

    // The detail band reads its rows from the pipeline named "DBPipeline".
    const PageModel model = BuildReport(layoutFrom(kBandsLayout), pipes);
    // Page 1: title 20 + header 10 leave 40 mm: 4 rows; then 60 mm (6 rows) a page; the
    // summary fits below the last row.
    ASSERT_EQ(model.pages.size(), 4);
    // Rows per page as the band heights give them. The running counter next carries the HN numbers
    // on from one page to the next.
    const QList<int> perPage{4, 6, 6, 4};
    int next = 1;
    for (int p = 0; p < 4; ++p) {
        const Page& page = model.pages.at(p);
        QStringList expected;
        for (int i = 0; i < perPage.at(p); ++i, ++next)
            expected << QStringLiteral("HN%1").arg(next, 2, 10, QChar(u'0'));
        EXPECT_EQ(texts(page, "hn"), expected) << "page " << p + 1;
        EXPECT_EQ(texts(page, "head"), QStringList{"HN"});
        // {count} gives the total, 4, on every page, page 1 included.
        EXPECT_EQ(texts(page, "pages"), QStringList{QStringLiteral("หน้า %1/4").arg(p + 1)});
        // A page-scope count in the footer counts the rows printed on that page.
        EXPECT_EQ(texts(page, "pagecount"), QStringList{QString::number(perPage.at(p))});
        // The footer sits at the bottom: 100 - 10 margin - 10 footer.
        EXPECT_DOUBLE_EQ(page.itemsNamed("pages").first()->rect.top(), 80.0);
        // No detail row reaches into the footer.
        for (const Primitive* d : page.itemsNamed("hn"))
            EXPECT_LE(d->rect.top() + 10, 80.0 + 1e-6);
    }
    EXPECT_EQ(texts(model.pages.at(0), "title"), QStringList{"รายงาน"});
    // The title begins at the top margin, 10, with the page header below it at 30. Later pages
    // print no title.
    EXPECT_DOUBLE_EQ(model.pages.at(0).itemsNamed("title").first()->rect.top(), 10.0);
    EXPECT_DOUBLE_EQ(model.pages.at(0).itemsNamed("head").first()->rect.top(), 30.0);
    EXPECT_TRUE(texts(model.pages.at(1), "title").isEmpty());
    EXPECT_EQ(texts(model.pages.at(3), "total"), QStringList{"210,105.00"});
}

TEST(Paginator, ContinuedGroupRepeatsItsHeaderOnTheNextPage)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 8; ++i)
        rows << QVariantList{"W1", QString::number(i)};
    MemoryTable data = makeTable({"ward", "bed"}, rows);
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const PageModel model = BuildReport(layoutFrom(R"json({
      "page": {"size": {"width": 100, "height": 60}, "margins": 5},
      "bands": [
        {"type": "groupHeader", "group": "ward", "height": 10, "reprintOnNewPage": true,
         "items": [{"type": "field", "name": "gh", "field": "ward", "width": 50, "height": 5}]},
        {"type": "detail", "height": 10, "items": [{"type": "field", "name": "bed", "field": "bed", "width": 10, "height": 5}]}
      ]})json"),
                                        pipes);
    // The page leaves 5 to 55 mm between its margins. On page 1 the group header takes 5 to 15 and
    // four 10 mm rows fill 15 to 55. The header is printed again at the top of page 2, so those
    // rows also start at 15.
    ASSERT_EQ(model.pages.size(), 2);
    EXPECT_EQ(texts(model.pages.at(0), "bed"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(texts(model.pages.at(1), "gh"), QStringList{"W1"});
    EXPECT_EQ(texts(model.pages.at(1), "bed"), (QStringList{"5", "6", "7", "8"}));
    EXPECT_DOUBLE_EQ(model.pages.at(1).itemsNamed("bed").first()->rect.top(), 15.0);
}

TEST(Paginator, LabelGridFillsCellsFromTheStartLabel)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= 9; ++i)
        rows << QVariantList{QString::number(i)};
    MemoryTable data = makeTable({"n"}, rows);
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    // Label columns start at x = 5 and 5 + 40 + 10 = 55, rows at y = 8, 8 + 30 = 38 and 68. The
    // item's offset of 2 and 1 is added to each.
    const char* json = R"json({
      "page": {"size": {"width": 100, "height": 100}, "margins": {"left": 5, "top": 8, "right": 5, "bottom": 5}},
      "labels": {"columns": 2, "rows": 3, "width": 40, "height": 25, "columnGap": 10, "rowGap": 5, "startAt": 5},
      "bands": [{"type": "detail", "height": 25, "items": [{"type": "field", "name": "n", "field": "n", "left": 2, "top": 1, "width": 30, "height": 6}]}]})json";
    const PageModel model = BuildReport(layoutFrom(json), pipes);
    // Six labels a sheet; the first sheet starts at label 5: 2 + 6 + 1 labels.
    ASSERT_EQ(model.pages.size(), 3);
    EXPECT_EQ(texts(model.pages.at(0), "n"), (QStringList{"1", "2"}));
    EXPECT_EQ(texts(model.pages.at(1), "n"), (QStringList{"3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(texts(model.pages.at(2), "n"), QStringList{"9"});
    // Label 5 is column 1, row 3: x = 5 + 2, y = 8 + 2 * (25 + 5) + 1.
    EXPECT_EQ(model.pages.at(0).itemsNamed("n").at(0)->rect.topLeft(), QPointF(7, 69));
    // Label 6: column 2.
    EXPECT_EQ(model.pages.at(0).itemsNamed("n").at(1)->rect.topLeft(), QPointF(57, 69));
    // On page 2, filling across, the second label is column 2 of row 1: (55 + 2, 8 + 1).
    EXPECT_EQ(model.pages.at(1).itemsNamed("n").at(1)->rect.topLeft(), QPointF(57, 9));

    // "down" fills a column first; the print may override the start label.
    ReportLayout down = layoutFrom(json);
    down.labels->acrossFirst = false;
    BuildOptions options;
    options.startLabel = 2;
    // Filling down from label 2: label 2 is column 1, row 2, at (7, 8 + 30 + 1 = 39). The third
    // row printed goes to label 4, column 2, row 1, at (57, 9). Five labels on sheet 1 and four on
    // sheet 2 give two pages.
    const PageModel m2 = BuildReport(down, pipes, options);
    ASSERT_EQ(m2.pages.size(), 2);
    EXPECT_EQ(m2.pages.at(0).itemsNamed("n").at(0)->rect.topLeft(), QPointF(7, 39));
    EXPECT_EQ(m2.pages.at(0).itemsNamed("n").at(2)->rect.topLeft(), QPointF(57, 9));

    // A start label outside the sheet starts at the first label.
    options.startLabel = 7;
    // The sheet holds six labels, so the first page takes six of the nine rows.
    EXPECT_EQ(texts(BuildReport(layoutFrom(json), pipes, options).pages.at(0), "n").size(), 6);
}

TEST(Paginator, LayoutScriptSetsTheStartLabelBeforeTheDataIsRead)
{
    MemoryTable data = makeTable({"n"}, {{"a"}, {"b"}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    // The script runs before any row is read, so start label 4 already applies to row "a". On a 2
    // x 2 sheet of 45 mm labels without gaps, label 4 is the last cell, at (5 + 45, 5 + 45). Row
    // "b" then needs a second page.
    const PageModel model = BuildReport(layoutFrom(R"json({
      "page": {"size": {"width": 100, "height": 100}, "margins": 5},
      "labels": {"columns": 2, "rows": 2, "width": 45, "height": 45},
      "script": "function beforeOpenData() { Report.startLabel = 4; }",
      "bands": [{"type": "detail", "height": 45, "items": [{"type": "field", "name": "n", "field": "n", "width": 30, "height": 6}]}]})json"),
                                        pipes);
    ASSERT_EQ(model.pages.size(), 2);
    EXPECT_EQ(model.pages.at(0).itemsNamed("n").at(0)->rect.topLeft(), QPointF(50, 50));
}

TEST(Paginator, StretchingBandGrowsWithWrappedText)
{
    const QString longText =
        QStringLiteral("อาหารอ่อน ไม่เค็ม ไม่หวาน งดกะทิ งดของทอด ตัดเป็นชิ้นเล็ก ให้ทานทีละน้อย แบ่งเป็นหลายมื้อ");
    MemoryTable data = makeTable({"t"}, {{longText}, {"สั้น"}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const PageModel model = BuildReport(layoutFrom(R"json({
      "page": {"size": "A4", "margins": 10},
      "bands": [{"type": "detail", "height": 7, "stretch": true, "items": [
        {"type": "field", "name": "t", "field": "t", "width": 30, "height": 7, "wordWrap": true, "font": {"family": "Loma", "size": 12}},
        {"type": "text", "name": "cell", "text": "", "left": 30, "width": 20, "height": 7, "border": true},
        {"type": "text", "name": "two", "text": "อาหารอ่อน ไม่เค็ม ไม่หวาน", "left": 50, "width": 20, "height": 7, "wordWrap": true, "border": true, "font": {"family": "Loma", "size": 12}}]}]})json"),
                                        pipes);
    ASSERT_EQ(model.pages.size(), 1);
    const auto t = model.pages.at(0).itemsNamed("t");
    ASSERT_EQ(t.size(), 2);
    // The band is 7 mm high with stretch on. A height above 14 mm means the long text in its 30 mm
    // column wrapped to more than two 7 mm lines.
    EXPECT_GT(t.at(0)->rect.height(), 14.0); // several lines of 12 pt text
    // The second row starts at the top margin, 10, plus the first row's stretched height.
    EXPECT_DOUBLE_EQ(t.at(1)->rect.top(), 10 + t.at(0)->rect.height());
    // The cells that reached the band's bottom grew with it, also one that wrapped to
    // fewer lines than the tallest.
    const Page& page = model.pages.at(0);
    EXPECT_DOUBLE_EQ(page.itemsNamed("cell").at(0)->rect.height(), t.at(0)->rect.height());
    EXPECT_DOUBLE_EQ(page.itemsNamed("two").at(0)->rect.height(), t.at(0)->rect.height());
}

TEST(Paginator, ShrinkToFitLowersTheFontSize)
{
    MemoryTable data =
        makeTable({"name"}, {{QStringLiteral("นางสาวสมศรี ประเสริฐวงศ์ตระกูลใหญ่ยิ่ง")}, {"สม"}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const PageModel model = BuildReport(layoutFrom(R"json({
      "bands": [{"type": "detail", "height": 10, "items": [
        {"type": "field", "name": "name", "field": "name", "width": 30, "height": 10, "shrinkToFit": true, "font": {"size": 16}}]}]})json"),
                                        pipes);
    const auto items = model.pages.at(0).itemsNamed("name");
    // The long name at 16 pt does not fit its 30 x 10 mm box, so its size is lowered; the short
    // one keeps 16.
    EXPECT_LT(items.at(0)->font.size, 16);
    EXPECT_EQ(items.at(1)->font.size, 16);
}

TEST(ReportScript, BeforeOpenDataFillsALinkPipelineThroughARegisteredFunction)
{
    MemoryTable main = makeTable({"an"}, {{"A1"}});
    MemoryTable link = makeTable({}, {});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &main);
    pipes.set(QStringLiteral("DBPipeLineLink1"), &link);
    // A function of the program that refills the link table, as the library's
    // ChangeDBPipeLineLinknSQL does with a query.
    functionRegistry().add(QStringLiteral("TmyTestFillFunction"), FunctionCategory::String,
                           QStringLiteral("function TestFillLink(n:Integer): string;"),
                           [&link](FunctionCall& call) -> std::optional<QVariant> {
                               QList<QVariantList> rows;
                               for (int i = 1; i <= call.args.at(0).toInt(); ++i)
                                   rows << QVariantList{QStringLiteral("item %1").arg(i), i};
                               // Assigning to link keeps its address, so the pipeline set reads
                               // the new rows.
                               link = makeTable({"name", "qty"}, rows);
                               return std::nullopt;
                           });
    const PageModel model = BuildReport(layoutFrom(R"json({
      "script": ["var filled = '';", "function beforeOpenData() {", "  filled = TestFillLink(3);", "}"],
      "bands": [
        {"type": "detail", "height": 10, "items": [
          {"type": "expression", "name": "info", "expression": "'rows ' + RecordCount('DBPipeLineLink1') + ' [' + filled + ']'", "width": 80, "height": 5},
          {"type": "field", "name": "first", "pipeline": "DBPipeLineLink1", "field": "name", "top": 5, "width": 40, "height": 5},
          {"type": "expression", "name": "firstqty", "expression": "RecordNo('DBPipeLineLink1') + '/' + DBPipeLineLink1.qty", "left": 40, "top": 5, "width": 40, "height": 5}]},
        {"type": "summary", "height": 6, "pipeline": "DBPipeLineLink1", "items": [
          {"type": "field", "name": "linkname", "pipeline": "DBPipeLineLink1", "field": "name", "width": 40, "height": 5},
          {"type": "expression", "name": "no", "expression": "RecordNo('DBPipeLineLink1') + ':' + DBPipeLineLink1.qty * 2", "left": 40, "width": 40, "height": 5}]}
      ]})json"),
                                        pipes);
    const Page& page = model.pages.at(0);
    EXPECT_EQ(texts(page, "info"), QStringList{"rows 3 []"}); // no result stored: empty text
    // A band that does not loop over the link pipeline reads its first row.
    EXPECT_EQ(texts(page, "first"), QStringList{"item 1"});
    // RecordNo gives 1 for the first link row, and + joins it with that row's qty as text.
    EXPECT_EQ(texts(page, "firstqty"), QStringList{"1/1"});
    EXPECT_EQ(texts(page, "linkname"), (QStringList{"item 1", "item 2", "item 3"}));
    // The summary band names the link pipeline, so it prints once per link row. The quantities 1,
    // 2 and 3 doubled give 2, 4 and 6.
    EXPECT_EQ(texts(page, "no"), (QStringList{"1:2", "2:4", "3:6"}));
}

TEST(ReportScript, ErrorsNameLayoutPlaceAndLineAndNeverCrash)
{
    MemoryTable data = makeTable({"hn"}, {{"1"}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    functionRegistry().add(QStringLiteral("TmyTestFailFunction"), FunctionCategory::String,
                           QStringLiteral("function TestFail(sql:string): string;"),
                           [](FunctionCall& call) -> std::optional<QVariant> {
                               // The DbError thrown by a registered function reaches the message
                               // after the function's name: "TestFail: Table 'x.nutrition' doesn't
                               // exist".
                               throw DbError(QStringLiteral("Table 'x.") +
                                             call.args.at(0).toString() +
                                             QStringLiteral("' doesn't exist"));
                           });
    // Endless loops are stopped by the watchdog; a short limit keeps the test quick.
    auto run = [&](const QString& script, const QString& expression) {
        // run wraps the script and expression in a one-item layout named STICKER-X with a 300 ms
        // script limit, and gives the resulting error text.
        QJsonObject item{{"type", "expression"},
                         {"name", "e1"},
                         {"expression", expression},
                         {"width", 10},
                         {"height", 5}};
        QJsonObject band{{"type", "detail"}, {"height", 10}, {"items", QJsonArray{item}}};
        QJsonObject root{
            {"script", script}, {"scriptTimeLimitMs", 300}, {"bands", QJsonArray{band}}};
        return reportErrorOf([&] {
            BuildReport(ReportLayout::fromJson(QJsonDocument(root).toJson(), "STICKER-X"), pipes);
        });
    };
    struct Case {
        QString script, expression, expected;
    };
    const QList<Case> cases = {
        {"var a = 1;\nvar b = ;", "1",
         "Script error in layout \"STICKER-X\", script, line 2: SyntaxError"},
        {"var a = 1;\n\nnoSuchThing();", "1", "line 3: ReferenceError: noSuchThing is not defined"},
        {"function beforeOpenData() {\n  throw 'stop here';\n}", "1",
         "event beforeOpenData: stop here"},
        {"", "DBPipeline.hn.foo.bar", "detail, item \"e1\", line 1: TypeError"},
        {"", "(", "detail, item \"e1\""},
        {"", "TestFail('nutrition')", "TestFail: Table 'x.nutrition' doesn't exist"},
        {"function beforeOpenData() { while (true) {} }", "1", "did not finish within 300 ms"},
        {"", "(function() { for (;;) {} })()", "item \"e1\": the script did not finish"},
        // An expression that closes its wrapper early runs while it is compiled.
        {"", "1); })(); for (;;) {} (function() { return (1",
         "item \"e1\": the script did not finish"},
    };
    for (const Case& c : cases) {
        const QString error = run(c.script, c.expression);
        EXPECT_TRUE(error.contains(c.expected))
            << c.expected.toStdString() << "\n  got: " << error.toStdString();
        EXPECT_TRUE(error.startsWith("Script error in layout \"STICKER-X\""))
            << error.toStdString();
    }
    EXPECT_TRUE(run("", "'ok'").contains("<no error>"));
    // Errors come back only as exceptions; no message was shown along the way.
    EXPECT_TRUE(testsupport::shownMessages().isEmpty()); // the engine opens no message box
}

TEST(ReportScript, AnEngineKeepsWorkingAfterAnInterruptedRun)
{
    // An engine for layout "L" with a 200 ms limit.
    ScriptEngine engine(QStringLiteral("L"), 200);
    EXPECT_TRUE(reportErrorOf([&] {
                    engine.run(QStringLiteral("while (true) {}"));
                }).contains("did not finish"));
    // Once the watchdog has stopped the loop, the same engine still evaluates new code.
    EXPECT_EQ(engine.evaluate(QStringLiteral("6 * 7")).toInt(), 42);
}

TEST(FunctionRegistry, ParsesSignaturesAndConvertsArguments)
{
    struct Case {
        const char* text;
        const char* name;
        int params;
        ValueType result;
    };
    const Case cases[] = {
        {"function FormatThaiDate(fFormat:String;fDate:TDateTime): string;", "FormatThaiDate", 2,
         ValueType::String},
        {"function ISO2Date(d,f:string): string;", "ISO2Date", 2, ValueType::String},
        {"function GetCurrentUser: string;", "GetCurrentUser", 0, ValueType::String},
        {"function GetSQLIntegerData(sql:string): Integer;", "GetSQLIntegerData", 1,
         ValueType::Integer},
        {"function GetSQLDateData(sql:string): TDateTime;", "GetSQLDateData", 1,
         ValueType::DateTime},
        {"function GetDateRangeDialog(date1,date2:TDateTime): boolean;", "GetDateRangeDialog", 2,
         ValueType::Boolean},
    };
    for (const Case& c : cases) {
        // parse gives an empty result for text it does not accept. "d,f:string" declares two
        // parameters of one type, and a function without parentheses has none.
        const auto sig = FunctionSignature::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(sig) << c.text;
        EXPECT_EQ(sig->name, QString::fromLatin1(c.name));
        EXPECT_EQ(sig->parameters.size(), c.params) << c.text;
        EXPECT_EQ(sig->result, c.result) << c.text;
    }
    // A procedure has no result type and TStrings is not a type the parser knows, so neither is
    // accepted.
    EXPECT_FALSE(FunctionSignature::parse("procedure X(a:string);"));
    EXPECT_FALSE(FunctionSignature::parse("function X(a:TStrings): string;"));
    // add raises ReportError for a signature it cannot read, rather than registering it.
    EXPECT_THROW(
        FunctionRegistry().add("T", FunctionCategory::Math, "function Broken(: string;", {}),
        ReportError);

    // Dates arrive as Date objects, texts or day counts from 30 December 1899.
    FunctionRegistry registry;
    QVariantList seen;
    registry.add("TmyEchoFunction", FunctionCategory::DateTime,
                 "function Echo(d:TDateTime;n:Integer;s:string): TDateTime;",
                 [&](FunctionCall& call) -> std::optional<QVariant> {
                     seen = call.args;
                     if (call.args.at(1).toInt() == 0)
                         return std::nullopt;
                     return call.args.at(0);
                 });
    // This engine uses a local registry, not the global one, and a 5000 ms limit.
    ScriptEngine engine(QStringLiteral("L"), 5000, registry);
    // JavaScript months count from 0, so month 0 is January. The Integer argument 1.9 arrives as
    // 1, and null arrives as an empty text.
    engine.evaluate(QStringLiteral("Echo(new Date(2024, 0, 31, 10, 0), 1.9, null)"));
    EXPECT_EQ(seen.at(0).toDateTime(), QDateTime(QDate(2024, 1, 31), QTime(10, 0)));
    EXPECT_EQ(seen.at(1).toInt(), 1);
    EXPECT_EQ(seen.at(2).toString(), QString());
    // A date text gives that day at midnight.
    engine.evaluate(QStringLiteral("Echo('2024-02-29', 1, 'x')"));
    EXPECT_EQ(seen.at(0).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // 45351 days after 30 December 1899 is 29 February 2024: 45292 is 1 January 2024, plus 59
    // days. The fraction .5 adds 12:00.
    engine.evaluate(QStringLiteral("Echo(45351.5, 1)"));
    EXPECT_EQ(seen.at(0).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    // displayText writes a date-time as dd/MM/yyyy hh:mm.
    EXPECT_EQ(ScriptEngine::displayText(engine.evaluate(QStringLiteral("Echo(45351.5, 1)"))),
              QStringLiteral("29/02/2024 12:00"));
    // When n is 0 the function returns nullopt, and evaluate gives a null value.
    EXPECT_TRUE(engine.evaluate(QStringLiteral("Echo(45351.5, 0)")).isNull()); // no result
    EXPECT_EQ(FunctionRegistry::categoryCaption(FunctionCategory::DateTime), "Date/Time");
}

TEST(ValueFormat, NumbersDatesAndTexts)
{
    struct Case {
        QVariant value;
        QString format;
        QString expected;
    };
    // -1234.5 rounds to -1,235, and -0.001 rounds to zero and prints without a minus sign. 0.1 +
    // 0.2, a double just above 0.3, prints as 0.3 without a format. Text that reads as a number is
    // formatted, other text passes through, and a null gives an empty text. A date without a
    // format prints as dd/MM/yyyy. The last format gives the year 2567, 543 above 2024.
    const QList<Case> cases = {
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {-1234.5, "#,##0", "-1,235"},
        {0.5, "0.##", "0.5"},
        {3.0, "0.##", "3"},
        {7, "0 ราย", "7 ราย"},
        {7, "รวม #,##0 ราย", "รวม 7 ราย"},
        {-0.001, "0.00", "0.00"},
        {12.0, "", "12"},
        {0.1 + 0.2, "", "0.3"},
        {qlonglong(12345678901), "", "12345678901"},
        {QString("12.5"), "#,##0.00", "12.50"},
        {QString("abc"), "#,##0.00", "abc"},
        {QVariant(), "#,##0", ""},
        {QString(), "", ""},
        {QDate(2024, 3, 9), "", "09/03/2024"},
        {QDate(2024, 3, 9), "d mmmm eeee", "9 มีนาคม 2567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValue(c.value, c.format), c.expected)
            << c.value.toString().toStdString() << " / " << c.format.toStdString();
}

TEST(Renderer, PdfCarriesThePageTextAndImagesShowWhereItemsAre)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    MemoryTable data =
        makeTable({"name"}, {{QStringLiteral("นายสมชาย ใจดี")}, {QStringLiteral("น้ำแข็ง")}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const PageModel model = BuildReport(layoutFrom(R"json({
      "page": {"size": {"width": 100, "height": 60}, "margins": 5},
      "bands": [{"type": "detail", "height": 50, "items": [
        {"type": "field", "name": "name", "field": "name", "width": 80, "height": 10, "font": {"family": "Garuda", "size": 14}},
        {"type": "rect", "name": "box", "left": 0, "top": 20, "width": 20, "height": 20, "background": "#000000"}]}]})json"),
                                        pipes);
    // Each detail band is 50 mm, and the page has 50 mm between its 5 mm margins, so each of the
    // two rows takes a page.
    ASSERT_EQ(model.pages.size(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    WritePdf(model, pdf);
    const QString text = PdfText(pdf);
    QProcess p;
    EXPECT_TRUE(PdfHas(text, QStringLiteral("นายสมชาย ใจดี"))) << text.toStdString();
    EXPECT_TRUE(PdfHas(text, QStringLiteral("น้ำแข็ง"))) << text.toStdString();
    p.start("pdfinfo", {pdf});
    ASSERT_TRUE(p.waitForFinished());
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
    // 100 x 60 mm is about 283.46 x 170.08 points (mm / 25.4 * 72), which the pattern matches.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+283(\\.\\d+)? x 170")))
        << info.toStdString();

    // The black box is at 5..25 mm from the left, 25..45 mm from the top.
    const QImage img = RenderPageImage(model.pages.at(0), 254); // 10 px per mm
    // Pixel (150, 350) is at 15 mm, 35 mm, inside the box. (300, 350) is 30 mm across, to its
    // right. (150, 480) is 48 mm down, below it.
    EXPECT_EQ(img.pixelColor(150, 350), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(300, 350), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(150, 480), QColor(Qt::white));
}

// Oversized layouts end with "layout too large" before the engine spends memory or time
// on them: a huge text, too many items, too many pages in one print.
TEST(ReportLayout, OversizedLayoutsStopWithLayoutTooLarge)
{
    // Builds a compact layout with one detail band of n text items, each holding text.
    const auto withItems = [](int n, const QString& text) {
        QJsonArray items;
        for (int i = 0; i < n; ++i)
            items.append(
                QJsonObject{{"type", "text"}, {"text", text}, {"width", 10}, {"height", 5}});
        return QJsonDocument(QJsonObject{{"bands", QJsonArray{QJsonObject{{"type", "detail"},
                                                                          {"height", 5},
                                                                          {"items", items}}}}})
            .toJson(QJsonDocument::Compact);
    };
    struct Case {
        const char* what;
        QByteArray json;
        const char* expected;
    };
    // The checks use message prefixes: "(10485" begins the size given for the 10 MB text. maxText
    // + 1 is reported as 20001 characters. 100000 x 100000 labels make 10^10 on a sheet.
    const QList<Case> cases = {
        {"a 10 MB text", withItems(1, QString(10 * 1024 * 1024, u'x')), "layout too large (10485"},
        {"one text just over the text limit",
         withItems(1, QString(LayoutLimits::maxText + 1, u'x')),
         "item 1: \"text\" has 20001 characters"},
        {"100,000 items", withItems(100000, "x"), "layout too large (100000 items, at most 5000)"},
        {"a sheet of 100,000 x 100,000 labels",
         R"json({"labels": {"columns": 100000, "rows": 100000, "width": 1, "height": 1}})json",
         "labels: 10000000000 labels on a sheet, at most 1000"},
    };
    for (const Case& c : cases) {
        const QString error = reportErrorOf([&] { ReportLayout::fromJson(c.json, "BIG"); });
        EXPECT_TRUE(error.startsWith("Layout \"BIG\": layout too large"))
            << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected)))
            << c.what << ": " << error.toStdString();
    }
    // At the limits the layout is read.
    EXPECT_EQ(ReportLayout::fromJson(withItems(LayoutLimits::maxItems, "x"), "OK")
                  .bands.first()
                  .items.size(),
              LayoutLimits::maxItems);
    // A text of exactly maxText characters is read and kept whole.
    EXPECT_EQ(ReportLayout::fromJson(withItems(1, QString(LayoutLimits::maxText, u'x')), "OK")
                  .bands.first()
                  .items.first()
                  .text.size(),
              LayoutLimits::maxText);

    // A print of more pages than the limit stops at the limit, not at the end of the data.
    QList<QVariantList> rows;
    for (int i = 0; i < LayoutLimits::maxPages + 500; ++i)
        rows << QVariantList{i};
    MemoryTable data = makeTable({"n"}, rows);
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const QString error = reportErrorOf([&] {
        // A5 is 148 x 210 mm. With 10 mm margins, 190 mm is left, so one 150 mm detail band fits a
        // page, and maxPages + 500 rows ask for more pages than allowed. The message states the
        // limit as 2000.
        BuildReport(layoutFrom(R"json({"page": {"size": "A5", "margins": 10},
          "bands": [{"type": "detail", "height": 150, "items": [{"type": "field", "field": "n", "width": 20, "height": 5}]}]})json",
                               "PAGES"),
                    pipes);
    });
    EXPECT_EQ(error, "Layout \"PAGES\": layout too large (more than 2000 pages in one print)");
}

// Each symbology, from a field, an expression and a fixed text, decodes to the value it
// was given; the human-readable line prints the value under a linear code.
TEST(Renderer, BarcodesDecodeToTheirValues)
{
    if (!BarcodeToolsInstalled() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftoppm, zbarimg, dmtxread or pdftotext is not installed";
    MemoryTable data = makeTable({"hn", "an"}, {{"0001234", "670000123"}});
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    // Three barcode items: a Code 128 from a field with its text printed under it, a QR from an
    // expression holding Thai text at error correction M, and a QR whose text and expression are
    // both empty.
    const PageModel model = BuildReport(layoutFrom(R"json({
      "page": {"size": {"width": 100, "height": 60}, "margins": 5},
      "bands": [{"type": "detail", "height": 50, "items": [
        {"type": "barcode", "name": "hn", "symbology": "code128", "field": "hn", "humanReadable": true,
         "left": 0, "top": 0, "width": 60, "height": 15},
        {"type": "barcode", "name": "an", "symbology": "qr", "expression": "'AN ' + DBPipeline.an + ' ข้าวต้ม'",
         "errorCorrection": "M", "left": 0, "top": 20, "width": 25, "height": 25},
        {"type": "barcode", "name": "empty", "symbology": "qr", "text": "", "expression": "''",
         "left": 30, "top": 20, "width": 25, "height": 25}]}]})json"),
                                        pipes);
    ASSERT_EQ(model.pages.size(), 1);
    EXPECT_EQ(model.pages.at(0).itemsNamed("empty").size(), 0); // nothing to encode
    const MemoryTable dm = makeTable({"v"}, {{"WARD-03/BED-12"}});
    PipelineSet dmPipes;
    // The table is const here while set takes a non-const pointer, hence the cast.
    dmPipes.set(QStringLiteral("DBPipeline"), const_cast<MemoryTable*>(&dm));
    const PageModel dmModel = BuildReport(layoutFrom(R"json({
      "page": {"size": {"width": 60, "height": 60}, "margins": 5},
      "bands": [{"type": "detail", "height": 40, "items": [
        {"type": "barcode", "name": "dm", "symbology": "datamatrix", "field": "v", "moduleSize": 1,
         "left": 5, "top": 5, "width": 35, "height": 35}]}]})json"),
                                          dmPipes);
    QTemporaryDir dir;
    WritePdf(model, dir.filePath("codes.pdf"));
    WritePdf(dmModel, dir.filePath("dm.pdf"));
    // At the resolutions of a label printer (203 dpi) and of the print path's rasters.
    for (int dpi : {150, 203, 300})
        EXPECT_EQ(DecodePdfPage(dir.filePath("codes.pdf"), 1, false, dpi),
                  (QStringList{"0001234", "AN 670000123 ข้าวต้ม"}))
            << dpi << " dpi";
    EXPECT_EQ(DecodePdfPage(dir.filePath("dm.pdf"), 1, true), QStringList{"WARD-03/BED-12"});
    // The human-readable line is real PDF text, found by pdftotext.
    EXPECT_TRUE(PdfHas(PdfText(dir.filePath("codes.pdf")), "0001234"));

    // A value the symbology cannot hold stops the print, naming the item and the value.
    MemoryTable thai = makeTable({"hn"}, {{"เอชเอ็น"}});
    // DBPipeline is pointed at a table whose hn is Thai text, which Code 128 cannot encode.
    pipes.set(QStringLiteral("DBPipeline"), &thai);
    const QString error = reportErrorOf([&] {
        BuildReport(layoutFrom(R"json({"bands": [{"type": "detail", "height": 20, "items": [
          {"type": "barcode", "name": "hn", "symbology": "code128", "field": "hn", "width": 60, "height": 15}]}]})json",
                               "CODES"),
                    pipes);
    });
    EXPECT_TRUE(error.startsWith(
        "Layout \"CODES\": detail, item \"hn\": the code128 code cannot hold \"เอชเอ็น\": "))
        << error.toStdString();
}

// The rectangles a symbol is drawn with cover its dark modules and nothing else, each
// lies inside the symbol, and a two-dimensional code needs fewer of them than it has runs
// of dark modules in its rows.
TEST(Renderer, SymbolRectanglesCoverExactlyTheDarkModules)
{
    // Modules are stored row by row at index r * 7 + c; an "X" in the row text is a dark module.
    BarcodeMatrix shapes; // a ring, a cross below it, a lone module, a full last row
    shapes.columns = 7;
    shapes.rows = 7;
    shapes.modules.resize(49);
    const char* rows[] = {"XXXXX..", "X...X..", "X.X.X..", "XXXXX.X",
                          "..X....", ".XXX...", "XXXXXXX"};
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c)
            shapes.modules.setBit(r * 7 + c, rows[r][c] == 'X');
    const struct {
        const char* name;
        BarcodeMatrix m;
    } cases[] = {
        {"shapes", shapes},
        {"qr", EncodeBarcode("qr", "GLN1|670001037|3|2024-06-03|0a1b2c3d")},
        {"qr H", EncodeBarcode("qr", QString("ข้าวต้ม ").repeated(12), "H")},
        {"datamatrix", EncodeBarcode("datamatrix", "WARD-03/BED-12")},
        {"code128", EncodeBarcode("code128", "0001234")},
    };
    for (const auto& c : cases) {
        const BarcodeMatrix& m = c.m;
        QBitArray drawn(m.modules.size());
        // Every rectangle must lie inside the symbol and cover dark modules only. drawn collects
        // what they cover; overlapping rectangles are allowed.
        for (const QRect& q : DarkRectangles(m)) {
            ASSERT_TRUE(QRect(0, 0, m.columns, m.rows).contains(q)) << c.name;
            for (int r = q.top(); r <= q.bottom(); ++r)
                for (int col = q.left(); col <= q.right(); ++col) {
                    ASSERT_TRUE(m.isSet(r, col))
                        << c.name << " light module drawn at " << r << "," << col;
                    drawn.setBit(r * m.columns + col);
                }
        }
        // Equality with modules shows that every dark module was covered.
        EXPECT_EQ(drawn, m.modules) << c.name;
        int runs = 0;
        for (int r = 0; r < m.rows; ++r)
            for (int col = 0; col < m.columns; ++col)
                runs += m.isSet(r, col) && (col == 0 || !m.isSet(r, col - 1));
        // Only two-dimensional symbols wider than 20 columns are held to this bound. With integer
        // division, 100 runs allow at most 89 rectangles.
        if (!m.linear && m.columns > 20)
            EXPECT_LT(DarkRectangles(m).size(), runs * 9 / 10) << c.name;
    }
}

// A sub-report prints, under every main row, the rows its SQL text gives for that row:
// its header, one detail per row and its footer with the sub-report's own sums. The
// main row's values go into the text as literals, never as SQL.
TEST(Paginator, SubReportPrintsTheDetailRowsOfEachMainRow)
{
    // The second main row's an holds a double quote and the third is null, to show how each kind
    // of value enters the SQL text.
    MemoryTable main = makeTable({"an", "name"}, {{"A1", "ก"}, {"A\"2", "ข"}, {QVariant(), "ค"}});
    MemoryTable link;
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &main);
    pipes.set(QStringLiteral("DBPipeLineLink2"), &link);
    const QHash<QString, QList<QVariantList>> orders = {{"A1", {{"เช้า", 10}, {"กลางวัน", 20}}},
                                                        {"A\"2", {{"เย็น", 5}}}};
    QStringList queries;
    BuildOptions options;
    // runQuery stands in for the database. It records each SQL text, tells the main rows apart by
    // the literal in it, and fills the link table with that row's orders.
    options.runQuery = [&](const QString& sql, MemoryTable& rows, qsizetype) {
        queries << sql;
        const QString an = sql.contains("\"A1\"")   ? "A1"
                           : sql.contains("= null") ? QString()
                                                    : "A\"2";
        rows = makeTable({"meal", "qty"}, orders.value(an));
        return false;
    };
    const PageModel model = BuildReport(layoutFrom(R"json({
      "bands": [
        {"type": "detail", "height": 6, "items": [{"type": "field", "name": "patient", "field": "name", "width": 40, "height": 6}]},
        {"type": "subReport", "pipeline": "DBPipeLineLink2", "sql": "select meal, qty from orders where an = {an} and x = '{not a place}'",
         "bands": [
           {"type": "header", "height": 5, "items": [{"type": "expression", "name": "head", "expression": "'orders of ' + DBPipeline.name + ': ' + RecordCount('DBPipeLineLink2')", "width": 60, "height": 5}]},
           {"type": "detail", "height": 5, "items": [{"type": "field", "name": "order", "pipeline": "DBPipeLineLink2", "field": "meal", "left": 5, "width": 40, "height": 5}]},
           {"type": "footer", "height": 5, "items": [{"type": "aggregate", "name": "total", "function": "sum", "pipeline": "DBPipeLineLink2", "field": "qty", "format": "รวม 0", "width": 40, "height": 5}]}
         ]}
      ]})json"),
                                        pipes, options);
    ASSERT_EQ(model.pages.size(), 1);
    // A1's orders sum to 10 + 20 = 30. The null row gets no orders, so its header counts 0, no
    // detail prints and the footer sum is 0.
    EXPECT_EQ(model.pages.at(0).text().split(u'\n'),
              (QStringList{"ก", "orders of ก: 2", "เช้า", "กลางวัน", "รวม 30", "ข", "orders of ข: 1",
                           "เย็น", "รวม 5", "ค", "orders of ค: 0", "รวม 0"}));
    // {an} becomes a double-quoted literal with the value passed through SqlText, a null becomes
    // null, and the quoted '{not a place}' is left as written.
    EXPECT_EQ(
        queries,
        (QStringList{"select meal, qty from orders where an = \"A1\" and x = '{not a place}'",
                     "select meal, qty from orders where an = \"" + SqlText("A\"2") +
                         "\" and x = '{not a place}'",
                     "select meal, qty from orders where an = null and x = '{not a place}'"}));

    // A place that names no column, and a sub-report without a database, stop the print.
    struct Case {
        const char* json;
        bool withQuery;
        const char* expected;
    };
    const Case cases[] = {
        {R"json({"bands": [{"type": "subReport", "pipeline": "DBPipeLineLink2", "sql": "select {nosuch}",
           "bands": [{"type": "detail", "height": 5}]}]})json",
         true,
         "sub-report \"DBPipeLineLink2\": the SQL text's place {nosuch} is not a column of "
         "pipeline \"DBPipeline\""},
        {R"json({"bands": [{"type": "subReport", "pipeline": "DBPipeLineLink2", "sql": "select 1",
           "bands": [{"type": "detail", "height": 5}]}]})json",
         false, "sub-reports need a database"},
        {R"json({"bands": [{"type": "subReport", "pipeline": "DBPipeline", "sql": "select 1",
           "bands": [{"type": "detail", "height": 5}]}]})json",
         true, "a sub-report cannot fill the main pipeline"},
        {R"json({"bands": [{"type": "subReport", "pipeline": "DBPipeLineLink2", "sql": "select 1",
           "bands": [{"type": "header", "height": 5}]}]})json",
         true, "a sub-report needs a detail band"},
    };
    for (const Case& c : cases) {
        BuildOptions o;
        // Without runQuery the build has no way to run a sub-report's SQL, which the second case
        // expects to stop the print.
        if (c.withQuery)
            o.runQuery = [](const QString&, MemoryTable&, qsizetype) { return false; };
        const QString error =
            reportErrorOf([&] { BuildReport(layoutFrom(c.json, "SUB"), pipes, o); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << error.toStdString();
    }
}

// --- report cases as data ---------------------------------------------------------------
//
// Each folder of tests/reports/cases is one report: layout.json (the layout), data.json
// ({"clock": "yyyy-MM-ddThh:mm:ss" (optional), "pipelines": {"<name>": {"columns": [...],
// "rows": [[...], ...]}}}; a value is a text, a number, null, {"date": "yyyy-MM-dd"} or
// {"dateTime": "yyyy-MM-ddThh:mm:ss"}) and expected.txt: for every page a line "page N",
// then one line "item: text" for each text the page holds, in the page's order ("item:"
// for an empty text; a line break in a text is written as \n). A new case is a new
// folder; a failing case prints what the report gave, in the same form.

namespace
{

// GALLORAN_SOURCE_DIR is joined to the path at compile time, so the cases are read from the source
// tree.
const QString kCasesDir = QStringLiteral(GALLORAN_SOURCE_DIR "/tests/reports/cases");

std::vector<std::string> reportCaseNames()
{
    std::vector<std::string> names;
    // Each folder becomes one test; adding a folder adds a case without touching this file.
    for (const QString& name : QDir(kCasesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        names.push_back(name.toStdString());
    return names;
}

QByteArray caseFile(const QString& caseName, const char* file)
{
    QFile f(kCasesDir + u'/' + caseName + u'/' + QLatin1String(file));
    // A file that cannot be opened records a failure and yields an empty array, which then fails
    // the parse or the comparison.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

QVariant caseValue(const QJsonValue& v)
{
    if (v.isNull())
        return QVariant();
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers below 1e15 in magnitude are held exactly by a double, so the cast to
        // qlonglong loses nothing: 12 becomes the integer 12, while 12.5 stays a double.
        return d == std::floor(d) && std::abs(d) < 1e15 ? QVariant(qlonglong(d)) : QVariant(d);
    }
    const QJsonObject o = v.toObject();
    if (o.contains("date"))
        return QDate::fromString(o.value("date").toString(), Qt::ISODate);
    if (o.contains("dateTime"))
        return QDateTime::fromString(o.value("dateTime").toString(), Qt::ISODate);
    // Any other JSON value, an array or an object without either key, fails the case and stands as
    // null.
    ADD_FAILURE() << "a value of data.json that is not a text, number, null, date or dateTime";
    return QVariant();
}

// Only text primitives are listed, each as "name: text". An empty text gives "name:" with no
// space, a line break becomes the two characters \n, and the dump ends with a newline, so
// expected.txt must end with one too.
QString pagesDump(const PageModel& model)
{
    QStringList lines;
    for (int p = 0; p < model.pages.size(); ++p) {
        lines << QStringLiteral("page %1").arg(p + 1);
        for (const Primitive& item : model.pages.at(p).items)
            if (item.kind == Primitive::Kind::Text)
                lines << item.itemName + u':' +
                             (item.text.isEmpty() ? QString()
                                                  : u' ' + QString(item.text).replace(
                                                               u'\n', QStringLiteral("\\n")));
    }
    return lines.join(u'\n') + u'\n';
}

class ReportCase : public ::testing::TestWithParam<std::string>
{
protected:
    // A case's data.json may set the clock, so it is reset after every case.
    void TearDown() override { SetClockOverride(QDateTime()); }
};

} // namespace

TEST_P(ReportCase, PrintsTheExpectedTexts)
{
    const QString name = QString::fromStdString(GetParam());
    // The functions layouts call (Thai dates, money in words) as the programs have them.
    RegisterReportFunctions();
    QJsonParseError parseError;
    const QJsonObject data =
        QJsonDocument::fromJson(caseFile(name, "data.json"), &parseError).object();
    ASSERT_EQ(parseError.error, QJsonParseError::NoError)
        << "data.json: " << parseError.errorString().toStdString();
    if (data.contains("clock"))
        SetClockOverride(QDateTime::fromString(data.value("clock").toString(), Qt::ISODate));

    // A std::list never moves its elements when more are added, so the address each pipeline was
    // given stays valid; a vector could reallocate them.
    std::list<MemoryTable> tables; // the pipelines point into these
    PipelineSet pipes;
    const QJsonObject pipelines = data.value("pipelines").toObject();
    for (auto it = pipelines.begin(); it != pipelines.end(); ++it) {
        const QJsonObject table = it.value().toObject();
        QStringList columns;
        for (const QJsonValue& c : table.value("columns").toArray())
            columns << c.toString();
        QList<QVariantList> rows;
        for (const QJsonValue& r : table.value("rows").toArray()) {
            QVariantList row;
            for (const QJsonValue& v : r.toArray())
                row << caseValue(v);
            rows << row;
        }
        tables.push_back(makeTable(columns, rows));
        pipes.set(it.key(), &tables.back());
    }

    const PageModel model =
        BuildReport(ReportLayout::fromJson(caseFile(name, "layout.json"), name), pipes);
    EXPECT_EQ(pagesDump(model), QString::fromUtf8(caseFile(name, "expected.txt")))
        << "the report gave:\n"
        << pagesDump(model).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCase, ::testing::ValuesIn(reportCaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });
