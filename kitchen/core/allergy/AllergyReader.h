#pragma once
// Reading a free-text allergy note (an order's remark, the HIS's allergy list) in Thai,
// English or both: which allergen groups it names.
//
// Neither substring search nor a word breaker is safe for Thai ("นม", milk, is inside
// ขนมปัง, bread; word breakers keep กุ้งแห้ง whole). The reader matches the kitchen's
// term dictionary, longest term first, over a normalised text (Unicode NFKC, Latin
// lower case, spaces and punctuation folded):
//   - an exclusion (ขนมปัง, ไข่มุก) covering a span wins over the shorter terms in it;
//   - a negation cue (ไม่แพ้, NKA) cancels the terms of its own clause only;
//   - a drug or other non-food cue (แพ้ยา, penicillin, แพ้ฝุ่น, ห้ามเค็ม) makes its
//     clause one that is not a food allergy;
//   - a clause that speaks of an allergy (a cue: แพ้, ห้าม, allergic) but names no group
//     makes the reading UNMAPPED: a person must look, it is never silently clear.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace galloran
{

class KitchenStore;

// An allergen group: CEREALS_GLUTEN, CRUSTACEANS, ... (or one a kitchen added).
struct AllergenGroup {
    QString code;
    QString nameTh; // กุ้ง/สัตว์น้ำเปลือกแข็ง
    QString nameEn; // Crustaceans
};

enum class TermKind {
    Allergen,  // names one or more groups
    Exclusion, // contains an allergen word but is not it (ขนมปัง is not milk)
    Negation,  // cancels its clause (ไม่แพ้, NKA)
    Cue,       // speaks of an allergy (แพ้, allergic)
    NotFood,   // a drug or other non-food allergy, or a diet note that is no allergy
               // (แพ้ยา, penicillin, แพ้ฝุ่น, ห้ามเค็ม): its clause is not a food allergy
};
// "allergen", "exclusion", "negation", "cue", "not-food"
QString TermKindText(TermKind kind);
bool TermKindFromText(const QString& text, TermKind* kind);

struct AllergyTerm {
    QString text;
    TermKind kind = TermKind::Allergen;
    QStringList groups; // Allergen: the group codes
};

struct AllergyDictionary {
    QList<AllergenGroup> groups;
    QList<AllergyTerm> terms;
    // The group of a code, or nullptr.
    const AllergenGroup* group(const QString& code) const;
};

// The dictionary Galloran ships: the 14 groups and the seed terms (also what a new store
// is filled with).
const AllergyDictionary& SeedAllergyDictionary();

// One allergen term found in a note.
struct AllergyFinding {
    QString word;       // the note's own words at the match ("กุ้งแห้ง")
    QStringList groups; // the term's groups
    int start = 0;      // in the note as given (UTF-16 positions)
    int length = 0;
};

struct AllergyReading {
    enum class Verdict {
        None,     // no food allergy named (no text, a negation, a drug allergy only)
        Groups,   // groups found, every allergy clause mapped
        Unmapped, // a clause speaks of an allergy but names no known group
    };
    Verdict verdict = Verdict::None;
    QStringList groups;              // sorted group codes (also when Unmapped)
    QList<AllergyFinding> findings;  // in the order of the note
    QStringList unmappedClauses;     // the clauses that named nothing (normalised text)

    bool isClear() const { return verdict == Verdict::None; }
    bool isUnmapped() const { return verdict == Verdict::Unmapped; }
    // The words found, for a banner ("กุ้ง, นมวัว"), each once, in order.
    QStringList words() const;
    // What --read-allergy prints: the group codes one per line, sorted; or "NONE"; or
    // "UNMAPPED" followed by any groups found.
    QString text() const;
};

class AllergyReader
{
public:
    explicit AllergyReader(AllergyDictionary dictionary);
    ~AllergyReader();
    AllergyReader(const AllergyReader&) = delete;
    AllergyReader& operator=(const AllergyReader&) = delete;

    AllergyReading read(const QString& note) const;
    const AllergyDictionary& dictionary() const;
    // A short fingerprint of the dictionary's content: a reading recorded with one
    // dictionary is stale when the dictionary changes.
    QString dictionaryFingerprint() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The normalised form the reader matches on (also how terms are stored and compared).
QString NormaliseAllergyText(const QString& text);

// ---- The dictionary in the kitchen store ------------------------------------------

// Reads the groups and terms of the store. Throws StoreError.
AllergyDictionary LoadAllergyDictionary(KitchenStore& store);
// Adds or replaces a term (by its normalised text). Throws StoreError.
void SaveAllergyTerm(KitchenStore& store, const AllergyTerm& term, const QString& by);
// Removes a term. Throws StoreError.
void RemoveAllergyTerm(KitchenStore& store, const QString& text);
// Adds or renames a group. Throws StoreError.
void SaveAllergenGroup(KitchenStore& store, const AllergenGroup& group);

// A note that read as UNMAPPED, kept until a person maps it: the list
// "ข้อความที่ยังไม่รู้จัก".
struct UnmappedNote {
    QString text;     // the note as written
    QString firstSeen; // "yyyy-MM-dd hh:mm:ss"
    QString lastSeen;
    int count = 0;
};
// Records notes that read as UNMAPPED (count and last seen). Throws StoreError.
void NoteUnmapped(KitchenStore& store, const QStringList& notes);
// The notes recorded that still read as UNMAPPED with the store's dictionary.
QList<UnmappedNote> UnmappedNotes(KitchenStore& store, const AllergyReader& reader);

} // namespace galloran
