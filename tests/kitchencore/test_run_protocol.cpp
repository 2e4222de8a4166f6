// The run protocol against the demo hospital and an SQLite kitchen store: what is
// recorded is what the pages were built from (never a read after printing), each order of
// an admission is its own tray, the sticker's fingerprint is the ledger's whatever the
// hospital's character set, a tray another run claimed first is left to it and listed,
// and a print that fails records nothing.
#include "TestSupport.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/store/Ledger.h"
#include "reports/engine/ReportError.h"
#include "reports/core/functions/ReportFunctions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

const QString kMeal = QStringLiteral("2"); // lunch
const QDate kDay(2024, 6, 12);             // a Wednesday: date_id 3
const QStringList kWard01{QStringLiteral("01")};

// Where the pages go: kept here; `during` runs while they "print".
class Capture : public PageSink
{
public:
    std::optional<QString> print(const PageModel& p, const QString&) override
    {
        pages = p;
        ++jobs;
        if (during)
            during();
        return answer;
    }
    PageModel pages;
    int jobs = 0;
    std::function<void()> during;
    std::optional<QString> answer = QStringLiteral("KitchenLabel");
};

// The sticker codes on the pages (the QR symbols' texts).
QStringList stickerCodes(const PageModel& pages)
{
    QStringList out;
    for (const Page& page : pages.pages)
        for (const Primitive* p : page.itemsNamed(QStringLiteral("an_qr")))
            out << p->text;
    return out;
}

class RunProtocol : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterReportFunctions(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        testsupport::TestDb::freshAndConnect();
        StoreSettings settings;
        settings.file = m_temp.path() + QStringLiteral("/kitchen.sqlite");
        m_store = OpenKitchenStore(settings);
    }

    static void root(const QString& sql)
    {
        testsupport::TestDb::rootSql(testsupport::TestDb::defaultName(), sql);
    }

    RunContext context(KitchenStore* store = nullptr)
    {
        return RunContext{store ? *store : *m_store, m_sink, QStringLiteral("KITCHEN1")};
    }

    RunOutcome wholeRun(const QStringList& wards = {QStringLiteral("01")})
    {
        MealRunRequest request;
        request.meal = kMeal;
        request.weekday = QStringLiteral("3");
        request.date = kDay;
        request.wards = WardsByCode(wards);
        RunContext ctx = context();
        return RunStickers(ctx, request);
    }

    // Ward 01's lunch trays that are not NPO.
    static QList<TrayState> trays()
    {
        QList<TrayState> out;
        for (const TrayState& t : CurrentTrays(kMeal, kDay, {QStringLiteral("01")}))
            if (!t.npo && !t.diet.isEmpty())
                out << t;
        return out;
    }

    static QString setDiet(const QString& an, const QString& item)
    {
        return QStringLiteral("update ipt_food_menu set nutrition_items_id = '%2' where an = '%1' "
                              "and meal = '2' and date_id = '3';")
            .arg(an, item);
    }

    QHash<QString, TrayState> lastPrinted()
    {
        return LedgerView(m_store->ledger(kMeal, kDay)).printed();
    }

    QTemporaryDir m_temp;
    std::unique_ptr<KitchenStore> m_store;
    Capture m_sink;
};

TEST_F(RunProtocol, WhatIsRecordedIsWhatThePagesShowedNotAReadAfterPrinting)
{
    const QList<TrayState> t = trays();
    ASSERT_GE(t.size(), 2);
    const QString key = TrayKey(t[0].an, 1);

    // The whole run: the order changes while the pages are out.
    m_sink.during = [&] { root(setDiet(t[0].an, QStringLiteral("31"))); };
    ASSERT_TRUE(wholeRun().printed);
    EXPECT_EQ(lastPrinted().value(key).diet, t[0].diet);
    QList<TrayChange> changes = ChangesSinceLastRun(*m_store, kMeal, kDay, kWard01);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, TrayChangeKind::Changed);

    // The change-only run: it changes again while its sticker prints.
    m_sink.during = [&] { root(setDiet(t[0].an, QStringLiteral("2"))); };
    RunContext ctx = context();
    const RunOutcome out = RunChangesOnly(ctx, kMeal, kDay, kWard01);
    ASSERT_TRUE(out.printed);
    ASSERT_EQ(out.changes.size(), 1);
    EXPECT_EQ(lastPrinted().value(key).diet, out.changes[0].now.diet);
    EXPECT_NE(out.changes[0].now.diet, t[0].diet);
    changes = ChangesSinceLastRun(*m_store, kMeal, kDay, kWard01);
    ASSERT_EQ(changes.size(), 1) << "the change made while printing is still to print";
    EXPECT_EQ(changes[0].now.an, t[0].an);
}

TEST_F(RunProtocol, EachOrderOfAnAdmissionIsItsOwnTray)
{
    const QList<TrayState> t = trays();
    ASSERT_FALSE(t.isEmpty());
    const QString an = t[0].an;
    // A second lunch order of the same admission: a supplement.
    root(QStringLiteral("insert into ipt_food_menu (an, meal, date_id, nutrition_items_id, "
                        "food_remark) values ('%1', '2', '3', '2', 'อาหารเสริม');")
             .arg(an));
    ASSERT_TRUE(wholeRun().printed);
    QStringList codes;
    for (const QString& c : stickerCodes(m_sink.pages))
        if (c.section(u'|', 1, 1) == an)
            codes << c;
    ASSERT_EQ(codes.size(), 2) << "two stickers for the two orders";
    for (const QString& c : codes)
        EXPECT_EQ(CheckTrayQr(*m_store, c).text, QStringLiteral("current")) << c.toStdString();
    const QHash<QString, TrayState> last = lastPrinted();
    EXPECT_TRUE(last.contains(TrayKey(an, 1)));
    EXPECT_EQ(last.value(TrayKey(an, 2)).remark, QStringLiteral("อาหารเสริม"));

    // The second order becomes NPO: its pull slip prints, the first tray stays.
    root(QStringLiteral("update ipt_food_menu set nutrition_items_id = '29' where an = '%1' and "
                        "food_remark = 'อาหารเสริม';")
             .arg(an));
    const QList<TrayChange> changes = ChangesSinceLastRun(*m_store, kMeal, kDay, kWard01);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].kind, TrayChangeKind::Pull);
    EXPECT_EQ(changes[0].now.orderNo, 2);
    EXPECT_EQ(changes[0].reason, QStringLiteral("งดอาหาร (NPO)"));
}

TEST_F(RunProtocol, TheStickersFingerprintIsTheLedgersWithTis620Columns)
{
    // A hospital whose tables are in the Thai single-byte set, as many older ones are.
    root(QStringLiteral(
        "alter table nutrition_items convert to character set tis620 collate tis620_thai_ci;"
        "alter table ward convert to character set tis620 collate tis620_thai_ci;"
        "alter table ipt convert to character set tis620 collate tis620_thai_ci;"
        "alter table iptadm convert to character set tis620 collate tis620_thai_ci;"
        "alter table ipt_food_menu convert to character set tis620 collate tis620_thai_ci;"
        "update ipt_food_menu set food_remark = 'ไม่เผ็ด' where meal = '2' and date_id = '3';"));
    ASSERT_TRUE(wholeRun().printed);
    const QStringList codes = stickerCodes(m_sink.pages);
    ASSERT_FALSE(codes.isEmpty());
    for (const QString& code : codes) {
        const auto qr = ParseTrayQr(code);
        ASSERT_TRUE(qr) << code.toStdString();
        EXPECT_EQ(CheckTrayQr(*m_store, code).text, QStringLiteral("current")) << code.toStdString();
        EXPECT_TRUE(m_store->printedWith(qr->an, kMeal, kDay, qr->fingerprint))
            << code.toStdString();
    }
}

// A store in which another PC claims one tray just before this run's first claim.
class RacingStore : public KitchenStore
{
public:
    RacingStore(KitchenStore& inner, QString an) : m_inner(inner), m_an(std::move(an)) {}
    QString where() const override { return m_inner.where(); }
    int schemaVersion() override { return m_inner.schemaVersion(); }
    QList<LedgerRow> ledger(const QString& m, const QDate& d) override { return m_inner.ledger(m, d); }
    QList<LedgerRow> ledgerOf(const QString& a, const QString& m, const QDate& d) override
    {
        return m_inner.ledgerOf(a, m, d);
    }
    std::optional<LedgerRow> printedWith(const QString& a, const QString& m, const QDate& d,
                                         const QString& f) override
    {
        return m_inner.printedWith(a, m, d, f);
    }
    void insert(const QList<LedgerRow>& rows) override
    {
        if (!m_raced) {
            m_raced = true;
            for (LedgerRow r : rows) {
                if (r.tray.an != m_an)
                    continue;
                r.runId = QStringLiteral("99999999-9999-9999-9999-999999999999");
                r.pc = QStringLiteral("KITCHEN2");
                m_inner.insert({r});
            }
        }
        m_inner.insert(rows);
    }
    void confirm(const QString& r, const QString& p, const QDateTime& a) override
    {
        m_inner.confirm(r, p, a);
    }
    void release(const QString& r) override { m_inner.release(r); }
    void readData(const QString& w, const std::function<void(const StoreSql&)>& f) override
    {
        m_inner.readData(w, f);
    }
    void writeData(const QString& w, const std::function<void(const StoreSql&)>& f) override
    {
        m_inner.writeData(w, f);
    }

private:
    KitchenStore& m_inner;
    QString m_an;
    bool m_raced = false;
};

TEST_F(RunProtocol, ATrayAnotherRunClaimedFirstIsLeftToItAndListed)
{
    ASSERT_TRUE(wholeRun().printed);
    const QList<TrayState> t = trays();
    ASSERT_GE(t.size(), 2);
    root(setDiet(t[0].an, QStringLiteral("31")) + setDiet(t[1].an, QStringLiteral("31")));

    RacingStore racing(*m_store, t[0].an);
    RunContext ctx = context(&racing);
    const RunOutcome out = RunChangesOnly(ctx, kMeal, kDay, kWard01);
    ASSERT_TRUE(out.printed);
    ASSERT_EQ(out.changes.size(), 1) << "the other PC prints its tray";
    EXPECT_EQ(out.changes[0].now.an, t[1].an);
    ASSERT_EQ(out.unconfirmed.size(), 1);
    EXPECT_EQ(out.unconfirmed[0].tray.an, t[0].an);
    EXPECT_EQ(out.unconfirmed[0].pc, QStringLiteral("KITCHEN2"));
    // The summary page lists it for a person to decide.
    const QString summary = m_sink.pages.pages.value(0).text();
    EXPECT_TRUE(summary.contains(QStringLiteral("พิมพ์แล้วหรือไม่ ไม่ทราบ"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("เครื่อง KITCHEN2"))) << summary.toStdString();
    EXPECT_EQ(stickerCodes(m_sink.pages).size(), 1);

    // Nothing is left to print; the unknown one stays listed until a person reprints it.
    RunContext again = context();
    const RunOutcome next = RunChangesOnly(again, kMeal, kDay, kWard01);
    EXPECT_TRUE(next.changes.isEmpty());
    ASSERT_EQ(next.unconfirmed.size(), 1);
    EXPECT_EQ(next.unconfirmed[0].tray.an, t[0].an);
}

TEST_F(RunProtocol, APrintThatFailsOrIsNotMadeRecordsNothing)
{
    ASSERT_TRUE(wholeRun().printed);
    const QList<TrayState> t = trays();
    root(setDiet(t[0].an, QStringLiteral("31")));

    m_sink.answer = std::nullopt; // the preview closed without printing
    RunContext ctx = context();
    EXPECT_FALSE(RunChangesOnly(ctx, kMeal, kDay, kWard01).printed);
    m_sink.during = [] { throw ReportError(QStringLiteral("cannot write the PDF")); };
    EXPECT_THROW(RunChangesOnly(ctx, kMeal, kDay, kWard01), ReportError);
    EXPECT_EQ(m_sink.jobs, 3); // the morning run and the two tries

    // The change is still to print, and no claim is left for a person to puzzle over.
    m_sink.during = {};
    m_sink.answer = QStringLiteral("KitchenLabel");
    const RunOutcome out = RunChangesOnly(ctx, kMeal, kDay, kWard01);
    EXPECT_TRUE(out.printed);
    EXPECT_EQ(out.changes.size(), 1);
    EXPECT_TRUE(out.unconfirmed.isEmpty());
}

} // namespace
