// The production tab in the real window: the supervisor chooses Monday's lunch and shows
// the sheet; a preview closed without printing records nothing, a printed one records the
// portions, and after a diet changes on a ward the sheet shows what moved; the cook types
// what was made and left over and saves it; the grid exports to a spreadsheet.
#include "KitchenFixture.h"

#include "kitchen/ProductionTab.h"
#include "kitchen/export/GridExport.h"
#include "kitchen/core/menu/KitchenMenu.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

using namespace galloran;

namespace
{

const QDate kMonday(2024, 6, 10);

class ProductionTabTest : public kitchentest::KitchenFixture
{
protected:
    void SetUp() override
    {
        KitchenFixture::SetUp();
        writeSettings();
        window = startWindow();
        ImportMenuFile(WindowStore(), QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-menu.json"));
        ImportRecipesCsv(WindowStore(), QStringLiteral(GALLORAN_SOURCE_DIR "/db/demo-recipes.csv"));
        tab = kitchentest::openTab<ProductionTab>(window, QStringLiteral("ผลิตอาหาร"));
        ASSERT_TRUE(tab);
        tab->reloadLists();
        tab->production_date->setDate(kMonday);
        tab->production_meal->setCurrentIndex(tab->production_meal->findText(QStringLiteral("กลางวัน")));
        QTest::mouseClick(tab->production_show, Qt::LeftButton);
    }

    QString cellText(const QString& dish, const char* column) const
    {
        for (int r = 0; r < tab->production_grid->rowCount(); ++r)
            if (tab->production_grid->item(r, tab->column(QStringLiteral("dish")))->text() == dish)
                return tab->production_grid->item(r, tab->column(QString::fromLatin1(column)))->text();
        return QStringLiteral("<no row>");
    }

    // One regular lunch of an admitted patient becomes a soft diet.
    void regularToSoft()
    {
        sql(QStringLiteral(
            "update ipt_food_menu set nutrition_items_id = '2' where meal = '2' and date_id = '1' "
            "and an = (select an from (select m.an from ipt_food_menu m join ipt i on i.an = m.an "
            "where i.dchstts is null and m.meal = '2' and m.date_id = '1' "
            "and m.nutrition_items_id = '1' order by m.an limit 1) x)"));
    }

    static void answerPreview(bool print)
    {
        SetFallbackModalResponder([print](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                testsupport::shownMessages().append(box->text());
                return int(QMessageBox::Ok);
            }
            if (d->objectName() == u"ReportPreview")
                return int(print ? QDialog::Accepted : QDialog::Rejected);
            ADD_FAILURE() << "unexpected dialog " << d->objectName().toStdString();
            return int(QDialog::Rejected);
        });
    }

    Tstart_f* window = nullptr;
    ProductionTab* tab = nullptr;
};

TEST_F(ProductionTabTest, PrintedSheetShowsWhatMovedAndActualsAreKept)
{
    ASSERT_GT(tab->production_grid->rowCount(), 0);
    const QString rice = QStringLiteral("ข้าวสวย");
    const int before = cellText(rice, "to_make").toInt();
    ASSERT_GT(before, 0);
    EXPECT_EQ(cellText(rice, "moved"), QString());

    // Closed without printing: nothing recorded, so nothing "moves" later.
    answerPreview(false);
    QTest::mouseClick(tab->print_sheet, Qt::LeftButton);
    regularToSoft();
    QTest::mouseClick(tab->production_show, Qt::LeftButton);
    EXPECT_EQ(cellText(rice, "moved"), QString());
    EXPECT_EQ(cellText(rice, "to_make").toInt(), before - 1);

    // Printed; then one more regular lunch becomes soft: the rice moves by one.
    answerPreview(true);
    QTest::mouseClick(tab->print_sheet, Qt::LeftButton);
    regularToSoft();
    QTest::mouseClick(tab->production_show, Qt::LeftButton);
    EXPECT_EQ(cellText(rice, "moved"), QStringLiteral("−1"));

    // The cook's figures, typed into the grid and saved.
    for (int r = 0; r < tab->production_grid->rowCount(); ++r) {
        if (tab->production_grid->item(r, tab->column(QStringLiteral("dish")))->text() != rice)
            continue;
        tab->production_grid->item(r, tab->column(QStringLiteral("made")))->setText(QStringLiteral("70"));
        tab->production_grid->item(r, tab->column(QStringLiteral("left")))->setText(QStringLiteral("5"));
    }
    testsupport::clearShownMessages();
    QTest::mouseClick(tab->save_actuals, Qt::LeftButton);
    EXPECT_TRUE(testsupport::shownMessages().join(u'|').contains(QStringLiteral("บันทึกผลการผลิตแล้ว")))
        << testsupport::shownMessages().join(u'|').toStdString();
    // The next Monday shows them beside the plan.
    tab->production_date->setDate(kMonday.addDays(7));
    QTest::mouseClick(tab->production_show, Qt::LeftButton);
    EXPECT_TRUE(cellText(rice, "last_time").contains(QStringLiteral("ทำ 70 เหลือ 5")))
        << cellText(rice, "last_time").toStdString();

    // A figure that is no whole number is refused with a message; nothing is saved.
    tab->production_date->setDate(kMonday);
    QTest::mouseClick(tab->production_show, Qt::LeftButton);
    tab->production_grid->item(0, tab->column(QStringLiteral("made")))->setText(QStringLiteral("abc"));
    testsupport::clearShownMessages();
    QTest::mouseClick(tab->save_actuals, Qt::LeftButton);
    EXPECT_TRUE(testsupport::shownMessages().join(u'|').contains(QStringLiteral("จำนวนเต็ม")))
        << testsupport::shownMessages().join(u'|').toStdString();

    // Export: the grid's rows in a spreadsheet.
    SetFileOpener([](const QUrl&) { return true; });
    QTest::mouseClick(tab->export_sheet, Qt::LeftButton);
    EXPECT_GT(QFileInfo(ExportFilePath()).size(), 0);
    if (qEnvironmentVariableIsSet("GALLORAN_SCREENSHOT_DIR"))
        window->grab().save(qEnvironmentVariable("GALLORAN_SCREENSHOT_DIR") +
                            QStringLiteral("/production-tab.png"));
}

} // namespace
