// "ส่งออก Excel" from both grids: the workbook written to "export.xls" in the temporary
// folder is read back from its XML parts, and the open step goes through the seam.
#include "TestSupport.h"

#include "data/DSDM.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/BoardTab.h"
#include "kitchen/SummaryTab.h"
#include "kitchen/export/ExcelWorkbook.h"
#include "kitchen/export/GridExport.h"
#include "ui/DataGrid.h"
#include "ui/LookupComboBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

using namespace galloran;

namespace
{

// This is one spreadsheet cell as readSheet decodes it from the worksheet XML.
struct Cell {
    QString type;  // the "t" attribute: "s" shared text, "b" boolean, empty for a number
    QString style; // the "s" attribute (a date or number format when set)
    QString value; // the text for shared strings, otherwise the stored value
};

// A worksheet read back: rows of cells by column letter order (no gaps expected).
struct Sheet {
    QVector<QVector<Cell>> rows;
    // QVector::value returns a default Cell for an out-of-range r or c, so a missing cell reads as
    // empty text instead of asserting.
    QString text(int r, int c) const { return rows.value(r).value(c).value; }
};

// This runs the external unzip -p, which writes one part of the archive to standard output, and
// waits up to 30 seconds. Failures are reported with EXPECT, so the caller still gets whatever
// output there was.
QByteArray unzipPart(const QString& file, const QString& part)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << part.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The leading letters of a cell reference are read as bijective base 26, and the result is
// returned zero-based. For example, "B7" gives 2, so column 1. "AA3" gives 1*26+1=27, so column
// 26. Only capital letters give these values.
int columnOf(QStringView ref)
{
    int c = 0;
    for (QChar ch : ref) {
        if (!ch.isLetter())
            break;
        c = c * 26 + (ch.unicode() - 'A' + 1);
    }
    return c - 1;
}

// Shared strings are read first, because cells of type "s" store only an index into that list.
Sheet readSheet(const QString& file)
{
    QStringList shared;
    {
        QXmlStreamReader x(unzipPart(file, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            // One si element may hold several t runs. Their text is joined into a single shared
            // string.
            if (x.isStartElement() && x.name() == u"si") {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == u"t" && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == u"si") {
                inSi = false;
                shared.append(current);
            }
        }
        EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    }
    Sheet sheet;
    QXmlStreamReader x(unzipPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    Cell cell;
    int col = -1;
    while (!x.atEnd()) {
        x.readNext();
        // Each row element starts a new row. The cells that follow are added to the last row.
        if (x.isStartElement() && x.name() == u"row") {
            sheet.rows.append(QVector<Cell>());
        } else if (x.isStartElement() && x.name() == u"c") {
            const auto a = x.attributes();
            // The cell is reset at each c element, so a cell with no v element keeps an empty
            // value instead of the previous cell's.
            cell = Cell{a.value("t").toString(), a.value("s").toString(), {}};
            col = columnOf(a.value("r"));
        } else if (x.isStartElement() && x.name() == u"v") {
            cell.value = x.readElementText();
            // An index outside the shared list gives an empty string through QStringList::value.
            if (cell.type == u"s")
                cell.value = shared.value(cell.value.toInt());
        } else if (x.isEndElement() && x.name() == u"c") {
            auto& row = sheet.rows.last();
            // Empty cells are padded in so that a cell's position in the row equals its column.
            // For example, col 2 on a row of one cell appends one empty Cell and then the cell.
            while (row.size() < col)
                row.append(Cell{});
            row.append(cell);
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return sheet;
}

// This is Excel's day serial counted from 1899-12-30. For example, 1900-01-01 gives 2.
double excelDate(const QDate& d)
{
    return QDate(1899, 12, 30).daysTo(d);
}

class Export : public ::testing::Test
{
protected:
    // The database is made fresh once for the suite. TMPDIR is pointed at the temporary directory
    // before any test, so ExportFilePath lands there, as the first test checks.
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        tempDir = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(tempDir->path()));
    }
    // Deleting the QTemporaryDir removes the directory and the files the tests wrote into it.
    static void TearDownTestSuite()
    {
        delete tempDir;
        tempDir = nullptr;
    }

    // The opener is replaced by one that records each URL and returns openerAnswer. An earlier
    // export file is removed so the existence checks reflect only this test. Then the ward,
    // weekday and meal lookups are loaded into data.
    void SetUp() override
    {
        testsupport::clearShownMessages();
        opened.clear();
        SetFileOpener([this](const QUrl& url) {
            opened.append(url);
            return openerAnswer;
        });
        QFile::remove(ExportFilePath());
        GetSQLData(QStringLiteral("select * from ward"), data.ward_cds);
        GetSQLData(QStringLiteral("select * from oapp_week_day"), data.oapp_week_day_cds);
        GetSQLData(QStringLiteral("select * from meal"), data.meal_cds);
    }
    // An empty function object is passed to undo this fixture's opener after each test.
    void TearDown() override { SetFileOpener({}); }

    // EXPECT_NE rather than ASSERT is used here, so the helper returns null on failure and the
    // caller asserts.
    static QAction* action(QWidget* owner, const char* name)
    {
        auto* a = owner->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    static QTemporaryDir* tempDir;
    KitchenData data;
    QList<QUrl> opened;
    bool openerAnswer = true;
};

QTemporaryDir* Export::tempDir = nullptr;

TEST_F(Export, FileIsExportXlsInTheTemporaryFolder)
{
    // Concatenating GetTempDir with the file name must give the same path, so GetTempDir's result
    // ends in a separator.
    EXPECT_EQ(ExportFilePath(), QDir(tempDir->path()).filePath(QStringLiteral("export.xls")));
    EXPECT_EQ(ExportFilePath(), GetTempDir() + QStringLiteral("export.xls"));
}

TEST_F(Export, BoardGridWritesCaptionsAllRowsAndTypedCells)
{
    BoardTab board(&data);
    board.wardListReloaded();
    board.ward_select->selectRow(0); // ward "01": 30 admitted patients
    ASSERT_EQ(data.ipt_show_cds.rowCount(), 30);

    QAction* excel = action(&board, "Excel1");
    ASSERT_NE(excel, nullptr);
    EXPECT_EQ(excel->text(), "ส่งออก Excel");
    EXPECT_EQ(board.cxGrid1->popupMenu()->objectName(), "PopupMenu1");
    EXPECT_TRUE(board.cxGrid1->popupMenu()->actions().contains(excel));

    // A hidden column stays out of the workbook.
    board.cxGrid1->view()->setColumnHidden(2, true); // hn
    excel->trigger();

    const QString file = ExportFilePath();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());

    const Sheet s = readSheet(file);
    // 31 rows means one caption row plus the 30 patients.
    ASSERT_EQ(s.rows.size(), 31);
    QStringList captions;
    for (const Cell& c : s.rows.at(0))
        captions << c.value;
    EXPECT_EQ(captions, (QStringList{"เลือก", "an", "วันที่รับเข้า", "เวลารับ", "pname", "อายุ", "เตียง",
                                     "วันนอน", "ประเภทห้อง", "ค่าใช้จ่าย", "rtname", "แผนก",
                                     "admdoctor_name", "อาหารมื้อนี้", "หมายเหตุ/แพ้อาหาร"}));

    // First board row: AN 670001031, admitted 2024-05-03 07:04:00, ticked (spclty "N").
    QSqlQuery q(TDSDM::instance()->DSDBConnection());
    ASSERT_TRUE(q.exec("select concat(p.pname,p.fname,' ',p.lname), s.income, s.age_y "
                       "from ipt i join patient p on p.hn=i.hn join an_stat s on s.an=i.an "
                       "where i.an='670001031'"));
    ASSERT_TRUE(q.next());
    const QVector<Cell>& r = s.rows.at(1);
    EXPECT_EQ(r.at(0).value, "✓");
    EXPECT_EQ(r.at(1).type, "s");
    EXPECT_EQ(r.at(1).value, "670001031");
    EXPECT_EQ(r.at(2).type, "");
    EXPECT_FALSE(r.at(2).style.isEmpty()); // a date format
    EXPECT_DOUBLE_EQ(r.at(2).value.toDouble(), excelDate(QDate(2024, 5, 3)));
    EXPECT_EQ(r.at(3).type, "");
    // A time is a fraction of a day: 07:04 is 25440 seconds, and 25440/86400 is about 0.2944.
    EXPECT_NEAR(r.at(3).value.toDouble(), (7 * 3600 + 4 * 60) / 86400.0, 1e-9);
    EXPECT_EQ(r.at(4).type, "s");
    EXPECT_EQ(r.at(4).value, q.value(0).toString()); // Thai name intact
    EXPECT_TRUE(r.at(4).value.contains(QStringLiteral("นา")) ||
                r.at(4).value.contains(QStringLiteral("ด.")));
    EXPECT_EQ(r.at(5).type, "");
    EXPECT_EQ(r.at(5).value.toInt(), q.value(2).toInt());
    // Column 9 must be a number cell equal to the patient's income from an_stat.
    EXPECT_EQ(r.at(9).type, "");
    EXPECT_DOUBLE_EQ(r.at(9).value.toDouble(), q.value(1).toDouble());

    // The rows in the board's order: the AN column read back matches the grid.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(s.text(i + 1, 1), data.ipt_show_cds.text(i, QStringLiteral("an")));
}

TEST_F(Export, SummaryGridOverwritesTheSameFile)
{
    // Something else was exported before: the summary export replaces it.
    {
        QFile old(ExportFilePath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // A 100000-byte file of 'x' is not a zip archive, so readSheet only succeeds if the export
        // replaced it completely.
        old.write(QByteArray(100000, 'x'));
    }
    SummaryTab tab(&data);
    tab.wardListReloaded();
    tab.mealListReloaded();
    tab.weekdayListReloaded();
    tab.ward_check->selectRow(0);       // "01"
    tab.date_week_select->selectRow(0); // Monday
    tab.meal_check->selectRow(0);       // "1"
    // Calling the timer handler directly fills the summary grid without waiting for the timer.
    tab.Timer_sumTimer();
    const int rows = tab.ipt_show_sum_ds->rowCount();
    ASSERT_GT(rows, 3);

    QAction* item = action(&tab, "MenuItem1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "ส่งออก Excel");
    EXPECT_EQ(tab.cxGrid2->popupMenu()->objectName(), "PopupMenu2");
    item->trigger();
    EXPECT_EQ(opened.size(), 1);

    const Sheet s = readSheet(ExportFilePath());
    // The sheet holds the caption row plus one row per model row, with the first column numbering
    // rows from 1.
    ASSERT_EQ(s.rows.size(), rows + 1);
    EXPECT_EQ(s.text(0, 0), "ลำดับ");
    EXPECT_EQ(s.text(0, 1), "name");
    EXPECT_EQ(s.text(0, 2), "จำนวน");
    bool foundPlain = false;
    for (int r = 1; r <= rows; ++r) {
        EXPECT_EQ(s.rows.at(r).at(0).type, "");
        EXPECT_EQ(s.text(r, 0), QString::number(r));
        EXPECT_EQ(s.rows.at(r).at(2).type, ""); // counts are numbers
        const GridModel* m = tab.ipt_show_sum_ds;
        EXPECT_EQ(s.text(r, 1), m->data(m->index(r - 1, 1)).toString());
        if (s.text(r, 1) == QStringLiteral("อาหารธรรมดา")) {
            foundPlain = true;
            // The count expected for this row comes from the test database's data.
            EXPECT_EQ(s.text(r, 2), "12");
        }
    }
    EXPECT_TRUE(foundPlain);
}

TEST_F(Export, OpenFailureIsReportedAndTheFileStays)
{
    openerAnswer = false; // a machine without a program for the file
    SummaryTab tab(&data);
    // Nothing is selected, so the grid is empty. Its first popup action still writes a workbook
    // with only the caption row.
    tab.cxGrid2->popupMenu()->actions().value(0)->trigger(); // an empty grid exports too
    const QString file = ExportFilePath();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(opened.size(), 1);
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_TRUE(testsupport::shownMessages().at(0).contains(file));
    EXPECT_EQ(readSheet(file).rows.size(), 1); // the header row only
}

TEST_F(Export, WriteFailureIsReportedAndNothingOpens)
{
    const QString file = ExportFilePath();
    // A directory is created where the file should go, so writing fails. ExportGridToExcel then
    // returns false and never calls the opener.
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file should go
    SummaryTab tab(&data);
    EXPECT_FALSE(ExportGridToExcel(*tab.cxGrid2));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(testsupport::shownMessages().size(), 1);
    EXPECT_TRUE(testsupport::shownMessages().at(0).contains(file));
    QDir(file).removeRecursively();
}

TEST_F(Export, ValuesOutsideTheUsualTypesKeepTheirCells)
{
    const QString file = QDir(tempDir->path()).filePath(QStringLiteral("values.xlsx"));
    SheetData sheet;
    sheet.columns = {{"วันเวลา", false, 0}, {"old", false, 0},  {"long", false, 0},
                     {"flag", false, 0},   {"none", false, 0}, {"money", true, 120}};
    sheet.rows = {{QDateTime(QDate(2024, 6, 10), QTime(12, 0)), QDate(1850, 1, 1),
                   QString(40000, u'ก'), true, QVariant(), 1234.5}};
    // WriteExcelWorkbook returns an empty string on success. Elsewhere that string is text to
    // report.
    ASSERT_EQ(WriteExcelWorkbook(file, sheet), QString());
    const Sheet s = readSheet(file);
    ASSERT_EQ(s.rows.size(), 2);
    const QVector<Cell>& r = s.rows.at(1);
    // A date-time at noon is the day's serial plus 0.5.
    EXPECT_DOUBLE_EQ(r.at(0).value.toDouble(), excelDate(QDate(2024, 6, 10)) + 0.5);
    EXPECT_EQ(r.at(1).value, "1850-01-01"); // before Excel's first date: kept as text
    // 40000 characters are cut to 32767.
    EXPECT_EQ(r.at(2).value.size(), 32767); // cut to what one cell holds
    EXPECT_EQ(r.at(3).type, "b");
    // A null QVariant still takes a cell, so the row has all six.
    EXPECT_EQ(r.size(), 6);
    EXPECT_TRUE(r.at(4).value.isEmpty());
    EXPECT_DOUBLE_EQ(r.at(5).value.toDouble(), 1234.5);
    EXPECT_FALSE(r.at(5).style.isEmpty());
}

TEST_F(Export, TinyIntColumnsAreWrittenAsNumbers)
{
    MemoryTable t;
    // GetSQLData also runs the statements that return no rows. Dropping the table first lets the
    // test run again on the same database.
    GetSQLData(QStringLiteral("drop table if exists ex_tiny"), t);
    GetSQLData(QStringLiteral("create table ex_tiny (s tinyint, u tinyint unsigned)"), t);
    GetSQLData(QStringLiteral("insert into ex_tiny values (-5, 200)"), t);
    GetSQLData(QStringLiteral("select s, u from ex_tiny"), t);
    ASSERT_EQ(t.rowCount(), 1);
    const QString file = QDir(tempDir->path()).filePath(QStringLiteral("tiny.xlsx"));
    SheetData sheet;
    sheet.columns = {{"s", false, 0}, {"u", false, 0}};
    sheet.rows = {t.row(0)};
    ASSERT_EQ(WriteExcelWorkbook(file, sheet), QString());
    const Sheet s = readSheet(file);
    ASSERT_EQ(s.rows.size(), 2);
    const QVector<Cell>& r = s.rows.at(1);
    ASSERT_EQ(r.size(), 2);
    // Both the signed -5 and the unsigned 200 must come back as number cells, with no "t"
    // attribute.
    EXPECT_EQ(r.at(0).type, ""); // a number, not a shared text
    EXPECT_EQ(r.at(0).value, "-5");
    EXPECT_EQ(r.at(1).type, "");
    EXPECT_EQ(r.at(1).value, "200");
}

} // namespace
