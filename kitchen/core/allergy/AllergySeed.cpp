// The dictionary Galloran ships: the 14 allergen groups that food labels declare and the
// words Thai and English notes use for them. A kitchen adds its own words in the window;
// a new store starts with these.
#include "kitchen/core/allergy/AllergyReader.h"

namespace galloran
{

namespace
{

// One row of the shipped term table, turned into an AllergyTerm by makeSeed. A term's index in
// AllergyDictionary::terms is its place in kTerms, and the reader's matches refer to terms by that
// index.
struct SeedTerm {
    // UTF-8 literal. The reader stores it through the same normalisation as a note: Latin lower
    // case, the apostrophe folded to a space, sara am split in two. So "cow's milk" is keyed as
    // "cow s milk" and matches a note's "Cow's Milk". A text that normalises to nothing is never
    // matched.
    const char* text;
    // The kind decides how read() treats a match. Allergens give groups. Exclusions hide the
    // shorter terms they cover. Negation, cue and not-food terms begin clauses, and the leftmost,
    // then longest, of these wins: "ไม่แพ้" starts before the "แพ้" inside it, and "ห้ามเค็ม"
    // beats "ห้าม", so a no-salt note is not UNMAPPED.
    TermKind kind;
    // Split on spaces with empty parts skipped, so "" gives no groups and "CRUSTACEANS FISH
    // MOLLUSCS" gives three. Only allergen matches' groups are read. Codes are not checked against
    // kGroups here; an unknown code gets nullptr from AllergyDictionary::group.
    const char* groups; // space-separated codes
};

// One-letter aliases of TermKind, so each table row fits on one line.
constexpr TermKind A = TermKind::Allergen;
constexpr TermKind X = TermKind::Exclusion;
constexpr TermKind N = TermKind::Negation;
constexpr TermKind C = TermKind::Cue;
constexpr TermKind F = TermKind::NotFood;

// A longer allergen wins over the ones it contains. For "แพ้ปลาหมึก", both ปลา and ปลาหมึก match
// at the same start; the longer one is kept, so the reading is MOLLUSCS, not FISH. Likewise
// "peanut butter" spans both "peanut" and "butter", which leaves PEANUTS and no MILK. A Latin term
// also matches when a plural "s" or "es" follows it, as "eggs" does for "egg". Other endings need
// their own entry, as "anchovies" has beside "anchovy". Reordering rows leaves the dictionary
// fingerprint unchanged, because the fingerprint hashes sorted lines. Changing a row's text, kind
// or groups changes the fingerprint.
const SeedTerm kTerms[] = {
    // Cereals containing gluten
    {"กลูเตน", A, "CEREALS_GLUTEN"},
    {"ข้าวสาลี", A, "CEREALS_GLUTEN"},
    {"แป้งสาลี", A, "CEREALS_GLUTEN"},
    {"แป้งข้าวสาลี", A, "CEREALS_GLUTEN"},
    {"ขนมปัง", A, "CEREALS_GLUTEN"},
    {"บะหมี่", A, "CEREALS_GLUTEN EGGS"},
    {"ข้าวบาร์เลย์", A, "CEREALS_GLUTEN"},
    {"บาร์เลย์", A, "CEREALS_GLUTEN"},
    {"ข้าวไรย์", A, "CEREALS_GLUTEN"},
    {"ข้าวโอ๊ต", A, "CEREALS_GLUTEN"},
    {"พาสต้า", A, "CEREALS_GLUTEN"},
    {"สปาเก็ตตี้", A, "CEREALS_GLUTEN"},
    {"มักกะโรนี", A, "CEREALS_GLUTEN"},
    {"gluten", A, "CEREALS_GLUTEN"},
    {"wheat", A, "CEREALS_GLUTEN"},
    {"barley", A, "CEREALS_GLUTEN"},
    {"rye", A, "CEREALS_GLUTEN"},
    {"oat", A, "CEREALS_GLUTEN"},
    {"spelt", A, "CEREALS_GLUTEN"},
    {"bread", A, "CEREALS_GLUTEN"},
    {"pasta", A, "CEREALS_GLUTEN"},
    {"celiac", A, "CEREALS_GLUTEN"},
    {"coeliac", A, "CEREALS_GLUTEN"},
    // Crustaceans
    {"กุ้ง", A, "CRUSTACEANS"},
    {"กุ้งแห้ง", A, "CRUSTACEANS"},
    {"กุ้งฝอย", A, "CRUSTACEANS"},
    {"ปู", A, "CRUSTACEANS"},
    {"ปูม้า", A, "CRUSTACEANS"},
    {"กั้ง", A, "CRUSTACEANS"},
    {"กะปิ", A, "CRUSTACEANS"},
    {"ล็อบสเตอร์", A, "CRUSTACEANS"},
    {"สัตว์น้ำเปลือกแข็ง", A, "CRUSTACEANS"},
    {"shrimp", A, "CRUSTACEANS"},
    {"prawn", A, "CRUSTACEANS"},
    {"crab", A, "CRUSTACEANS"},
    {"lobster", A, "CRUSTACEANS"},
    {"crayfish", A, "CRUSTACEANS"},
    {"crustacean", A, "CRUSTACEANS"},
    {"shellfish", A, "CRUSTACEANS MOLLUSCS"},
    {"อาหารทะเล", A, "CRUSTACEANS FISH MOLLUSCS"},
    {"seafood", A, "CRUSTACEANS FISH MOLLUSCS"},
    {"sea food", A, "CRUSTACEANS FISH MOLLUSCS"},
    // Eggs
    {"ไข่", A, "EGGS"},
    {"ไข่ไก่", A, "EGGS"},
    {"ไข่เป็ด", A, "EGGS"},
    {"ไข่ขาว", A, "EGGS"},
    {"ไข่แดง", A, "EGGS"},
    {"ไข่นกกระทา", A, "EGGS"},
    {"มายองเนส", A, "EGGS"},
    {"egg", A, "EGGS"},
    {"mayonnaise", A, "EGGS"},
    // Fish
    {"ปลา", A, "FISH"},
    {"น้ำปลา", A, "FISH"},
    {"ปลาร้า", A, "FISH"},
    {"ไข่ปลา", A, "FISH"},
    {"ทูน่า", A, "FISH"},
    {"แซลมอน", A, "FISH"},
    {"fish", A, "FISH"},
    {"salmon", A, "FISH"},
    {"tuna", A, "FISH"},
    {"anchovy", A, "FISH"},
    {"anchovies", A, "FISH"},
    // Peanuts
    {"ถั่วลิสง", A, "PEANUTS"},
    {"peanut", A, "PEANUTS"},
    {"peanut butter", A, "PEANUTS"},
    {"groundnut", A, "PEANUTS"},
    // "ถั่ว" alone is beans and nuts: read as both kinds of nut, a person narrows it.
    {"ถั่ว", A, "PEANUTS TREE_NUTS"},
    {"nut", A, "PEANUTS TREE_NUTS"},
    // Soybeans
    {"ถั่วเหลือง", A, "SOYBEANS"},
    {"นมถั่วเหลือง", A, "SOYBEANS"},
    {"น้ำนมถั่วเหลือง", A, "SOYBEANS"},
    {"เต้าหู้", A, "SOYBEANS"},
    {"เต้าหู้ไข่", A, "SOYBEANS EGGS"},
    {"เต้าเจี้ยว", A, "SOYBEANS"},
    {"ซีอิ๊ว", A, "SOYBEANS CEREALS_GLUTEN"},
    {"ซอสถั่วเหลือง", A, "SOYBEANS CEREALS_GLUTEN"},
    {"soy", A, "SOYBEANS"},
    {"soya", A, "SOYBEANS"},
    {"soybean", A, "SOYBEANS"},
    {"tofu", A, "SOYBEANS"},
    // Milk
    {"นม", A, "MILK"},
    {"นมวัว", A, "MILK"},
    {"นมสด", A, "MILK"},
    {"นมแพะ", A, "MILK"},
    {"เนย", A, "MILK"},
    {"เนยแข็ง", A, "MILK"},
    {"ชีส", A, "MILK"},
    {"โยเกิร์ต", A, "MILK"},
    {"แลคโตส", A, "MILK"},
    {"แล็กโทส", A, "MILK"},
    {"เวย์", A, "MILK"},
    {"milk", A, "MILK"},
    {"cow's milk", A, "MILK"},
    {"dairy", A, "MILK"},
    {"lactose", A, "MILK"},
    {"cheese", A, "MILK"},
    {"butter", A, "MILK"},
    {"yogurt", A, "MILK"},
    {"yoghurt", A, "MILK"},
    {"cream", A, "MILK"},
    {"whey", A, "MILK"},
    {"casein", A, "MILK"},
    // Tree nuts
    {"ถั่วเปลือกแข็ง", A, "TREE_NUTS"},
    {"อัลมอนด์", A, "TREE_NUTS"},
    {"มะม่วงหิมพานต์", A, "TREE_NUTS"},
    {"วอลนัท", A, "TREE_NUTS"},
    {"พิสตาชิโอ", A, "TREE_NUTS"},
    {"เฮเซลนัท", A, "TREE_NUTS"},
    {"แมคคาเดเมีย", A, "TREE_NUTS"},
    {"tree nut", A, "TREE_NUTS"},
    {"almond", A, "TREE_NUTS"},
    {"cashew", A, "TREE_NUTS"},
    {"walnut", A, "TREE_NUTS"},
    {"pistachio", A, "TREE_NUTS"},
    {"hazelnut", A, "TREE_NUTS"},
    {"pecan", A, "TREE_NUTS"},
    {"macadamia", A, "TREE_NUTS"},
    // Celery
    {"ขึ้นฉ่าย", A, "CELERY"},
    {"คื่นฉ่าย", A, "CELERY"},
    {"เซเลอรี่", A, "CELERY"},
    {"celery", A, "CELERY"},
    {"celeriac", A, "CELERY"},
    // Mustard
    {"มัสตาร์ด", A, "MUSTARD"},
    {"mustard", A, "MUSTARD"},
    // Sesame
    {"งา", A, "SESAME"},
    {"งาดำ", A, "SESAME"},
    {"งาขาว", A, "SESAME"},
    {"น้ำมันงา", A, "SESAME"},
    {"sesame", A, "SESAME"},
    {"tahini", A, "SESAME"},
    // Sulphites
    {"ซัลไฟต์", A, "SULPHITES"},
    {"ซัลไฟท์", A, "SULPHITES"},
    {"sulphite", A, "SULPHITES"},
    {"sulfite", A, "SULPHITES"},
    {"sulfur dioxide", A, "SULPHITES"},
    {"sulphur dioxide", A, "SULPHITES"},
    // Lupin
    {"ลูพิน", A, "LUPIN"},
    {"lupin", A, "LUPIN"},
    {"lupine", A, "LUPIN"},
    // Molluscs (squid is a mollusc, not a fish)
    {"หอย", A, "MOLLUSCS"},
    {"หอยนางรม", A, "MOLLUSCS"},
    {"หอยแมลงภู่", A, "MOLLUSCS"},
    {"หอยแครง", A, "MOLLUSCS"},
    {"หอยลาย", A, "MOLLUSCS"},
    {"ปลาหมึก", A, "MOLLUSCS"},
    {"หมึก", A, "MOLLUSCS"},
    {"น้ำมันหอย", A, "MOLLUSCS"},
    {"squid", A, "MOLLUSCS"},
    {"octopus", A, "MOLLUSCS"},
    {"calamari", A, "MOLLUSCS"},
    {"oyster", A, "MOLLUSCS"},
    {"mussel", A, "MOLLUSCS"},
    {"clam", A, "MOLLUSCS"},
    {"scallop", A, "MOLLUSCS"},
    {"mollusc", A, "MOLLUSCS"},
    {"mollusk", A, "MOLLUSCS"},

    // Words that contain an allergen word but are not it.
    {"ขนม", X, ""},         // a sweet, not milk
    {"ขนมจีน", X, ""},      // rice noodles
    {"นมัสการ", X, ""},
    {"ไข่มุก", X, ""},      // tapioca pearls
    {"กุ้งยิง", X, ""},     // a stye
    {"ปลาย", X, ""},        // end, tip (ข้าวปลาย: broken rice)
    {"ปูน", X, ""},
    {"งาน", X, ""},
    {"งาม", X, ""},
    {"เงา", X, ""},
    {"เงาะ", X, ""},        // rambutan
    {"ถั่วเขียว", X, ""},   // mung beans
    {"ถั่วงอก", X, ""},     // bean sprouts
    {"ถั่วฝักยาว", X, ""},  // yard-long beans
    {"ถั่วแดง", X, ""},
    {"ถั่วดำ", X, ""},
    {"ถั่วลันเตา", X, ""},  // peas
    {"น้ำหมึก", X, ""},     // ink
    {"หมึกพิมพ์", X, ""},
    {"แพ้ท้อง", X, ""},     // morning sickness
    {"eggplant", X, ""},
    {"nutrition", X, ""},
    {"nutmeg", X, ""},
    {"coconut", X, ""},
    {"butternut", X, ""},
    {"cocoa butter", X, ""},
    {"cream of tartar", X, ""},
    {"buckwheat", X, ""},

    // Negations: their clause names no allergy.
    {"ไม่แพ้", N, ""},
    {"ไม่มีแพ้", N, ""},
    {"ไม่มีการแพ้", N, ""},
    {"ไม่มีประวัติแพ้", N, ""},
    {"ไม่มีประวัติการแพ้", N, ""},
    {"ปฏิเสธแพ้", N, ""},
    {"ปฏิเสธการแพ้", N, ""},
    {"ปฏิเสธประวัติแพ้", N, ""},
    {"ปฏิเสธประวัติการแพ้", N, ""},
    {"nka", N, ""},
    {"nkfa", N, ""},
    {"no known allergy", N, ""},
    {"no known allergies", N, ""},
    {"no known food allergy", N, ""},
    {"no known food allergies", N, ""},
    {"no allergy", N, ""},
    {"no allergies", N, ""},
    {"no food allergy", N, ""},
    {"not allergic", N, ""},
    {"denies allergy", N, ""},
    {"denies allergies", N, ""},
    {"denied allergy", N, ""},

    // Allergy cues: a clause that speaks of an allergy.
    {"แพ้", C, ""},
    {"ห้าม", C, ""},
    {"allergy", C, ""},
    {"allergic", C, ""},
    {"allergic to", C, ""},
    {"allergen", C, ""},
    {"intolerance", C, ""},
    {"intolerant", C, ""},

    // Drug and other non-food allergies, and diet notes that are no allergy.
    {"แพ้ยา", F, ""},
    {"ยาปฏิชีวนะ", F, ""},
    {"ยาแก้ปวด", F, ""},
    {"ยาแก้อักเสบ", F, ""},
    {"เพนิซิลลิน", F, ""},
    {"เพนนิซิลลิน", F, ""},
    {"เพนนิซิลิน", F, ""},
    {"แอสไพริน", F, ""},
    {"ซัลฟา", F, ""},
    {"nkda", F, ""},
    {"drug allergy", F, ""},
    {"drug allergies", F, ""},
    {"penicillin", F, ""},
    {"amoxicillin", F, ""},
    {"ampicillin", F, ""},
    {"cephalosporin", F, ""},
    {"ceftriaxone", F, ""},
    {"sulfa", F, ""},
    {"sulfonamide", F, ""},
    {"aspirin", F, ""},
    {"ibuprofen", F, ""},
    {"nsaid", F, ""},
    {"contrast media", F, ""},
    {"latex", F, ""},
    {"pollen", F, ""},
    {"dust", F, ""},
    {"แพ้อากาศ", F, ""},
    {"แพ้ฝุ่น", F, ""},
    {"แพ้ไรฝุ่น", F, ""},
    {"แพ้เกสร", F, ""},
    {"แพ้ขนแมว", F, ""},
    {"แพ้ขนสัตว์", F, ""},
    {"แพ้ยุง", F, ""},
    {"แพ้ยาง", F, ""},
    {"แพ้พลาสเตอร์", F, ""},
    {"ห้ามเค็ม", F, ""},
    {"ห้ามหวาน", F, ""},
    {"ห้ามเผ็ด", F, ""},
    {"ห้ามมัน", F, ""},
    {"ห้ามรสจัด", F, ""},
    {"ห้ามทอด", F, ""},
};

// One allergen group: its code, as named in the terms' group strings and in a reading's groups,
// and its Thai and English names.
struct SeedGroup {
    const char* code;
    const char* th;
    const char* en;
};

// The group codes a reading reports. Each term's group string is expected to use these codes.
const SeedGroup kGroups[] = {
    {"CEREALS_GLUTEN", "ธัญพืชที่มีกลูเตน", "Cereals containing gluten"},
    {"CRUSTACEANS", "สัตว์น้ำที่มีเปลือกแข็ง (กุ้ง ปู)", "Crustaceans"},
    {"EGGS", "ไข่", "Eggs"},
    {"FISH", "ปลา", "Fish"},
    {"PEANUTS", "ถั่วลิสง", "Peanuts"},
    {"SOYBEANS", "ถั่วเหลือง", "Soybeans"},
    {"MILK", "นม", "Milk"},
    {"TREE_NUTS", "ถั่วเปลือกแข็ง", "Tree nuts"},
    {"CELERY", "ขึ้นฉ่าย", "Celery"},
    {"MUSTARD", "มัสตาร์ด", "Mustard"},
    {"SESAME", "งา", "Sesame"},
    {"SULPHITES", "ซัลไฟต์", "Sulphites"},
    {"LUPIN", "ลูพิน", "Lupin"},
    {"MOLLUSCS", "หอย ปลาหมึก", "Molluscs"},
};

// Builds the dictionary from both tables, each row converted from UTF-8. Groups and terms keep
// table order.
AllergyDictionary makeSeed()
{
    AllergyDictionary d;
    // AllergyDictionary::group searches this list in order, so the first group with a code is the
    // one returned.
    for (const SeedGroup& g : kGroups)
        d.groups << AllergenGroup{QString::fromUtf8(g.code), QString::fromUtf8(g.th),
                                  QString::fromUtf8(g.en)};
    // A group string listed as "SOYBEANS CEREALS_GLUTEN" keeps that order in the term's groups and
    // in its findings. The fingerprint sorts groups before hashing, and read() sorts a reading's
    // groups.
    for (const SeedTerm& t : kTerms)
        d.terms << AllergyTerm{QString::fromUtf8(t.text), t.kind,
                               QString::fromUtf8(t.groups).split(u' ', Qt::SkipEmptyParts)};
    return d;
}

} // namespace

const AllergyDictionary& SeedAllergyDictionary()
{
    // A function-local static, built on the first call only (initialisation of such a static is
    // thread-safe in C++11) and alive until exit. AllergyReader's constructor takes its dictionary
    // by value, so a reader built from this seed holds its own copy.
    static const AllergyDictionary seed = makeSeed();
    return seed;
}

} // namespace galloran
