// The tray check on its own: one small menu, a table of trays and what each must get
// (plain sticker, banner with substitute, hold slip, no tray), and the menu's own rules
// (dated days over the cycle, a 14-day cycle, the file import all or nothing).
#include "TestSupport.h"

#include "kitchen/core/menu/KitchenMenu.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

// Builds a Dish from positional fields and moves the lists in; drinkLevel is never set here, so
// the juice below, which needs one, is built by hand instead.
Dish dish(const QString& name, int food, QList<DishAllergen> allergens = {},
          QStringList substitutes = {}, QStringList suits = {})
{
    Dish d;
    d.name = name;
    d.foodLevel = food;
    d.allergens = std::move(allergens);
    d.substitutes = std::move(substitutes);
    d.suits = std::move(suits);
    return d;
}

// Lunch ("2") on Wednesday 12 June 2024 (cycle day 3): regular diet "1" gets rice, a
// prawn soup (tofu soup in its place) and a peanut stir-fry (nothing in its place); the
// soft diet "2" a congee and the rice, which is too coarse for it; the thickened-fluid
// diet "40" a thin juice.
KitchenMenu lunchMenu()
{
    // No cycle is set, so the menu keeps the default under which kWednesday is cycle day "3". The
    // second test checks this, and every entry below is written for day "3".
    KitchenMenu m;
    // Dishes are keyed by name, so a second dish of the same name would replace the first rather
    // than sit beside it.
    for (const Dish& d :
         {dish(QStringLiteral("ข้าวสวย"), 7),
          dish(QStringLiteral("ต้มยำกุ้ง"), 7, {{QStringLiteral("CRUSTACEANS"), QStringLiteral("กุ้ง"), false}},
               {QStringLiteral("ไข่ตุ๋น"), QStringLiteral("แกงจืดเต้าหู้")}),
          // The first substitute has egg; the second suits only the regular diet.
          dish(QStringLiteral("ไข่ตุ๋น"), 5, {{QStringLiteral("EGGS"), {}, false}}),
          dish(QStringLiteral("แกงจืดเต้าหู้"), 7, {{QStringLiteral("SOYBEANS"), {}, false}}, {},
               {QStringLiteral("1")}),
          dish(QStringLiteral("ผัดถั่วลิสง"), 7, {{QStringLiteral("PEANUTS"), {}, false}}),
          dish(QStringLiteral("โจ๊กหมู"), 5),
          dish(QStringLiteral("ขนมปังกรอบ"), 7, {{QStringLiteral("SESAME"), {}, true}})}) // may contain
        m.dishes.insert(d.name, d);
    // Only this drink carries drinkLevel 0, which the thickened-fluid diet "40" must reject
    // because it asks for at least level 2.
    Dish juice;
    juice.name = QStringLiteral("น้ำส้ม");
    juice.drinkLevel = 0;
    m.dishes.insert(juice.name, juice);
    // Each entry is day, meal, diet and its dishes. Diet "41" lists a name that has no Dish, to
    // reach the "no description" hold. Diets "29" and "30", used in the cases, have no entry here.
    m.entries << MenuEntry{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                           {QStringLiteral("ข้าวสวย"), QStringLiteral("ต้มยำกุ้ง"),
                            QStringLiteral("ผัดถั่วลิสง"), QStringLiteral("ขนมปังกรอบ")}}
              << MenuEntry{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("2"),
                           {QStringLiteral("โจ๊กหมู"), QStringLiteral("ข้าวสวย")}}
              << MenuEntry{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("40"),
                           {QStringLiteral("โจ๊กหมู"), QStringLiteral("น้ำส้ม")}}
              << MenuEntry{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("41"),
                           {QStringLiteral("ไม่มีในรายการ")}};
    // Read from the cases, each texture is diet, highest food level, lowest drink level and a
    // no-tray flag. Diet "1" allows level 7, so all its level-7 dishes pass the texture check.
    m.textures.insert(QStringLiteral("1"), {QStringLiteral("1"), 7, std::nullopt, false});
    // A cap of 6 is what makes the level-7 rice hold the soft diet "2": "7 over 6".
    m.textures.insert(QStringLiteral("2"), {QStringLiteral("2"), 6, std::nullopt, false});
    // Food level 5 lets the level-5 congee through, while the drink floor of 2 stops the level-0
    // juice.
    m.textures.insert(QStringLiteral("40"), {QStringLiteral("40"), 5, 2, false});
    // No levels and noTray set: the "tube feeding" case expects NoTray for this diet even for the
    // peanut-allergic patient.
    m.textures.insert(QStringLiteral("5"), {QStringLiteral("5"), std::nullopt, std::nullopt, true});
    // Captures the menu by reference and stores the restriction under its hn, so repeating an hn
    // replaces the earlier one; every restriction made here is confirmed.
    const auto restrict = [&](const char* hn, QStringList groups, std::optional<int> food = {}) {
        PatientRestriction r;
        r.hn = QString::fromLatin1(hn);
        r.groups = std::move(groups);
        r.foodLevel = food;
        r.confirmedBy = QStringLiteral("dietitian");
        m.restrictions.insert(r.hn, r);
    };
    restrict("PRAWN", {QStringLiteral("CRUSTACEANS")});
    restrict("PRAWNEGG", {QStringLiteral("CRUSTACEANS"), QStringLiteral("EGGS")});
    restrict("PEANUT", {QStringLiteral("PEANUTS")});
    restrict("SESAME", {QStringLiteral("SESAME")});
    // No groups, only a food level of 4. On diet "2" (cap 6) the case expects congee at 5 to be
    // held as "5 over 4", so the patient's lower level is the one applied.
    restrict("PUREE", {}, 4);
    // A dietitian read this patient's unclear note and found no food allergy in it.
    restrict("DECIDED", {});
    // Set after the insert through the existing key. The same remark then comes out Clear, while a
    // different remark for this patient holds again.
    m.restrictions[QStringLiteral("DECIDED")].note = QStringLiteral("แพ้ผงชูรส");
    return m;
}

// Names only four groups, each with a Thai and an English label; the banners in the cases show the
// Thai label. The terms come whole from the seed dictionary.
AllergyDictionary groupsOnly()
{
    AllergyDictionary d;
    d.groups << AllergenGroup{QStringLiteral("CRUSTACEANS"), QStringLiteral("กุ้ง"), QStringLiteral("Crustaceans")}
             << AllergenGroup{QStringLiteral("PEANUTS"), QStringLiteral("ถั่วลิสง"), QStringLiteral("Peanuts")}
             << AllergenGroup{QStringLiteral("EGGS"), QStringLiteral("ไข่"), QStringLiteral("Eggs")}
             << AllergenGroup{QStringLiteral("SESAME"), QStringLiteral("งา"), QStringLiteral("Sesame")};
    d.terms = SeedAllergyDictionary().terms;
    return d;
}

// 12 June 2024 is a Wednesday and, under the default cycle, cycle day "3".
const QDate kWednesday(2024, 6, 12);

} // namespace

// Table-driven: every case checks one patient's lunch on kWednesday and compares the verdict,
// banner, swaps, a finding and the ledger code.
TEST(TrayCheck, EachTrayGetsWhatItsMenuAndPatientCallFor)
{
    // One checker serves every case, in table order.
    const TrayChecker checker(lunchMenu(), groupsOnly());
    // The banner is compared only for Banner and Hold. Swaps are always compared, with an empty
    // swap meaning none, and the finding is a substring looked for among the findings.
    struct Case {
        const char* what;
        const char* hn;
        const char* item;
        QString remark;
        bool npo;
        TrayVerdict verdict;
        QString banner;
        QString swap;
        QString finding; // contained in the findings
    };
    // For PRAWNEGG the first substitute, the egg custard, carries EGGS, so the tofu soup is taken,
    // which suits diet "1". The peanut stir-fry lists no substitute, so it holds. For sesame, a
    // may-contain allergen still holds. Diet "30" has no entry, yet the banner is still printed.
    // Diet "29" and the NPO flag give NoTray ahead of the peanut allergy. Patient OTHER has no
    // restriction, so its remark alone decides.
    const QList<Case> cases{
        {"no restriction, regular diet", "OTHER", "1", {}, false, TrayVerdict::Clear, {}, {}, {}},
        {"prawn allergy: the first substitute", "PRAWN", "1", {}, false, TrayVerdict::Banner,
         QStringLiteral("แพ้: กุ้ง"), QStringLiteral("งด ต้มยำกุ้ง → แทน ไข่ตุ๋น"), {}},
        {"prawn and egg: the next substitute", "PRAWNEGG", "1", {}, false, TrayVerdict::Banner,
         QStringLiteral("แพ้: กุ้ง, ไข่"), QStringLiteral("งด ต้มยำกุ้ง → แทน แกงจืดเต้าหู้"), {}},
        {"peanut: no substitute", "PEANUT", "1", {}, false, TrayVerdict::Hold,
         QStringLiteral("แพ้: ถั่วลิสง"), {}, QStringLiteral("ผัดถั่วลิสง มีถั่วลิสง ไม่มีอาหารแทน")},
        {"may contain counts", "SESAME", "1", {}, false, TrayVerdict::Hold, QStringLiteral("แพ้: งา"),
         {}, QStringLiteral("ขนมปังกรอบ มีงา")},
        {"soft diet: rice is too coarse", "OTHER", "2", {}, false, TrayVerdict::Hold, {}, {},
         QStringLiteral("ข้าวสวย เนื้ออาหารระดับ 7 เกินระดับ 6")},
        {"confirmed puree: congee too coarse", "PUREE", "2", {}, false, TrayVerdict::Hold, {}, {},
         QStringLiteral("โจ๊กหมู เนื้ออาหารระดับ 5 เกินระดับ 4")},
        {"thickened fluids: a thin drink", "OTHER", "40", {}, false, TrayVerdict::Hold, {}, {},
         QStringLiteral("น้ำส้ม ความข้นระดับ 0 ต่ำกว่าระดับ 2")},
        {"a dish the menu does not describe", "PEANUT", "41", {}, false, TrayVerdict::Hold,
         QStringLiteral("แพ้: ถั่วลิสง"), {},
         QStringLiteral("ไม่มีในรายการ ไม่มีรายละเอียด")},
        {"allergy, no menu for the diet", "PRAWN", "30", {}, false, TrayVerdict::Banner,
         QStringLiteral("แพ้: กุ้ง"), {}, {}},
        {"nothing by mouth wins", "PEANUT", "29", {}, false, TrayVerdict::NoTray, {}, {}, {}},
        {"NPO flag wins", "PEANUT", "1", {}, true, TrayVerdict::NoTray, {}, {}, {}},
        {"tube feeding: no tray", "PEANUT", "5", {}, false, TrayVerdict::NoTray, {}, {}, {}},
        {"the note's own word on the banner", "OTHER", "1", QStringLiteral("แพ้กุ้งแห้ง ไม่แพ้ปลา"),
         false, TrayVerdict::Banner, QStringLiteral("แพ้: กุ้งแห้ง"),
         QStringLiteral("งด ต้มยำกุ้ง → แทน ไข่ตุ๋น"), {}},
        {"a drug allergy is no food allergy", "OTHER", "1", QStringLiteral("แพ้ยา penicillin"),
         false, TrayVerdict::Clear, {}, {}, {}},
        {"an unclear note holds the tray", "OTHER", "1", QStringLiteral("แพ้ผงชูรส"), false,
         TrayVerdict::Hold, {}, {}, QStringLiteral("ข้อความที่ยังไม่รู้จัก")},
        {"the note a dietitian decided", "DECIDED", "1", QStringLiteral("แพ้ผงชูรส"), false,
         TrayVerdict::Clear, {}, {}, {}},
        {"a new note of that patient holds again", "DECIDED", "1", QStringLiteral("แพ้ผงชูรสมาก"),
         false, TrayVerdict::Hold, {}, {}, QStringLiteral("ข้อความที่ยังไม่รู้จัก")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The request is hn, meal "2", date, diet item, free-text remark and the NPO flag; hn and
        // item are turned from Latin-1 C strings into QString.
        const TrayCheckResult r = checker.check({QString::fromLatin1(c.hn), QStringLiteral("2"),
                                                 kWednesday, QString::fromLatin1(c.item),
                                                 c.remark, c.npo});
        // The verdicts are compared as ints, and the joined findings are streamed with a failure
        // so a wrong verdict shows its reasons.
        EXPECT_EQ(int(r.verdict), int(c.verdict)) << r.findingText().toStdString();
        // Clear and NoTray cases leave the banner unchecked.
        if (c.verdict == TrayVerdict::Banner || c.verdict == TrayVerdict::Hold) {
            EXPECT_EQ(r.banner.toStdString(), c.banner.toStdString());
        }
        // Swaps are joined with newlines, so an empty expected swap means no swap at all was made.
        EXPECT_EQ(r.swaps.join(u'\n').toStdString(), c.swap.toStdString());
        // An empty expected finding skips this check, since every string contains the empty
        // string.
        if (!c.finding.isEmpty()) {
            EXPECT_TRUE(r.findings.join(u'\n').contains(c.finding))
                << r.findings.join(u'\n').toStdString();
        }
        // The code the ledger keeps: empty for a plain tray, the kind for the others.
        EXPECT_EQ(r.code().isEmpty(), !r.special());
        // A special tray's code begins with its kind text and a colon; the tool test below reads
        // these codes back from the ledger as "BANNER:" and "HOLD:".
        if (r.special()) {
            EXPECT_TRUE(r.code().startsWith(r.kindText() + u':'));
        }
    }
}

TEST(TrayCheck, DatedDaysReplaceTheCycleAndAFourteenDayCycleCounts)
{
    // A copy of the lunch menu with one dated entry added for 2024-06-12, diet "1", listing only
    // the rice.
    KitchenMenu m = lunchMenu();
    // The prawn soup is not served on this one Wednesday.
    m.entries << MenuEntry{QStringLiteral("2024-06-12"), QStringLiteral("2"), QStringLiteral("1"),
                           {QStringLiteral("ข้าวสวย")}};
    // The PEANUT patient comes out Clear on the dated day, so the dated entry replaces the cycle
    // day's whole list rather than adding to it. Seven days later, on 2024-06-19 (day "3" again),
    // the stir-fry returns and the tray holds.
    TrayChecker dated(m, groupsOnly());
    EXPECT_EQ(int(dated.check({QStringLiteral("PEANUT"), QStringLiteral("2"), kWednesday,
                               QStringLiteral("1"), {}, false})
                      .verdict),
              int(TrayVerdict::Clear));
    // The next Wednesday follows the cycle again.
    EXPECT_EQ(int(dated.check({QStringLiteral("PEANUT"), QStringLiteral("2"), kWednesday.addDays(7),
                               QStringLiteral("1"), {}, false})
                      .verdict),
              int(TrayVerdict::Hold));

    // Starts on Monday 3 June. The 12th is 9 days on, giving day "10"; the 17th is 14 days on and
    // wraps to "1"; the 2nd, one day before the start, counts back to "14".
    KitchenMenu fortnight;
    fortnight.cycleDays = 14;
    fortnight.cycleStart = QDate(2024, 6, 3);
    EXPECT_EQ(fortnight.cycleDay(QDate(2024, 6, 3)), QStringLiteral("1"));
    EXPECT_EQ(fortnight.cycleDay(QDate(2024, 6, 12)), QStringLiteral("10"));
    EXPECT_EQ(fortnight.cycleDay(QDate(2024, 6, 17)), QStringLiteral("1"));
    EXPECT_EQ(fortnight.cycleDay(QDate(2024, 6, 2)), QStringLiteral("14"));
    // With a default-built menu, kWednesday comes out as day "3", the day the lunch menu's entries
    // use.
    EXPECT_EQ(KitchenMenu().cycleDay(kWednesday), QStringLiteral("3"));

    // The checker's index finds what the menu finds, day after day, in a fortnight with
    // a dated day, a cycle day written twice (the later counts) and day texts that name
    // no day ("07", "2024-6-5").
    fortnight.entries = {
        {QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("1"), {QStringLiteral("A")}},
        {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), {QStringLiteral("B")}},
        {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"), {QStringLiteral("C")}},
        {QStringLiteral("2024-06-13"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         {QStringLiteral("D")}},
        {QStringLiteral("07"), QStringLiteral("2"), QStringLiteral("1"), {QStringLiteral("E")}},
        {QStringLiteral("2024-6-5"),
         QStringLiteral("2"),
         QStringLiteral("1"),
         {QStringLiteral("F")}},
        {QStringLiteral("10"), QStringLiteral("3"), QStringLiteral("1"), {QStringLiteral("G")}},
    };
    // Built from the fortnight with its odd entries: cycle day "3" written twice (B, then C), a
    // dated 13 June, the texts "07" and "2024-6-5", and a meal-"3" entry.
    const TrayChecker checker(fortnight, groupsOnly());
    // Covers 1 June to 1 July inclusive, more than two cycles plus the day before the start, for
    // both meals. Diet "9" has no entries, so the checker and the menu must agree on those results
    // too.
    for (QDate d(2024, 6, 1); d <= QDate(2024, 7, 1); d = d.addDays(1))
        for (const QString& meal : {QStringLiteral("2"), QStringLiteral("3")})
            for (const QString& diet : {QStringLiteral("1"), QStringLiteral("9")})
                EXPECT_EQ(checker.dishesFor(d, meal, diet), fortnight.dishesFor(d, meal, diet))
                    << d.toString(Qt::ISODate).toStdString() << " meal " << meal.toStdString()
                    << " diet " << diet.toStdString();
    // 13 June is cycle day 11, which has no cycle entry, so only the dated D applies.
    EXPECT_EQ(checker.dishesFor(QDate(2024, 6, 13), QStringLiteral("2"), QStringLiteral("1")),
              QStringList{QStringLiteral("D")});
    // 5 June is cycle day 3, so it gets C, the later of the two day-"3" entries, and F is not
    // taken as this date.
    EXPECT_EQ(checker.dishesFor(QDate(2024, 6, 5), QStringLiteral("2"), QStringLiteral("1")),
              QStringList{QStringLiteral("C")});
}

// The menu file goes into the store whole or not at all, and reads back as written.
TEST(TrayCheck, MenuFileImportsWholeOrNothing)
{
    // The store and the menu file both live in this directory and go with it when the test ends.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StoreSettings s;
    s.file = dir.filePath(QStringLiteral("kitchen.sqlite"));
    const auto store = OpenKitchenStore(s);
    // Always writes the same menu.json, truncating it, so each call replaces the previous file. It
    // uses EXPECT rather than ASSERT because gtest's ASSERT needs a function returning void.
    const auto write = [&](const QByteArray& json) {
        const QString path = dir.filePath(QStringLiteral("menu.json"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        return path;
    };
    // A 7-day cycle, two dishes (one with a may-contain allergen and "suits"), one day-"3" lunch
    // entry, one texture and one confirmed restriction.
    const QString good = write(R"({
      "cycle": {"days": 7},
      "dishes": [
        {"name": "ต้มยำกุ้ง", "food_level": 7, "allergens": [{"group": "CRUSTACEANS", "ingredient": "กุ้ง"}],
         "substitutes": ["แกงจืดเต้าหู้"]},
        {"name": "แกงจืดเต้าหู้", "food_level": 7, "allergens": [{"group": "SOYBEANS", "may_contain": true}],
         "suits": ["1", "20"]}
      ],
      "menu": [{"day": "3", "meal": "2", "diet": "1", "dishes": ["ต้มยำกุ้ง"]}],
      "textures": [{"diet": "2", "food_level": 5}],
      "restrictions": [{"hn": "0001", "groups": ["CRUSTACEANS"], "confirmed_by": "นักโภชนาการ"}]
    })");
    // The counts report the file's 2 dishes and 1 menu entry.
    const MenuImportResult r = ImportMenuFile(*store, good);
    EXPECT_EQ(r.dishes, 2);
    EXPECT_EQ(r.entries, 1);
    // Reading back from the store rather than reusing the import result shows the data
    // round-trips.
    KitchenMenu m = LoadKitchenMenu(*store);
    EXPECT_EQ(m.dishesFor(kWednesday, QStringLiteral("2"), QStringLiteral("1")),
              QStringList{QStringLiteral("ต้มยำกุ้ง")});
    EXPECT_EQ(m.dishes.value(QStringLiteral("ต้มยำกุ้ง")).substitutes,
              QStringList{QStringLiteral("แกงจืดเต้าหู้")});
    // value(0) gives a default allergen when the list is empty, so a lost allergen reads false
    // here and fails.
    EXPECT_TRUE(m.dishes.value(QStringLiteral("แกงจืดเต้าหู้")).allergens.value(0).mayContain);
    // Diet "2" takes the file's food level of 5.
    EXPECT_EQ(m.textures.value(QStringLiteral("2")).foodLevel, 5);
    // The diet items the store is seeded with are kept beside the file's.
    EXPECT_TRUE(m.textures.value(QStringLiteral("29")).noTray);
    // The restriction is keyed by the file's hn "0001".
    EXPECT_EQ(m.restrictions.value(QStringLiteral("0001")).groups,
              QStringList{QStringLiteral("CRUSTACEANS")});
    // Taken before the failing imports below and compared again after all three.
    const QString before = m.fingerprint();

    // A file naming a dish it does not describe changes nothing.
    const QString bad = write(R"({
      "dishes": [{"name": "ข้าวผัด", "food_level": 9}],
      "menu": [{"day": "3", "meal": "2", "diet": "1", "dishes": ["ข้าวผัด"]}]
    })");
    // The import must throw StoreError and leave the store as it was.
    EXPECT_THROW(ImportMenuFile(*store, bad), StoreError);
    // This file names "ผัดไทย", which no dish in it describes.
    const QString typo = write(R"({
      "menu": [{"day": "3", "meal": "2", "diet": "1", "dishes": ["ต้มยำกุ้ง", "ผัดไทย"]}]
    })");
    // A try/catch rather than EXPECT_THROW, so the error message can be checked for the missing
    // dish's name; if nothing is thrown, ADD_FAILURE reports it.
    try {
        ImportMenuFile(*store, typo);
        ADD_FAILURE() << "a dish without a description was taken";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ผัดไทย"))) << e.message().toStdString();
    }
    // Malformed JSON also comes out as StoreError.
    EXPECT_THROW(ImportMenuFile(*store, write("{ not json")), StoreError);
    // An unchanged fingerprint after three failed imports shows that none of them wrote anything.
    EXPECT_EQ(LoadKitchenMenu(*store).fingerprint(), before);

    // Renaming a dish follows it into the menu and the substitutes.
    Dish soup = m.dishes.value(QStringLiteral("แกงจืดเต้าหู้"));
    // Only the name changes; the rest of the loaded dish is kept.
    soup.name = QStringLiteral("แกงจืดเต้าหู้หมูสับ");
    // The old name passed as the third argument makes this a rename of the stored dish.
    SaveDish(*store, soup, QStringLiteral("แกงจืดเต้าหู้"));
    // After reloading, the old key is gone and the prawn soup's substitute list carries the new
    // name.
    m = LoadKitchenMenu(*store);
    EXPECT_FALSE(m.dishes.contains(QStringLiteral("แกงจืดเต้าหู้")));
    EXPECT_EQ(m.dishes.value(QStringLiteral("ต้มยำกุ้ง")).substitutes,
              QStringList{QStringLiteral("แกงจืดเต้าหู้หมูสับ")});
}
