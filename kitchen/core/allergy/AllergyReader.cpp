#include "kitchen/core/allergy/AllergyReader.h"

#include "kitchen/core/store/KitchenStore.h"

namespace galloran
{

struct AllergyReader::Impl {
    AllergyDictionary dictionary;
};

AllergyReader::AllergyReader(AllergyDictionary dictionary) : d(std::make_unique<Impl>())
{
    d->dictionary = std::move(dictionary);
}
AllergyReader::~AllergyReader() = default;

AllergyReading AllergyReader::read(const QString&) const
{
    return {};
}
const AllergyDictionary& AllergyReader::dictionary() const
{
    return d->dictionary;
}
QString AllergyReader::dictionaryFingerprint() const
{
    return {};
}
const AllergenGroup* AllergyDictionary::group(const QString& code) const
{
    for (const AllergenGroup& g : groups)
        if (g.code == code)
            return &g;
    return nullptr;
}
const AllergyDictionary& SeedAllergyDictionary()
{
    static const AllergyDictionary seed;
    return seed;
}
QStringList AllergyReading::words() const
{
    return {};
}
QString AllergyReading::text() const
{
    return QStringLiteral("NONE");
}
QString NormaliseAllergyText(const QString& text)
{
    return text;
}
QString TermKindText(TermKind)
{
    return {};
}
bool TermKindFromText(const QString&, TermKind*)
{
    return false;
}
AllergyDictionary LoadAllergyDictionary(KitchenStore&)
{
    return SeedAllergyDictionary();
}
void SaveAllergyTerm(KitchenStore&, const AllergyTerm&, const QString&) {}
void RemoveAllergyTerm(KitchenStore&, const QString&) {}
void SaveAllergenGroup(KitchenStore&, const AllergenGroup&) {}
void NoteUnmapped(KitchenStore&, const QStringList&) {}
QList<UnmappedNote> UnmappedNotes(KitchenStore&, const AllergyReader&)
{
    return {};
}

} // namespace galloran
