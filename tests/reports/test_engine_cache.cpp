// What the report engine keeps between labels and between builds: compiled expressions,
// one script engine for several builds of a layout, and the fonts it measures with.
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include "data/MemoryTable.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/Layout.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ScriptEngine.h"
#include "reports/engine/TextMetrics.h"

#include <gtest/gtest.h>

using namespace galloran;
using namespace enginetest;

namespace
{

// The script counts its own runs and the beforeOpenData() events in globals that
// outlive one build when the engine is kept.
const char* kCountingLayout = R"json({
  "script": [
    "var scriptRuns = (typeof scriptRuns === 'undefined' ? 0 : scriptRuns) + 1;",
    "var opened = 0;",
    "function beforeOpenData() { opened += 1; }"
  ],
  "bands": [{"type": "detail", "height": 10, "items": [
    {"type": "expression", "name": "who", "expression": "'เตียง ' + DBPipeline.bed + ' ' + DBPipeline.name", "width": 60, "height": 5},
    {"type": "expression", "name": "runs", "expression": "scriptRuns + '/' + opened", "left": 60, "width": 20, "height": 5},
    {"type": "expression", "name": "printed", "expression": "PrintDate.getTime()", "left": 80, "width": 40, "height": 5},
    {"type": "field", "name": "npo", "field": "name", "visibleIf": "DBPipeline.diet == 'งดอาหาร'", "left": 120, "width": 30, "height": 5}
  ]}]})json";

} // namespace

TEST(ReportBuilder, LaterBuildsReuseTheScriptAndReadTheirOwnRows)
{
    const ReportLayout layout = ReportLayout::fromJson(kCountingLayout, QStringLiteral("ward run"));
    MemoryTable rows;
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &rows);
    ReportBuilder builder(layout, pipes);

    const int enginesBefore = ScriptEngine::createdCount();
    rows = makeTable({"bed", "name", "diet"}, {{"1", "ก", "ธรรมดา"}, {"2", "ข", "งดอาหาร"}});
    const PageModel first = builder.build();
    rows = makeTable({"bed", "name", "diet"}, {{"7", "ค", "งดอาหาร"}});
    const PageModel second = builder.build();
    rows = makeTable({"bed", "name", "diet"}, {});
    const PageModel empty = builder.build();
    EXPECT_EQ(ScriptEngine::createdCount() - enginesBefore, 1);

    EXPECT_EQ(texts(first, "who"), (QStringList{"เตียง 1 ก", "เตียง 2 ข"}));
    EXPECT_EQ(texts(first, "npo"), QStringList{"ข"});
    EXPECT_EQ(texts(second, "who"), QStringList{"เตียง 7 ค"});
    EXPECT_EQ(texts(second, "npo"), QStringList{"ค"});
    EXPECT_TRUE(texts(empty, "who").isEmpty());
    // The script ran once; beforeOpenData() before each build.
    EXPECT_EQ(texts(first, "runs"), (QStringList{"1/1", "1/1"}));
    EXPECT_EQ(texts(second, "runs"), QStringList{"1/2"});
    // One print time for the whole run.
    EXPECT_EQ(texts(first, "printed").first(), texts(second, "printed").first());

    // The second build prints what a build of its own would.
    rows = makeTable({"bed", "name", "diet"}, {{"7", "ค", "งดอาหาร"}});
    const PageModel alone = BuildReport(layout, pipes);
    EXPECT_EQ(texts(alone, "who"), texts(second, "who"));
    EXPECT_EQ(texts(alone, "npo"), texts(second, "npo"));
}

TEST(ReportBuilder, AnErrorInOneBuildLeavesTheNextBuildWorking)
{
    const ReportLayout layout = ReportLayout::fromJson(R"json({
      "bands": [{"type": "detail", "height": 10, "items": [
        {"type": "expression", "name": "x", "expression": "DBPipeline.v.toFixed(1)", "width": 60, "height": 5}
      ]}]})json",
                                                       QStringLiteral("L"));
    MemoryTable rows;
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &rows);
    ReportBuilder builder(layout, pipes);
    rows = makeTable({"v"}, {{QVariant()}}); // null has no toFixed
    EXPECT_TRUE(
        reportErrorOf([&] { builder.build(); }).contains("detail, item \"x\", line 1: TypeError"));
    rows = makeTable({"v"}, {{2.5}});
    EXPECT_EQ(texts(builder.build(), "x"), QStringList{"2.5"});
}

TEST(ReportScript, ExpressionOutcomesThroughOneEngine)
{
    ScriptEngine engine(QStringLiteral("L"));
    // Globals whose names a wrapper around the expressions might also use.
    engine.run(QStringLiteral("var f = 'F', e = 'E', thrown = 'T', s = 'S';"));
    struct Case {
        const char* expression;
        const char* text;  // the printed text, when it does not throw
        const char* error; // part of the error, when it throws
    };
    const Case cases[] = {
        {"f + e + thrown + s", "FETS", nullptr},
        {"new Error('returned, not thrown')", "Error: returned, not thrown", nullptr},
        {"(function() { throw 'a plain value'; })()", nullptr, "item \"c\": a plain value"},
        {"(function() { throw undefined; })()", nullptr, "item \"c\": undefined"},
        {"noSuchName", nullptr, "item \"c\", line 1: ReferenceError: noSuchName is not defined"},
        {"1 + 1 // a comment at the end", "2", nullptr},
        {"undefined", "", nullptr},
        {"null", "", nullptr},
    };
    for (int round = 0; round < 2; ++round) { // the second round runs the compiled ones
        for (const Case& c : cases) {
            const QString expression = QString::fromUtf8(c.expression);
            if (c.error) {
                const QString error = reportErrorOf(
                    [&] { engine.evaluate(expression, QStringLiteral("item \"c\"")); });
                EXPECT_TRUE(error.contains(QString::fromUtf8(c.error)))
                    << c.expression << " gave " << error.toStdString();
            } else {
                EXPECT_EQ(ScriptEngine::displayText(engine.evaluate(expression)),
                          QString::fromUtf8(c.text))
                    << c.expression;
            }
        }
    }
    // The same text compiled for another item names that item in its errors.
    const int a = engine.compile(QStringLiteral("nope"), QStringLiteral("item \"a\""));
    const int b = engine.compile(QStringLiteral("nope"), QStringLiteral("item \"b\""));
    EXPECT_NE(a, b);
    EXPECT_EQ(engine.compile(QStringLiteral("nope"), QStringLiteral("item \"a\"")), a);
    EXPECT_TRUE(reportErrorOf([&] { engine.evaluate(b); }).contains("item \"b\""));
}

TEST(TextMetrics, MeasurementsStayTheSameWhileManyFontsComeAndGo)
{
    const QString text = QStringLiteral("น้ำ ที่ นั้น ทั้ง HN 123456");
    FontSpec font;
    font.family = QStringLiteral("Garuda");
    font.size = 12;
    const double width = TextWidthMm(text, font);
    const double height = TextHeightMm(text, font, 30, true);
    const double fitted = FittingFontSize(text, font, QSizeF(30, 5), false);
    ASSERT_GT(width, 10);
    // More fonts than the engine keeps: the first is built again when it is asked for.
    for (int i = 0; i < 600; ++i) {
        FontSpec other = font;
        other.size = 4 + i * 0.05;
        TextWidthMm(text, other);
    }
    ClearTextFitCache();
    EXPECT_DOUBLE_EQ(TextWidthMm(text, font), width);
    EXPECT_DOUBLE_EQ(TextHeightMm(text, font, 30, true), height);
    EXPECT_DOUBLE_EQ(FittingFontSize(text, font, QSizeF(30, 5), false), fitted);
    EXPECT_LT(fitted, 12);
    // Line breaks: CR LF and LF end a paragraph.
    EXPECT_DOUBLE_EQ(TextHeightMm(QStringLiteral("a\r\nb\nc"), font, 30, false),
                     3 * TextHeightMm(QStringLiteral("a"), font, 30, false));
}

// The fitted size is the one a walk down in half points finds: the largest of the size,
// the size - 0.5, ... (above 4) at which the text's height and width fit the box, else 4.
// Boxes too low for the size, too narrow, both, and roomy; one line and wrapped.
TEST(TextMetrics, FittedSizeIsTheLargestHalfPointStepThatFits)
{
    const auto walked = [](const QString& text, FontSpec f, const QSizeF& box, bool wrap) {
        const double from = f.size;
        for (int step = 0;; ++step) {
            f.size = qMax(4.0, from - 0.5 * step);
            if (TextHeightMm(text, f, box.width(), wrap) <= box.height() + 0.01 &&
                (wrap || TextWidthMm(text, f) <= box.width() + 0.01))
                return f.size;
            if (f.size <= 4)
                return 4.0;
        }
    };
    const QString texts[] = {
        QStringLiteral("หอผู้ป่วยอายุรกรรมชาย 1"), QStringLiteral("นางสาวพรรณนิภา ศรีสุวรรณวงศ์ใหญ่"),
        QStringLiteral("HN 0001234  AN 670001037"), QStringLiteral("เตียง 12"), QStringLiteral("W")};
    const QSizeF boxes[] = {{42, 4.4}, {51, 5}, {20, 4.4}, {12, 9}, {60, 20}, {8, 3}, {3, 2}};
    for (const char* family : {"Loma", "TlwgTypo"})
        for (double size : {9.0, 12.0, 13.0, 30.0})
            for (const QString& text : texts)
                for (const QSizeF& box : boxes)
                    for (bool wrap : {false, true}) {
                        FontSpec f;
                        f.family = QString::fromLatin1(family);
                        f.size = size;
                        f.bold = size == 12;
                        ClearTextFitCache();
                        EXPECT_DOUBLE_EQ(FittingFontSize(text, f, box, wrap),
                                         walked(text, f, box, wrap))
                            << family << " " << size << " " << text.toStdString() << " in "
                            << box.width() << "x" << box.height() << (wrap ? " wrapped" : "");
                    }
}

TEST(TextMetrics, KeptTextLayoutsDrawWhatAFreshLayoutDraws)
{
    // One page of texts: Thai and Latin, wrapped in a wide and in a narrow box, centred and
    // right-aligned. Its first drawing lays every text out; later ones draw kept layouts,
    // also after more other texts than are kept came between.
    const auto text = [](const QString& t, const QRectF& rect, Qt::Alignment align, bool wrap) {
        Primitive p;
        p.kind = Primitive::Kind::Text;
        p.text = t;
        p.rect = rect;
        p.align = align;
        p.wordWrap = wrap;
        p.font.family = QStringLiteral("Garuda");
        p.font.size = 11;
        return p;
    };
    const QString thai = QStringLiteral("อาหารอ่อน ไม่เผ็ด แพ้อาหารทะเล ทุกมื้อ HN 6400314");
    Page page;
    page.size = QSizeF(80, 60);
    page.items = {text(thai, QRectF(2, 2, 76, 12), Qt::AlignLeft | Qt::AlignTop, true),
                  text(thai, QRectF(2, 16, 30, 24), Qt::AlignHCenter | Qt::AlignVCenter, true),
                  text(QStringLiteral("1,234"), QRectF(2, 42, 76, 8), Qt::AlignRight, false),
                  text(QStringLiteral("a\r\nb"), QRectF(2, 50, 76, 9), Qt::AlignLeft, false)};
    const QImage first = RenderPageImage(page, 150);
    EXPECT_EQ(RenderPageImage(page, 150), first);
    Page others;
    others.size = page.size;
    for (int i = 0; i < 1200; ++i)
        others.items << text(QString::number(i), QRectF(2, 2, 20, 8), Qt::AlignLeft, false);
    RenderPageImage(others, 150);
    EXPECT_EQ(RenderPageImage(page, 150), first);
    // The same text from the same corner in a narrow and then in a wide box: more lines in
    // the narrow one; the width is part of what is kept.
    Page narrow;
    narrow.size = page.size;
    narrow.items = {text(thai, QRectF(2, 2, 30, 40), Qt::AlignLeft | Qt::AlignTop, true)};
    Page wide = narrow;
    wide.items[0].rect = QRectF(2, 2, 76, 40);
    EXPECT_NE(RenderPageImage(narrow, 150), RenderPageImage(wide, 150));
}

TEST(Paginator, SymbolsEncodedAlongsideTheLabelsLandOnTheirOwnLabels)
{
    const ReportLayout layout = ReportLayout::fromJson(R"json({
      "labels": {"columns": 3, "rows": 8, "width": 70, "height": 37},
      "bands": [{"type": "detail", "height": 37, "items": [
        {"type": "barcode", "name": "qr", "symbology": "qr", "expression": "'GLN1|' + DBPipeline.an", "width": 12, "height": 12},
        {"type": "barcode", "name": "bar", "symbology": "code128", "field": "hn", "top": 14, "width": 60, "height": 8},
        {"type": "expression", "name": "check", "expression": "DBPipeline.an.length > 20 ? nope() : 'ok'", "top": 24, "width": 60, "height": 5}
      ]}]})json",
                                                       QStringLiteral("CODES"));
    QList<QVariantList> rows;
    for (int i = 0; i < 60; ++i) // three sheets; the hn repeats, the an does not
        rows << QVariantList{QStringLiteral("6702%1").arg(i, 5, 10, QLatin1Char('0')),
                             QStringLiteral("HN%1").arg(i % 7)};
    MemoryTable data = makeTable({"an", "hn"}, rows);
    PipelineSet pipes;
    pipes.set(QStringLiteral("DBPipeline"), &data);
    const PageModel model = BuildReport(layout, pipes);
    int labels = 0;
    for (const Page& page : model.pages) {
        const auto qr = page.itemsNamed(QStringLiteral("qr"));
        const auto bar = page.itemsNamed(QStringLiteral("bar"));
        ASSERT_EQ(qr.size(), bar.size());
        for (int i = 0; i < qr.size(); ++i, ++labels) {
            const BarcodeMatrix want = EncodeBarcode(QStringLiteral("qr"), qr[i]->text, {});
            EXPECT_EQ(qr[i]->barcode.columns, want.columns);
            EXPECT_EQ(qr[i]->barcode.modules, want.modules) << qr[i]->text.toStdString();
            EXPECT_EQ(bar[i]->barcode.modules,
                      EncodeBarcode(QStringLiteral("code128"), bar[i]->text, {}).modules);
        }
    }
    EXPECT_EQ(labels, 60);

    // A value the symbol cannot hold at one label is the error, also when a later label
    // fails in its script.
    rows[10][1] = QStringLiteral("เอชเอ็น");
    rows[20][0] = QStringLiteral("an that is far too long for the check");
    data = makeTable({"an", "hn"}, rows);
    const QString error = reportErrorOf([&] { BuildReport(layout, pipes); });
    EXPECT_TRUE(error.startsWith(
        "Layout \"CODES\": detail, item \"bar\": the code128 code cannot hold \"เอชเอ็น\": "))
        << error.toStdString();
}
