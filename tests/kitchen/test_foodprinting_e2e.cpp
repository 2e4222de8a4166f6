// The print buttons end to end: pick lists answered, the demo templates printed to PDF,
// and the stickers checked against the ward's diet orders.
#include "KitchenFixture.h"

#include "../reports/test_print_pdftext.h"
#include "data/QueryHelpers.h"
#include "kitchen/BoardTab.h"
#include "kitchen/FoodPrinting.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ReportDialogs.h"
#include "ui/LookupComboBox.h"
#include "ui/ModalSeam.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <map>

using namespace galloran;

namespace
{

// Types the answer into the next pick list and accepts it. This version has no cancel and no
// record of offered items.
void answerPick(const QString& answer)
{
    PushModalResponder([answer](QDialog* d) {
        auto* box = d->findChild<QComboBox*>(QStringLiteral("dxPickEdit1"));
        box->setEditText(answer);
        return int(QDialog::Accepted);
    });
}

} // namespace

class FoodPrintingEndToEnd : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        InstallReportDialogs();
        writeSettings();
        window = startWindow();
        board = window->board();
        board->date_select->setDate(QDate(2024, 6, 12)); // Wednesday: weekday "3"
        // The PDF is written into the fixture's temporary directory.
        pdf = tempDir() + QStringLiteral("print.pdf");
        const PrintOutput toPdf = PdfPrintOutput(pdf);
        // The output keeps the page model and also writes the PDF, so checks can use either the
        // page primitives or the text extracted from the PDF.
        previous = SetPrintOutput([this, toPdf](const PageModel& pages) {
            printed = pages;
            toPdf(pages);
        });
    }
    void TearDown() override
    {
        SetPrintOutput(previous);
        KitchenFixture::TearDown();
    }

    // AN -> diet item name of the ward's admitted patients for breakfast on Wednesday.
    std::map<QString, QString> expectedDiets(const QString& extraCondition = {})
    {
        // Reads the admitted (dchstts null) patients of ward 01 with their meal '1' item for
        // date_id '3'. A patient without a nutrition item maps to an empty diet. extraCondition is
        // appended after the where clause, so it must begin with "and".
        MemoryTable t;
        GetSQLData(QStringLiteral("select m.an, coalesce(s.name, '') as diet from ipt_food_menu m "
                                  "join ipt i on i.an = m.an left join nutrition_items s on "
                                  "s.nutrition_items_id = m.nutrition_items_id where i.ward = '01' "
                                  "and i.dchstts is null and m.meal = '1' and m.date_id = '3' ") +
                       extraCondition,
                   t);
        std::map<QString, QString> out;
        for (int r = 0; r < t.rowCount(); ++r)
            out[t.text(r, 0)] = t.text(r, 1);
        return out;
    }

    // AN -> diet as printed on the stickers (each sticker's "ids" and "diet" items).
    std::map<QString, QString> printedDiets() const
    {
        std::map<QString, QString> out;
        for (const Page& page : printed.pages) {
            const auto ids = page.itemsNamed(QStringLiteral("ids"));
            const auto diets = page.itemsNamed(QStringLiteral("diet"));
            const auto npo = page.itemsNamed(QStringLiteral("npo"));
            // Every id on a page needs exactly one diet or npo item.
            EXPECT_EQ(ids.size(), diets.size() + npo.size());
            // Items of one sticker share its label cell: pair them by position.
            for (const Primitive* id : ids) {
                // The AN is the trimmed text after "AN " in the ids item.
                const QString an = id->text.section(QStringLiteral("AN "), 1).trimmed();
                QString diet;
                // A diet or npo item belongs to an id when its left edge is within 1 unit of the
                // id's and its top within 40. The last match wins, and npo items are checked after
                // diets, so a matching npo item overrides a diet.
                for (const auto* list : {&diets, &npo})
                    for (const Primitive* d : *list)
                        if (qAbs(d->rect.left() - id->rect.left()) < 1 &&
                            qAbs(d->rect.top() - id->rect.top()) < 40)
                            diet = d->text;
                // An id with no matching item is still recorded, with an empty diet.
                out[an] = diet;
            }
        }
        return out;
    }

    Tstart_f* window = nullptr;
    BoardTab* board = nullptr;
    QString pdf;
    PageModel printed;
    PrintOutput previous;
};

// Breakfast for all bed types of ward 01 must print stickers for exactly the 30 patients the
// database lists. A diet counts as matching when either text contains the other. Expected empty
// diets are not compared.
TEST_F(FoodPrintingEndToEnd, WardStickersCarryTheWardsPatientsAndDiets)
{
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    cxButton1Click(*board);
    ASSERT_TRUE(QFileInfo(pdf).size() > 0);
    const auto expected = expectedDiets();
    ASSERT_EQ(expected.size(), 30u);
    const auto got = printedDiets();
    ASSERT_EQ(got.size(), expected.size());
    for (const auto& [an, diet] : expected) {
        ASSERT_TRUE(got.count(an)) << an.toStdString();
        if (!diet.isEmpty()) {
            EXPECT_TRUE(got.at(an).contains(diet) || diet.contains(got.at(an)))
                << an.toStdString() << ": " << got.at(an).toStdString() << " vs "
                << diet.toStdString();
        }
    }
    // The name check runs only where pdftotext is installed. Each name is built as pname plus
    // fname, a space, then lname.
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = PdfText(pdf);
        MemoryTable names;
        GetSQLData(QStringLiteral("select concat(p.pname, p.fname, ' ', p.lname) from ipt i join "
                                  "patient p on p.hn = i.hn "
                                  "where i.ward = '01' and i.dchstts is null"),
                   names);
        for (int r = 0; r < names.rowCount(); ++r)
            EXPECT_TRUE(PdfHas(text, names.text(r, 0))) << names.text(r, 0).toStdString();
    }
}

// The ticked-stickers button asks only for the meal. The printed ANs must be exactly the 20
// patients whose specialty has ill_visit 'N'.
TEST_F(FoodPrintingEndToEnd, TickedStickersOnlyForTickedPatients)
{
    answerPick(QStringLiteral("เช้า"));
    cxButton4Click(*board);
    const auto ticked =
        expectedDiets(QStringLiteral("and i.an in (select ipt.an from ipt join spclty s on "
                                     "s.spclty = ipt.spclty where s.ill_visit = 'N')"));
    ASSERT_EQ(ticked.size(), 20u);
    const auto got = printedDiets();
    EXPECT_EQ(got.size(), ticked.size());
    for (const auto& [an, diet] : ticked)
        EXPECT_TRUE(got.count(an)) << an.toStdString();
}

TEST_F(FoodPrintingEndToEnd, FoodListOfAWard)
{
    answerPick(QStringLiteral("หอผู้ป่วยอายุรกรรมชาย"));
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    cxButton2Click(*board);
    ASSERT_FALSE(printed.pages.isEmpty());
    // The page-model check above runs even without pdftotext; only the text checks are skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = PdfText(pdf);
    EXPECT_TRUE(PdfHas(text, QStringLiteral("หอผู้ป่วยอายุรกรรมชาย"))) << text.left(400).toStdString();
    EXPECT_TRUE(PdfHas(text, QStringLiteral("นายสมศักดิ์ สุขสวัสดิ์")));
    EXPECT_FALSE(PdfHas(text, QStringLiteral("หอผู้ป่วยศัลยกรรม")));
}

TEST_F(FoodPrintingEndToEnd, NothingToPrintSaysSoAndOpensNoPreview)
{
    int outputs = 0;
    // Counts outputs and writes no PDF. TearDown still restores the output saved in SetUp.
    SetPrintOutput([&outputs](const PageModel&) { ++outputs; });
    // "ที่เลือก" with nothing ticked, and the whole of a ward without patients.
    MemoryTable& rows = window->data().ipt_show_cds;
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.setValue(r, rows.columnIndex(QStringLiteral("check_id")), QStringLiteral("Y"));
    answerPick(QStringLiteral("เช้า"));
    QTest::mouseClick(board->cxButton4, Qt::LeftButton);
    // With check_id set to Y on every row, the ticked button has nothing to print and shows
    // exactly this one message.
    ASSERT_EQ(testsupport::shownMessages(), QStringList{QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์")});

    board->ward_select->selectRow(board->ward_select->findData(QStringLiteral("06")));
    answerPick(QStringLiteral("เช้า"));
    answerPick(QStringLiteral("ALL"));
    QTest::mouseClick(board->cxButton1, Qt::LeftButton);
    // Ward 06 has no patients: the whole-ward print adds a second message, and no output was
    // produced by either click.
    EXPECT_EQ(testsupport::shownMessages().size(), 2);
    EXPECT_EQ(outputs, 0);
}
