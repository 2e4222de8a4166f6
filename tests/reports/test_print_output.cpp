// Where a print goes from the window: "Print to file" of the preview's print dialog (a full
// disk, a link at the name), a printer's calibration from the settings, and a sub-report
// whose text gives far more rows than a print can hold.
#include "FullDisk.h"
#include "TestSupport.h"

#include "data/BoundedQuery.h"
#include "data/DSDM.h"
#include "data/IniFile.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "reports/ReportPrint.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "ui/ModalSeam.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace galloran;

// Readable values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace
{

// Two detail lines of 6 mm per row, one A4 page for a few rows.
const char* kListLayout = R"json({
  "page": {"size": "A4", "margins": 10},
  "bands": [{"type": "detail", "height": 6, "items": [
    {"type": "field", "name": "row", "field": "ward", "width": 180, "height": 6}]}]})json";

QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The process's peak resident memory in kB, and its reset (Linux 4.0 and later).
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

class PrintOutputTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::TestDb::freshAndConnect(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", QDir::toNativeSeparators(m_temp.path()).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_temp.path().toLocal8Bit()); // the printer offsets
        exec("delete from reporttemplate");
        testsupport::clearShownMessages();
        SetPrintOutput({});
    }
    void TearDown() override
    {
        ClearModalResponders();
        qunsetenv("TMPDIR");
        qunsetenv("XDG_CONFIG_HOME");
    }

    static void exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(TDSDM::instance()->DSDBConnection());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    static void addTemplate(const QString& name, const QByteArray& layout, const QString& sql)
    {
        exec("insert into reporttemplate (name, template, sqltext, sqlparam, script, script_dfm) "
             "values (?, ?, ?, NULL, NULL, NULL)",
             {name, layout, sql});
    }

    // Prints LIST from the window and, in its preview, chooses "Print to file" with `pdf`
    // as the print dialog does, then prints. The error the print ends with, if any.
    static QString saveFromPreview(const QString& pdf, const testsupport::FullDisk* disk = nullptr)
    {
        bool previewShown = false;
        PushModalResponder([&](QDialog* dialog) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
            if (!preview)
                return int(QDialog::Rejected);
            previewShown = true;
            auto* widget = preview->findChild<QPrintPreviewWidget*>();
            if (!widget)
                return int(QDialog::Rejected);
            widget->updatePreview(); // what the preview shows is no file
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            std::optional<testsupport::FullDisk::Limit> limit;
            if (disk)
                limit.emplace(*disk);
            widget->print();
            return int(QDialog::Accepted);
        });
        const QString error = errorOf([] { PrintReportWithParam("LIST"); });
        EXPECT_TRUE(previewShown);
        return error;
    }

    QTemporaryDir m_temp;
};

// "Print to file" on a disk that fills up: a message in Thai that names the file, the
// cause and what to do; the PDF that was there is untouched and no half file is left.
// On a disk with room the PDF holds the preview's page; a link at the name is replaced.
TEST_F(PrintOutputTest, PrintToFileFromThePreviewIsWholeOrReportedInThai)
{
    addTemplate("LIST", kListLayout, "select ward from ward order by ward");
    testsupport::FullDisk disk(4096); // the old list takes what is left
    ASSERT_TRUE(disk.valid());
    const QString pdf = disk.path(QStringLiteral("list.pdf"));
    {
        QFile before(pdf);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("yesterday's list");
    }
    const QString error = saveFromPreview(pdf, &disk);
    EXPECT_TRUE(error.startsWith(QStringLiteral("บันทึกไฟล์ PDF ไม่สำเร็จ\nไฟล์: ") + pdf +
                                 QStringLiteral("\nสาเหตุ: ดิสก์เต็ม (")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(
        "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้น หรือเลือกโฟลเดอร์อื่น แล้วสั่งพิมพ์ใหม่")))
        << error.toStdString();
    EXPECT_EQ(bytesOf(pdf), "yesterday's list");
    EXPECT_EQ(disk.files(), QStringList{QStringLiteral("list.pdf")});

    // Room on the disk, and a link planted at the name.
    const QString victim = m_temp.filePath(QStringLiteral("victim.txt"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString roomy = m_temp.filePath(QStringLiteral("list.pdf"));
    ASSERT_TRUE(QFile::link(victim, roomy));
    EXPECT_EQ(saveFromPreview(roomy), "<no error>");
    EXPECT_FALSE(QFileInfo(roomy).isSymLink());
    EXPECT_TRUE(bytesOf(roomy).startsWith("%PDF-"));
    EXPECT_EQ(bytesOf(victim), "keep me");
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());
}

// A calibration that is not one (nan, inf, far off, not two numbers) is refused with a
// message that names the setting, and nothing is painted with it; where there is a
// default printer, its bad calibration stops the print before the preview. An empty
// entry and good ones give their offsets.
TEST_F(PrintOutputTest, APrinterOffsetThatIsNoCalibrationIsRefusedNamingTheSetting)
{
    const QString file = DefaultConnectionIniFile();
    for (const char* value : {"nan 0", "0 nan", "inf 1", "-inf -inf", "1e400 0", "0 120",
                              "-50.5 0", "left up", "1.5", "1 2 3"}) {
        ASSERT_TRUE(IniFile(file).writeString("PRINTER-OFFSET", "KitchenLabel", value));
        EXPECT_EQ(errorOf([] { PrinterOffsetMm("KitchenLabel"); }),
                  QStringLiteral("The printer offset setting [PRINTER-OFFSET] KitchenLabel=%1 in "
                                 "%2 is not valid: it must be two numbers of millimetres between "
                                 "-50 and 50, right then down (for example \"-1.5 0.8\"). "
                                 "Nothing was printed; correct or remove the setting, then print "
                                 "again.")
                      .arg(QString::fromLatin1(value), file));
    }
    const std::pair<const char*, QPointF> good[] = {
        {"", QPointF()}, {"-1.5  0.8", QPointF(-1.5, 0.8)}, {"50 -50", QPointF(50, -50)}};
    for (const auto& [value, offset] : good) {
        ASSERT_TRUE(IniFile(file).writeString("PRINTER-OFFSET", "KitchenLabel", value));
        EXPECT_EQ(PrinterOffsetMm("KitchenLabel"), offset) << value;
    }

    // Painting itself refuses such an offset.
    PageModel model;
    model.layoutName = QStringLiteral("LIST");
    model.pages.append(Page{QSizeF(50, 50), {}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QPointF offset : {QPointF(nan, 0), QPointF(0, INFINITY), QPointF(0, -51)}) {
        QPdfWriter writer(m_temp.filePath(QStringLiteral("offset.pdf")));
        EXPECT_TRUE(errorOf([&] { PaintPages(model, writer, offset); })
                        .endsWith(u"is not a calibration (at most 50 mm either way)"));
    }

    const QString printer = QPrinter(QPrinter::HighResolution).printerName();
    if (printer.isEmpty())
        return; // no print service here: the window prints to no printer
    addTemplate("LIST", kListLayout, "select ward from ward order by ward");
    ASSERT_TRUE(IniFile(file).writeString("PRINTER-OFFSET", printer, "nan nan"));
    int dialogs = 0;
    PushModalResponder([&](QDialog*) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(errorOf([] { PrintReportWithParam("LIST"); }).contains(u"[PRINTER-OFFSET]"));
    EXPECT_EQ(dialogs, 0) << "no preview";
}

// A sub-report whose text gives three million rows for one row: the print stops at the
// page limit (a detail of 20 mm: 15 a page) or at the sub-report's own row limit (a detail
// that may be hidden takes no room), having kept only the rows it could use. The peak
// memory of the print stays far below what three million rows take (865 MB).
TEST_F(PrintOutputTest, ASubReportOfMillionsOfRowsStopsWithoutLoadingThem)
{
    if (GetSQLVariantData("select count(*) from seq_1_to_3").toInt() != 3)
        GTEST_SKIP() << "the server has no sequence tables";
    struct Case {
        const char* name;
        const char* detail;
        QString error;
    };
    const Case cases[] = {
        {"TALL", R"("height": 20)", QStringLiteral("layout too large (more than 2000 pages in one print)")},
        {"HIDDEN", R"("height": 5, "visibleIf": "DBPipeLineLink1.seq % 1000 == 0")",
         QStringLiteral("layout too large (sub-report \"DBPipeLineLink1\" has more than 100000 "
                        "rows for one row of pipeline \"DBPipeline\")")},
    };
    for (const Case& c : cases) {
        const QByteArray layout = QByteArray(R"json({
          "page": {"size": "A4", "margins": 10},
          "bands": [
            {"type": "detail", "height": 6, "items": [{"type": "field", "name": "w", "field": "ward", "width": 40, "height": 6}]},
            {"type": "subReport", "pipeline": "DBPipeLineLink1", "sql": "select seq from seq_1_to_3000000",
             "bands": [{"type": "detail", )json") +
                                  c.detail + R"json(, "items": [
               {"type": "field", "name": "n", "pipeline": "DBPipeLineLink1", "field": "seq", "width": 40, "height": 5}]}]}]})json";
        addTemplate(c.name, layout, "select ward from ward order by ward limit 1");
        ASSERT_TRUE(resetPeak());
        const long before = peakKb();
        const QString error = errorOf([&] { BuildReportWithParam(c.name, {}); });
        const long grown = peakKb() - before;
        EXPECT_TRUE(error.endsWith(c.error)) << c.name << ": " << error.toStdString();
        EXPECT_LT(grown, 150 * 1024) << c.name << ": the peak grew by " << grown << " kB";
        std::printf("%s: the print's peak memory grew by %ld kB\n", c.name, grown);
    }

    // The data layer's half: at most the rows asked for, and whether there were more.
    MemoryTable rows;
    EXPECT_TRUE(GetSQLDataUpTo("select seq, concat(\"n\", seq) as t, null as z from "
                               "seq_1_to_3000000",
                               rows, 1000));
    ASSERT_EQ(rows.rowCount(), 1000);
    EXPECT_EQ(rows.text(999, 1), "n1000");
    EXPECT_TRUE(rows.isNull(0, "z"));
    EXPECT_FALSE(GetSQLDataUpTo("select seq from seq_1_to_1000", rows, 1000));
    EXPECT_EQ(rows.rowCount(), 1000);
    // The connection serves the next statement.
    EXPECT_EQ(GetSQLVariantData("select 41 + 1").toInt(), 42);
}

} // namespace
