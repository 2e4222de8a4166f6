// The kitchen's three report templates (db/templates.sql) printed end to end against the
// demo hospital: parameters as the print buttons pass them, the rows they select, the
// pages, and the text of the PDF.
#include "TestSupport.h"
#include "test_barcode_decode.h"
#include "test_print_pdftext.h"

#include "data/DSDM.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/ReportPrint.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/Renderer.h"
#include "ui/ModalSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSet>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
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

const QString kSticker = QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan");
const QString kStickerPerson = QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan-รายคน");
const QString kFoodList = QStringLiteral("IPD-Nutrition-List-Summary-1-korvan");

// The admissions an independent query expects, with their diet, in print order.
QStringList expectedAns(const QString& where)
{
    MemoryTable t;
    GetSQLData(QStringLiteral("select f.an from ipt_food_menu f join ipt i on i.an = f.an "
                              "left join iptadm ia on ia.an = i.an where i.dchstts is null and ") +
                   where +
                   QStringLiteral(" order by i.ward, f.meal, lpad(ia.bedno, 5, \"0\"), i.an"),
               t);
    QStringList ans;
    for (int r = 0; r < t.rowCount(); ++r)
        ans << t.text(r, QStringLiteral("an"));
    return ans;
}

void runSql(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(TDSDM::instance()->DSDBConnection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

// With GALLORAN_SCREENSHOT_DIR set, the PDFs and the preview are kept there for looking
// at them (pdftoppm).
void keepForLooking(const QString& pdf)
{
    const QString dir = qEnvironmentVariable("GALLORAN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QFile::remove(QDir(dir).filePath(QFileInfo(pdf).fileName()));
        QFile::copy(pdf, QDir(dir).filePath(QFileInfo(pdf).fileName()));
    }
}

} // namespace

class KitchenTemplates : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testsupport::TestDb::freshAndConnect();
        RegisterReportFunctions(); // as the program does at start
        QFile file(QStringLiteral(GALLORAN_SOURCE_DIR "/db/templates.sql"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(),
                                     QString::fromUtf8(file.readAll()));
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", QDir::toNativeSeparators(m_temp.path()).toLocal8Bit());
        // Monday 10 June 2024: weekday "1".
        SetClockOverride(QDateTime(QDate(2024, 6, 10), QTime(7, 30)));
        SetPrintOutput([this](const PageModel& pages) { m_pages.append(pages); });
        testsupport::clearShownMessages();
    }
    void TearDown() override
    {
        SetPrintOutput({});
        SetClockOverride(QDateTime());
        ClearModalResponders();
        qunsetenv("TMPDIR");
    }

    // The AN of every sticker of the last print, in order.
    QStringList stickerAns() const
    {
        QStringList ans;
        for (const Page& page : m_pages.last().pages)
            for (const Primitive* p : page.itemsNamed("ids"))
                ans << p->text.section(QStringLiteral("AN "), 1).trimmed();
        return ans;
    }
    int count(const QString& item) const
    {
        int n = 0;
        for (const Page& page : m_pages.last().pages)
            n += int(page.itemsNamed(item).size());
        return n;
    }

    QTemporaryDir m_temp;
    QList<PageModel> m_pages;
};

TEST_F(KitchenTemplates, WardStickersSelectMealWeekdayWardAndBedType)
{
    struct Case {
        const char* what;
        QString meal, weekday, ward, bed;
        QString where;
    };
    const QList<Case> cases = {
        {"one ward, one meal, every bed type", "1", "1", "03", "%",
         "f.date_id = \"1\" and f.meal = \"1\" and i.ward = \"03\""},
        {"one bed type", "1", "1", "03", "2",
         "f.date_id = \"1\" and f.meal = \"1\" and i.ward = \"03\" and ia.bedtype = \"2\""},
        {"ALL meals", "ALL", "1", "03", "%", "f.date_id = \"1\" and i.ward = \"03\""},
        {"a cancelled meal question prints every meal", "", "1", "03", "%",
         "f.date_id = \"1\" and i.ward = \"03\""},
        {"every ward", "2", "3", "", "%", "f.date_id = \"3\" and f.meal = \"2\""},
    };
    for (const Case& c : cases) {
        PrintReportWithParam(kSticker, c.meal, c.weekday, c.ward, c.bed);
        ASSERT_FALSE(m_pages.isEmpty()) << c.what;
        const QStringList expected = expectedAns(c.where);
        EXPECT_EQ(stickerAns(), expected) << c.what;
        // 24 labels a sheet, at least one sheet.
        EXPECT_EQ(m_pages.last().pages.size(), qMax<qsizetype>(1, (expected.size() + 23) / 24))
            << c.what;
    }
    EXPECT_TRUE(testsupport::shownMessages().isEmpty());

    // A weekday without orders has nothing to print: no preview, a message instead.
    const qsizetype prints = m_pages.size();
    PrintReportWithParam(kSticker, "1", "9", "03", "%");
    EXPECT_EQ(m_pages.size(), prints);
    EXPECT_EQ(testsupport::shownMessages(), QStringList{QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์")});
}

TEST_F(KitchenTemplates, TickedStickersTakeTheAdmissionList)
{
    const QStringList ward =
        expectedAns("f.date_id = \"1\" and f.meal = \"1\" and i.ward = \"03\"");
    ASSERT_GE(ward.size(), 5);
    PrintReportWithParam(kStickerPerson, "1", "1", "03",
                         "\"1\",\"" + ward.at(1) + "\",\"" + ward.at(4) + "\"");
    EXPECT_EQ(stickerAns(), (QStringList{ward.at(1), ward.at(4)}));
    // Nothing ticked: only the placeholder "1", which is no admission, so nothing to print.
    const qsizetype prints = m_pages.size();
    PrintReportWithParam(kStickerPerson, "1", "1", "03", "\"1\"");
    EXPECT_EQ(m_pages.size(), prints);
    EXPECT_EQ(testsupport::shownMessages(), QStringList{QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์")});
}

TEST_F(KitchenTemplates, StickerShowsWhatTheTrayNeedsAndNpoStandsOut)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = m_temp.filePath("stickers.pdf");
    SetPrintOutput(PdfPrintOutput(pdf));
    PrintReportWithParam(kSticker, "1", "1", "03", "%");
    SetPrintOutput([this](const PageModel& pages) { m_pages.append(pages); });
    PrintReportWithParam(kSticker, "1", "1", "03", "%");

    // The first sticker: the lowest bed of the ward.
    MemoryTable first;
    GetSQLData(
        "select ia.bedno, i.hn, i.an, concat(p.pname, p.fname, \" \", p.lname) as ptname, "
        "n.name as diet from ipt_food_menu f join ipt i on i.an = f.an "
        "left join iptadm ia on ia.an = i.an left join patient p on p.hn = i.hn "
        "left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id "
        "where i.dchstts is null and f.date_id = \"1\" and f.meal = \"1\" and i.ward = \"03\" "
        "order by lpad(ia.bedno, 5, \"0\"), i.an limit 1",
        first);
    ASSERT_EQ(first.rowCount(), 1);
    const Page& page = m_pages.last().pages.first();
    EXPECT_EQ(page.itemsNamed("ward").first()->text, "หอผู้ป่วยศัลยกรรม");
    EXPECT_EQ(page.itemsNamed("bed").first()->text, "เตียง " + first.text(0, "bedno"));
    EXPECT_EQ(page.itemsNamed("patient").first()->text, first.text(0, "ptname"));
    EXPECT_EQ(page.itemsNamed("ids").first()->text,
              "HN " + first.text(0, "hn") + "  AN " + first.text(0, "an"));
    EXPECT_EQ(page.itemsNamed("meal").first()->text, "มื้อเช้า");
    EXPECT_EQ(page.itemsNamed("date").first()->text, "วันจันทร์ 10 มิ.ย. 67");
    // NPO: white on black instead of the ordinary diet line.
    const int npo =
        GetSQLVariantData("select count(*) from ipt_food_menu f join ipt i on i.an = f.an "
                          "where i.dchstts is null and f.date_id = \"1\" and f.meal = \"1\" "
                          "and i.ward = \"03\" and f.nutrition_items_id = \"29\"")
            .toInt();
    ASSERT_GT(npo, 0);
    EXPECT_EQ(count("npo"), npo);
    EXPECT_EQ(count("diet"), 25 - npo);
    for (const Page& p : m_pages.last().pages)
        for (const Primitive* item : p.itemsNamed("npo")) {
            EXPECT_EQ(item->background, QColor(Qt::black));
            EXPECT_EQ(item->font.color, QColor(Qt::white));
            EXPECT_EQ(item->text, "งดอาหาร NPO");
        }

    keepForLooking(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(PdfHas(text, first.text(0, "ptname"))) << text.toStdString();
    EXPECT_TRUE(PdfHas(text, "HN " + first.text(0, "hn"))) << text.toStdString();
    EXPECT_TRUE(PdfHas(text, "หอผู้ป่วยศัลยกรรม"));
    EXPECT_TRUE(PdfHas(text, "งดอาหาร NPO"));
    EXPECT_TRUE(PdfHas(text, "วันจันทร์ 10 มิ.ย. 67"));
    EXPECT_TRUE(PdfHas(text, "มื้อเช้า"));
    EXPECT_EQ(text.count(QChar(u'\f')), 2); // two sheets
}

TEST_F(KitchenTemplates, FoodListIsATablePerWardWithTotals)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = m_temp.filePath("list.pdf");
    SetPrintOutput([&](const PageModel& pages) {
        m_pages.append(pages);
        WritePdf(pages, pdf);
    });
    // Every ward ("ALL" typed into the ward question), breakfast, Monday, every bed type.
    PrintReportWithParam(kFoodList, "ALL", "1", "1", "ALL", "%");
    const PageModel& model = m_pages.last();
    QStringList wards, totals;
    for (const Page& p : model.pages) {
        for (const Primitive* w : p.itemsNamed("ward"))
            wards << w->text;
        for (const Primitive* t : p.itemsNamed("ward_total"))
            totals << t->text;
    }
    wards.removeDuplicates(); // a ward continued on the next page repeats its heading
    EXPECT_EQ(wards, (QStringList{"หอผู้ป่วยอายุรกรรมชาย", "หอผู้ป่วยอายุรกรรมหญิง", "หอผู้ป่วยศัลยกรรม",
                                  "หอผู้ป่วยกุมารเวชกรรม", "หอผู้ป่วยสูติ-นรีเวชกรรม"}));
    EXPECT_EQ(totals,
              (QStringList{"รวม 30 ราย", "รวม 28 ราย", "รวม 25 ราย", "รวม 15 ราย", "รวม 22 ราย"}));
    EXPECT_EQ(model.pages.last().itemsNamed("all_total").first()->text, "รวมทั้งหมด 120 ราย");
    EXPECT_EQ(model.pages.first().itemsNamed("heading").first()->text,
              "ทุกหอผู้ป่วย   มื้อเช้า   วันจันทร์ 10 มิถุนายน 2567");
    keepForLooking(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(PdfHas(text, "รายการอาหารผู้ป่วยใน"));
    EXPECT_TRUE(PdfHas(text, "หน้า 1/" + QString::number(model.pages.size())));
    EXPECT_TRUE(PdfHas(text, "รวมทั้งหมด 120 ราย"));
    EXPECT_TRUE(PdfHas(text, "งดอาหาร NPO"));

    // One ward, with its name in the heading; a bed type without patients has nothing to
    // print.
    PrintReportWithParam(kFoodList, "03", "1", "1", "03", "%");
    EXPECT_EQ(m_pages.last().pages.first().itemsNamed("heading").first()->text,
              "หอผู้ป่วยศัลยกรรม   มื้อเช้า   วันจันทร์ 10 มิถุนายน 2567");
    EXPECT_EQ(m_pages.last().pages.last().itemsNamed("all_total").first()->text, "รวมทั้งหมด 25 ราย");
    const qsizetype prints = m_pages.size();
    PrintReportWithParam(kFoodList, "03", "1", "1", "03", "4");
    EXPECT_EQ(m_pages.size(), prints);
    EXPECT_EQ(testsupport::shownMessages(), QStringList{QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์")});
}

TEST_F(KitchenTemplates, PrintOpensThePreview)
{
    SetPrintOutput({});
    int pages = -1;
    const QString shots = qEnvironmentVariable("GALLORAN_SCREENSHOT_DIR");
    const auto previewResponder = [&](QDialog* dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) {
            widget->updatePreview();
            pages = widget->pageCount();
        }
        if (!shots.isEmpty()) {
            // For looking at the preview by eye: GALLORAN_SCREENSHOT_DIR=/some/folder.
            preview->resize(1100, 900);
            preview->show();
            QCoreApplication::processEvents();
            preview->grab().save(QDir(shots).filePath("preview.png"));
        }
        return int(QDialog::Rejected);
    };
    // Before the preview of a label layout the user chooses the first label of the sheet.
    int asked = 0;
    const auto answerStartLabel = [&](int label) {
        PushModalResponder([&asked, label](QDialog* dialog) {
            auto* spin = dialog->findChild<QSpinBox*>("startLabel");
            if (dialog->objectName() != "StartLabelDialog" || !spin)
                return int(QDialog::Rejected);
            ++asked;
            EXPECT_EQ(spin->value(), 1); // the layout's start label
            EXPECT_EQ(spin->maximum(), 24);
            spin->setValue(label);
            return int(QDialog::Accepted);
        });
    };
    answerStartLabel(1);
    PushModalResponder(previewResponder);
    PrintReportWithParam(kSticker, "ALL", "1", "03", "%");
    const int stickers = int(expectedAns("f.date_id = \"1\" and i.ward = \"03\"").size());
    EXPECT_EQ(pages, (stickers + 23) / 24);
    // Starting at label 23 of a part-used sheet: the first sheet holds two stickers.
    answerStartLabel(23);
    PushModalResponder(previewResponder);
    PrintReportWithParam(kSticker, "ALL", "1", "03", "%");
    EXPECT_EQ(pages, 1 + (stickers - 2 + 23) / 24);
    EXPECT_EQ(asked, 2);
    // Cancelling the question prints nothing.
    pages = -1;
    PushModalResponder([](QDialog*) { return int(QDialog::Rejected); });
    PrintReportWithParam(kSticker, "ALL", "1", "03", "%");
    EXPECT_EQ(pages, -1);
    EXPECT_FALSE(HasQueuedModalResponders());
}

// The same template with its SQL text saved with LF or CR line breaks instead of CR LF
// (the declared positions count two characters a line break) prints the same pages.
TEST_F(KitchenTemplates, SqlTextWithLfOrCrLineBreaksPrintsTheSamePages)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    MemoryTable row;
    GetSQLData("select template, sqltext, sqlparam from reporttemplate where name=\"" + kSticker +
                   "\"",
               row);
    ASSERT_EQ(row.rowCount(), 1);
    const QString crlf = row.text(0, "sqltext");
    ASSERT_TRUE(crlf.contains("\r\n"));
    QStringList pdfTexts;
    for (const QString& lineBreak :
         {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        const QString name =
            "STICKER-BREAKS-" + QString::number(lineBreak.size()) + lineBreak.at(0).unicode();
        runSql("insert into reporttemplate (name, template, sqltext, sqlparam) values (?, ?, ?, ?)",
               {name, row.value(0, 0), QString(crlf).replace("\r\n", lineBreak), row.value(0, 2)});
        const QString pdf = m_temp.filePath(QString::number(pdfTexts.size()) + ".pdf");
        SetPrintOutput(PdfPrintOutput(pdf));
        PrintReportWithParam(name, "1", "1", "03", "2");
        pdfTexts << PdfText(pdf);
    }
    ASSERT_TRUE(PdfHas(pdfTexts.at(0), "หอผู้ป่วยศัลยกรรม")) << pdfTexts.at(0).toStdString();
    EXPECT_EQ(pdfTexts.at(1), pdfTexts.at(0)); // LF
    EXPECT_EQ(pdfTexts.at(2), pdfTexts.at(0)); // CR
}

// What the tray needs on a sticker, printed for the date chosen on the board: a remark
// as large as the HN line, boxed and wrapped; "ยังไม่ได้สั่งอาหาร" where no diet was
// ordered; the chosen date; a QR code of the AN; every text 4 mm inside the label.
TEST_F(KitchenTemplates, StickerMarksRemarksAndMissingDietsWithTheChosenDateAndAnQr)
{
    if (!BarcodeToolsInstalled() || QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftoppm, zbarimg, dmtxread or pdftotext is not installed";
    // Ward "02", supper, Monday: one order (670001037) has no diet item.
    const QStringList ans = expectedAns("f.date_id = \"1\" and f.meal = \"3\" and i.ward = \"02\"");
    ASSERT_TRUE(ans.contains("670001037"));
    const QString remarkAn = ans.first() == "670001037" ? ans.at(1) : ans.first();
    const QString remark = "แพ้อาหารทะเล กุ้ง หอย ปู ห้ามใส่ผงชูรส ไม่เผ็ด ให้ข้าวต้มแทนข้าวสวยทุกมื้อ";
    ASSERT_GE(remark.size(), 65);
    runSql("update ipt_food_menu set food_remark = ? where an = ? and meal = '3' and date_id = '1'",
           {remark, remarkAn});

    // A reprint on Monday 10 June for the Monday before.
    const QString pdf = m_temp.filePath("chosen.pdf");
    SetPrintOutput([&](const PageModel& pages) {
        m_pages.append(pages);
        WritePdf(pages, pdf);
    });
    PrintReportWithParam(kSticker, "3", "1", "02", "%", "", "2024-06-03");
    runSql("update ipt_food_menu set food_remark = null where an = ?", {remarkAn});
    ASSERT_EQ(stickerAns(), ans);

    const PageModel& model = m_pages.last();
    QStringList dates, noDiet, remarks;
    for (const Page& page : model.pages) {
        for (const Primitive* p : page.itemsNamed("date"))
            dates << p->text;
        for (const Primitive* p : page.itemsNamed("nodiet")) {
            noDiet << p->text;
            EXPECT_TRUE(p->border.any());
        }
        for (const Primitive* p : page.itemsNamed("remark")) {
            remarks << p->text;
            EXPECT_TRUE(p->border.any());
            EXPECT_TRUE(p->wordWrap);
            // At least the size of the HN line printed beside it.
            const Primitive* ids = page.itemsNamed("ids").first();
            EXPECT_GE(p->font.size, ids->font.size);
        }
        // Each QR code keeps the four modules of white its standard asks for, and nothing
        // else on the label is drawn in its box.
        for (const Primitive* qr : page.itemsNamed("an_qr")) {
            EXPECT_GE(qr->quietZone, 4);
            for (const Primitive& p : page.items) {
                const double half = p.kind == Primitive::Kind::Line ? p.lineWidth / 2 : 0;
                const QRectF drawn = p.rect.normalized().adjusted(-half, -half, half, half);
                EXPECT_TRUE(&p == qr || !drawn.intersects(qr->rect)) << p.itemName.toStdString();
            }
        }
        // Every text and code at least 4 mm inside its label (70 x 37 mm, 3 across, the
        // sheet's top margin 0.5 mm).
        for (const Primitive& p : page.items) {
            if (p.kind != Primitive::Kind::Text && p.kind != Primitive::Kind::Barcode)
                continue;
            const double x = std::floor(p.rect.left() / 70) * 70;
            const double y = std::floor((p.rect.top() - 0.5) / 37) * 37 + 0.5;
            const QRectF safe(x + 4 - 0.001, y + 4 - 0.001, 62.002, 29.002);
            EXPECT_TRUE(safe.contains(p.rect))
                << p.itemName.toStdString() << " " << p.rect.x() << "," << p.rect.y() << " "
                << p.rect.width() << "x" << p.rect.height();
        }
    }
    EXPECT_EQ(dates.size(), ans.size());
    dates.removeDuplicates();
    EXPECT_EQ(dates, QStringList{"วันจันทร์ 3 มิ.ย. 67"});
    EXPECT_EQ(noDiet, QStringList{"ยังไม่ได้สั่งอาหาร"});
    EXPECT_EQ(remarks, QStringList{remark});
    EXPECT_EQ(count("diet") + count("npo") + count("nodiet"), ans.size());

    keepForLooking(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(PdfHas(text, "ยังไม่ได้สั่งอาหาร")) << text.toStdString();
    EXPECT_TRUE(PdfHas(text, "วันจันทร์ 3 มิ.ย. 67"));
    EXPECT_TRUE(PdfHas(text, "แพ้อาหารทะเล"));
    EXPECT_TRUE(PdfHas(text, "ทุกมื้อ")); // the remark's end: wrapped, not cut

    // The QR code of every sticker on the first sheet reads back as its versioned code:
    // "GLN1|AN|meal|date|fingerprint of the order". The fingerprint is the rows' order_fp,
    // which the kitchen's sticker prints fill in (kitchen/core/StickerRows.h); the plain
    // print of the template here leaves it empty.
    QStringList firstSheet = ans.mid(0, 24);
    firstSheet.sort();
    QStringList decodedAns;
    for (const QString& code : DecodePdfPage(pdf, 1, false, 400)) {
        const QStringList parts = code.split(u'|');
        ASSERT_EQ(parts.size(), 5) << code.toStdString();
        EXPECT_EQ(parts[0], "GLN1");
        EXPECT_EQ(parts[2], "3");
        EXPECT_EQ(parts[3], "2024-06-03");
        EXPECT_EQ(parts[4], QString()) << code.toStdString();
        decodedAns << parts[1];
    }
    decodedAns.sort();
    EXPECT_EQ(decodedAns, firstSheet);

    // The food list prints the chosen date and marks the missing diet too.
    PrintReportWithParam(kFoodList, "02", "3", "1", "02", "%", "2024-06-03");
    EXPECT_EQ(m_pages.last().pages.first().itemsNamed("heading").first()->text,
              "หอผู้ป่วยอายุรกรรมหญิง   มื้อเย็น   วันจันทร์ 3 มิถุนายน 2567");
    EXPECT_EQ(count("nodiet"), 1);
}

// Master-detail: a ward's list with every patient's orders for all meals of the day under
// the patient, from a sub-report whose SQL text takes the patient's AN.
TEST_F(KitchenTemplates, SubReportPrintsEachPatientsOrdersUnderThePatient)
{
    const QByteArray layout = R"json({
      "page": {"size": "A4", "margins": 10},
      "bands": [
        {"type": "detail", "height": 7, "items": [
          {"type": "field", "name": "patient", "field": "an", "width": 40, "height": 7, "font": {"bold": true}}]},
        {"type": "subReport", "pipeline": "DBPipeLineLink3",
         "sql": "select f.meal, n.name as diet from ipt_food_menu f left join nutrition_items n on n.nutrition_items_id = f.nutrition_items_id where f.an = {an} and f.date_id = \"1\" order by f.meal",
         "bands": [
           {"type": "detail", "height": 5, "items": [
             {"type": "expression", "name": "order", "expression": "DBPipeLineLink3.meal + ' ' + (DBPipeLineLink3.diet || '-')", "left": 10, "width": 80, "height": 5}]},
           {"type": "footer", "height": 5, "items": [
             {"type": "aggregate", "name": "orders", "function": "count", "pipeline": "DBPipeLineLink3", "format": "0 มื้อ", "left": 10, "width": 40, "height": 5}]}]}]})json";
    runSql("insert into reporttemplate (name, template, sqltext) values ('WARD-ORDERS', ?, ?)",
           {layout, "select an from ipt where ward = \"03\" and dchstts is null order by an"});
    PrintReportWithParam("WARD-ORDERS");
    ASSERT_FALSE(m_pages.isEmpty());

    // What an independent query expects, patient by patient.
    MemoryTable expected;
    GetSQLData("select i.an, f.meal, n.name as diet from ipt i join ipt_food_menu f on f.an = i.an "
               "and f.date_id = \"1\" left join nutrition_items n on n.nutrition_items_id = "
               "f.nutrition_items_id "
               "where i.ward = \"03\" and i.dchstts is null order by i.an, f.meal",
               expected);
    QStringList want;
    QString an;
    int n = 0;
    for (int r = 0; r <= expected.rowCount(); ++r) {
        if (r == expected.rowCount() || expected.text(r, "an") != an) {
            if (!an.isEmpty())
                want << QString::number(n) + " มื้อ";
            if (r == expected.rowCount())
                break;
            an = expected.text(r, "an");
            want << an;
            n = 0;
        }
        const QString diet = expected.text(r, "diet");
        want << expected.text(r, "meal") + " " + (diet.isEmpty() ? "-" : diet);
        ++n;
    }
    QStringList got;
    for (const Page& page : m_pages.last().pages)
        got << page.text().split(u'\n');
    ASSERT_GT(expected.rowCount(), 30);
    EXPECT_EQ(got, want);
}
