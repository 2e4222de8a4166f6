// The change-only run against the demo hospital: a sticker run is recorded, the wards
// change (a diet, a discharge, a move, an NPO, a cancelled order, an admission), and the
// changes come out exactly, each in its form; the next run finds none. The versioned QR
// code of the stickers answers "current" or what changed.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/RunProtocol.h"
#include "reports/core/functions/ReportFunctions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

const QString kMeal = QStringLiteral("2");          // lunch
const QDate kDay(2024, 6, 12);                      // a Wednesday
const QString kNewAn = QStringLiteral("679999001"); // admitted after the run

class MealChanges : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterReportFunctions(); } // as the programs do at start

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        testsupport::TestDb::freshAndConnect();
        StoreSettings settings;
        settings.file = m_temp.path() + QStringLiteral("/runs/kitchen.sqlite");
        m_store = OpenKitchenStore(settings);
    }

    // Where the runs' pages go: kept here, printed.
    class Capture : public PageSink
    {
    public:
        std::optional<QString> print(const PageModel& p, const QString&) override
        {
            pages = p;
            return QStringLiteral("test");
        }
        PageModel pages;
    };

    // A whole-ward sticker run of the wards, printed and recorded.
    void recordRun(const QStringList& wards)
    {
        MealRunRequest request;
        request.meal = kMeal;
        request.weekday = QStringLiteral("3");
        request.date = kDay;
        request.wards = WardsByCode(wards);
        RunContext ctx{*m_store, m_capture, QStringLiteral("TEST")};
        ASSERT_TRUE(RunStickers(ctx, request).printed);
    }

    static void root(const QString& sql)
    {
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
    }

    static QStringList wardCodes()
    {
        QStringList out;
        for (const WardEntry& w : AllWards())
            out << w.ward;
        return out;
    }

    // Ward 01's lunch trays: the first five not NPO, with their own beds.
    static QList<TrayState> someTrays()
    {
        QList<TrayState> out;
        for (const TrayState& t : CurrentTrays(kMeal, kDay, {QStringLiteral("01")}))
            if (!t.npo && !t.diet.isEmpty() && out.size() < 5)
                out << t;
        return out;
    }

    // Each of the five trays changes in its own way; one patient is admitted to ward 01.
    static void changeWards(const QList<TrayState>& t)
    {
        const QString menu = QStringLiteral(" where meal = '2' and date_id = '3' and an = '%1'");
        root(
            QStringLiteral("update ipt_food_menu set nutrition_items_id = if(nutrition_items_id = "
                           "'3', '4', '3'), "
                           "food_remark = 'ไม่เผ็ด'") +
            menu.arg(t[0].an) + QStringLiteral(";") +
            QStringLiteral("update ipt set dchstts = '02', dchdate = '2024-06-12' where an = '%1';")
                .arg(t[1].an) +
            QStringLiteral("update ipt set ward = '03' where an = '%1';").arg(t[2].an) +
            QStringLiteral("update iptadm set bedno = '29' where an = '%1';").arg(t[2].an) +
            QStringLiteral("update ipt_food_menu set nutrition_items_id = '29'") +
            menu.arg(t[3].an) + QStringLiteral(";delete from ipt_food_menu") + menu.arg(t[4].an) +
            QStringLiteral(";") +
            QStringLiteral("insert into ipt (an, hn, regdate, ward) select '%1', hn, '2024-06-12', "
                           "'01' from ipt "
                           "where an = '%2';"
                           "insert into iptadm (an, bedno, bedtype) values ('%1', '33', '1');"
                           "insert into ipt_food_menu (an, meal, date_id, nutrition_items_id) "
                           "values ('%1', '2', '3', '2');")
                .arg(kNewAn, t[0].an));
    }

    QTemporaryDir m_temp;
    std::unique_ptr<KitchenStore> m_store;
    Capture m_capture;
};

TEST_F(MealChanges, ChangesSinceTheRunComeOutEachInItsFormAndOnlyOnce)
{
    // Before any run every tray is new; after the whole run nothing has changed.
    const QList<TrayChange> first = ChangesSinceLastRun(*m_store, kMeal, kDay);
    ASSERT_EQ(first.size(), CurrentTrays(kMeal, kDay).size());
    EXPECT_TRUE(std::all_of(first.cbegin(), first.cend(),
                            [](const TrayChange& c) { return c.kind == TrayChangeKind::New; }));
    recordRun(wardCodes());
    ASSERT_TRUE(ChangesSinceLastRun(*m_store, kMeal, kDay).isEmpty());

    const QList<TrayState> t = someTrays();
    ASSERT_EQ(t.size(), 5);
    changeWards(t);

    const QList<TrayChange> changes = ChangesSinceLastRun(*m_store, kMeal, kDay);
    QHash<QString, TrayChange> byAn;
    for (const TrayChange& c : changes)
        byAn.insert(c.now.an, c);
    ASSERT_EQ(changes.size(), 6);
    struct Expected {
        QString an;
        TrayChangeKind kind;
        QString reason;
    };
    const Expected expected[] = {
        {t[0].an, TrayChangeKind::Changed, {}},
        {t[1].an, TrayChangeKind::Pull, QStringLiteral("จำหน่ายแล้ว")},
        {t[2].an, TrayChangeKind::Moved, {}},
        {t[3].an, TrayChangeKind::Pull, QStringLiteral("งดอาหาร (NPO)")},
        {t[4].an, TrayChangeKind::Pull, QStringLiteral("ยกเลิกคำสั่งอาหาร")},
        {kNewAn, TrayChangeKind::New, {}},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(byAn.contains(e.an)) << e.an.toStdString();
        EXPECT_EQ(byAn[e.an].kind, e.kind) << e.an.toStdString();
        EXPECT_EQ(byAn[e.an].reason, e.reason) << e.an.toStdString();
    }
    EXPECT_EQ(byAn[t[0].an].before.diet, t[0].diet);
    EXPECT_EQ(byAn[t[0].an].now.remark, QStringLiteral("ไม่เผ็ด"));
    EXPECT_EQ(byAn[t[2].an].before.ward, QStringLiteral("01"));
    EXPECT_EQ(byAn[t[2].an].now.ward, QStringLiteral("03"));
    EXPECT_EQ(byAn[t[2].an].now.bed, QStringLiteral("29"));
    EXPECT_EQ(byAn[t[1].an].now.ward, QStringLiteral("01"))
        << "a pull slip names the place the tray was sent to";

    // Ward 03 alone: the patient moved in; ward 01 alone: everything but nothing of 03.
    const QList<TrayChange> ward03 =
        ChangesSinceLastRun(*m_store, kMeal, kDay, {QStringLiteral("03")});
    ASSERT_EQ(ward03.size(), 1);
    EXPECT_EQ(ward03[0].now.an, t[2].an);
    EXPECT_EQ(ChangesSinceLastRun(*m_store, kMeal, kDay, {QStringLiteral("01")}).size(), 6);
    const QHash<QString, int> counts = ChangeCountsByWard(changes);
    EXPECT_EQ(counts.value(QStringLiteral("01")), 6);
    EXPECT_EQ(counts.value(QStringLiteral("03")), 1);
    EXPECT_EQ(counts.value(QStringLiteral("02")), 0);
    // The census's one read gives the same per-ward figures as the two separate ones.
    const WardTrayCounts census = WardTrayCountsSinceLastRun(*m_store, kMeal, kDay);
    EXPECT_EQ(census.changes, counts);
    EXPECT_EQ(census.specials, SpecialTrayCounts(*m_store, kMeal, kDay));

    // The document: a summary page listing every change, then one label per change.
    const PageModel pages = BuildChangeRun(changes, kMeal, kDay);
    ASSERT_EQ(pages.pages.size(), 2);
    const Page& summary = pages.pages[0];
    EXPECT_EQ(summary.itemsNamed(QStringLiteral("tick_box")).size(), 6);
    for (const Expected& e : expected)
        EXPECT_TRUE(summary.text().contains(byAn[e.an].now.ptname)) << e.an.toStdString();
    const Page& labels = pages.pages[1];
    const auto texts = [&](const QString& item) {
        QStringList out;
        for (const Primitive* p : labels.itemsNamed(item))
            out << p->text;
        return out;
    };
    EXPECT_EQ(texts(QStringLiteral("ids")).size(), 6);
    EXPECT_EQ(texts(QStringLiteral("mark")).count(QStringLiteral("ใหม่")), 1);
    EXPECT_EQ(texts(QStringLiteral("pull")).size(), 3);
    EXPECT_TRUE(texts(QStringLiteral("pull")).contains(QStringLiteral("งดส่งถาด")));
    EXPECT_TRUE(texts(QStringLiteral("reason")).contains(QStringLiteral("จำหน่ายแล้ว")));
    ASSERT_EQ(texts(QStringLiteral("old")).size(), 1);
    EXPECT_TRUE(texts(QStringLiteral("old"))[0].startsWith(QStringLiteral("เดิม: ") + t[0].diet));
    ASSERT_EQ(texts(QStringLiteral("moved")).size(), 1);
    EXPECT_TRUE(texts(QStringLiteral("moved"))[0].contains(QStringLiteral("หอผู้ป่วยอายุรกรรมชาย")));
    EXPECT_EQ(labels.itemsNamed(QStringLiteral("an_qr")).size(), 3)
        << "pull slips carry no tray code";
    // Each tray code keeps the four modules of white its standard asks for, clear of
    // everything else drawn on the label.
    for (const Primitive* qr : labels.itemsNamed(QStringLiteral("an_qr"))) {
        EXPECT_GE(qr->quietZone, 4);
        for (const Primitive& p : labels.items) {
            const double half = p.kind == Primitive::Kind::Line ? p.lineWidth / 2 : 0;
            const QRectF drawn = p.rect.normalized().adjusted(-half, -half, half, half);
            EXPECT_TRUE(&p == qr || !drawn.intersects(qr->rect)) << p.itemName.toStdString();
        }
    }

    // Once printed and recorded, nothing is left; with no change the document is empty.
    RunContext ctx{*m_store, m_capture, QStringLiteral("TEST")};
    EXPECT_EQ(RunChangesOnly(ctx, kMeal, kDay, {}).changes.size(), 6);
    EXPECT_TRUE(ChangesSinceLastRun(*m_store, kMeal, kDay).isEmpty());
    EXPECT_TRUE(BuildChangeRun({}, kMeal, kDay).pages.isEmpty());

    // The NPO patient gets a diet again: a changed sticker, not a new one.
    root(QStringLiteral(
             "update ipt_food_menu set nutrition_items_id = '1' where meal = '2' and date_id = '3' "
             "and an = '%1'")
             .arg(t[3].an));
    const QList<TrayChange> again = ChangesSinceLastRun(*m_store, kMeal, kDay);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].kind, TrayChangeKind::Changed);
}

TEST_F(MealChanges, StickerQrCarriesTheOrderVersionAndTellsWhetherItIsCurrent)
{
    MealRunRequest request;
    request.meal = kMeal;
    request.weekday = QStringLiteral("3");
    request.date = kDay;
    request.wards = WardsByCode({QStringLiteral("01")});
    const MealRunResult run = BuildMealRun(request);
    QStringList codes;
    for (const Page& page : run.pages.pages)
        for (const Primitive* p : page.itemsNamed(QStringLiteral("an_qr")))
            codes << p->text;
    // The sticker's code is the one computed here from the tray (the database's SHA-1 of
    // the same text), for every tray of the ward.
    QStringList expected;
    for (const TrayState& t : CurrentTrays(kMeal, kDay, {QStringLiteral("01")}))
        expected << TrayQrText(t.an, kMeal, kDay, TrayFingerprint(t));
    codes.sort();
    expected.sort();
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(codes, expected);
    recordRun({QStringLiteral("01")});

    const QList<TrayState> t = someTrays();
    ASSERT_EQ(t.size(), 5);
    const auto code = [&](int i) {
        return TrayQrText(t[i].an, kMeal, kDay, TrayFingerprint(t[i]));
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CheckTrayQr(*m_store, code(i)).text, QStringLiteral("current"));
    changeWards(t);
    const struct {
        int tray;
        QString answerStart;
    } cases[] = {
        {0, QStringLiteral("CHANGED: ")},
        {1, QStringLiteral("PULL: จำหน่ายแล้ว")},
        {2, QStringLiteral("MOVED: หอผู้ป่วยอายุรกรรมชาย")},
        {3, QStringLiteral("PULL: งดอาหาร (NPO)")},
        {4, QStringLiteral("PULL: ยกเลิกคำสั่งอาหาร")},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(CheckTrayQr(*m_store, code(c.tray)).text.startsWith(c.answerStart))
            << c.tray << ": " << CheckTrayQr(*m_store, code(c.tray)).text.toStdString();
    EXPECT_TRUE(CheckTrayQr(*m_store, code(0)).text.contains(QStringLiteral("เดิม: ") + t[0].diet));

    for (const char* bad : {"", "6700001", "GLN1|1|2|2024-06-12", "GLN1|1|2|2024-13-01|0123abcd",
                            "GLN1|1|2|2024-06-12|XYZ", "GLN2|1|2|2024-06-12|0123abcd",
                            "GLN1|1|2|2024/06/12|0123abcd", "GLN1|1|2|2024-06-12junk|0123abcd"})
        EXPECT_THROW(CheckTrayQr(*m_store, QString::fromUtf8(bad)), MealRunError) << bad;
}

// Nothing by mouth is the diet item that the counts' NPO line counts, whatever the
// hospital names it: the change-only run, its sticker and the board's NPO cells agree with
// line 4 of the counts, and a diet whose name merely mentions NPO is not NPO.
TEST_F(MealChanges, NpoIsTheItemTheCountsCountAsNpoWhateverItsName)
{
    recordRun({QStringLiteral("01")});
    const QList<TrayState> t = someTrays();
    ASSERT_EQ(t.size(), 5);
    const QString menu = QStringLiteral(" where meal = '2' and date_id = '3' and an = '%1';");
    root(QStringLiteral("update nutrition_items set name = 'ห้ามรับประทานทางปาก' where "
                        "nutrition_items_id = '29';"
                        "update nutrition_items set name = 'อาหารเหลวหลังเลิก NPO' where "
                        "nutrition_items_id = '31';"
                        "update ipt_food_menu set nutrition_items_id = '29'") +
         menu.arg(t[0].an) + QStringLiteral("update ipt_food_menu set nutrition_items_id = '31'") +
         menu.arg(t[1].an));

    QHash<QString, TrayChange> byAn;
    for (const TrayChange& c : ChangesSinceLastRun(*m_store, kMeal, kDay, {QStringLiteral("01")}))
        byAn.insert(c.now.an, c);
    ASSERT_EQ(byAn.size(), 2);
    EXPECT_EQ(byAn[t[0].an].kind, TrayChangeKind::Pull);
    EXPECT_EQ(byAn[t[0].an].reason, QStringLiteral("งดอาหาร (NPO)"));
    EXPECT_TRUE(byAn[t[0].an].now.npo);
    EXPECT_EQ(byAn[t[1].an].kind, TrayChangeKind::Changed);
    EXPECT_FALSE(byAn[t[1].an].now.npo);

    // The board: the same two patients, and line 4 counts the one.
    MemoryTable board;
    LoadBoard(QStringLiteral("01"), board);
    AddMealOrderColumns(board, QStringLiteral("01"), kMeal, QStringLiteral("3"));
    for (int r = 0; r < board.rowCount(); ++r) {
        const QString an = board.text(r, QStringLiteral("an"));
        EXPECT_EQ(board.text(r, QStringLiteral("meal_npo")) == u"Y", an == t[0].an)
            << an.toStdString();
    }
    EXPECT_EQ(CountDiets(QStringLiteral("01"), kMeal, QStringLiteral("3")).line(4), u"1");

    // The changed sticker of the other patient shows its diet, not the NPO banner.
    const QList<TrayChange> changed{byAn[t[1].an]};
    const PageModel pages = BuildChangeRun(changed, kMeal, kDay);
    ASSERT_EQ(pages.pages.size(), 2);
    EXPECT_TRUE(pages.pages[1].itemsNamed(QStringLiteral("npo")).isEmpty());
    EXPECT_EQ(pages.pages[1].itemsNamed(QStringLiteral("diet")).size(), 1);
}

} // namespace
