// The allergen dictionary and the unmapped notes in the kitchen store (tables of the
// migration "allergens"): the same for every PC of the kitchen.
#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace galloran
{

namespace
{

// A text column's value: never NULL.
QString now()
{
    // The zero-padded, largest-unit-first text sorts as text in time order, which the "order by
    // last_seen desc" in UnmappedNotes depends on.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A term's key: its normalised text, cut to the column's width (terms are words and
// short phrases).
QString termKey(const QString& text)
{
    // Texts that the normaliser folds together, or that differ only past the 190th character, get
    // one key, so saving one replaces the other's row and removing one removes both.
    return NormaliseAllergyText(text).replace(u'\n', u' ').left(190);
}

// Fills empty tables with the built-in dictionary: every group, then one term row per distinct
// non-empty key. When two seed terms share a key, the first in the seed list is the one kept. The
// caller runs it only inside a write that has just counted zero groups.
void insertSeed(const StoreSql& sql)
{
    const AllergyDictionary& seed = SeedAllergyDictionary();
    for (const AllergenGroup& g : seed.groups)
        sql.exec(QStringLiteral("insert into kitchen_allergen_group (code, name_th, name_en) "
                                "values (?, ?, ?)"),
                 {g.code, StoreSql::text(g.nameTh), StoreSql::text(g.nameEn)});
    // One timestamp is taken for the whole seed, so every seeded term carries the same changed_at.
    const QString at = now();
    QSet<QString> done;
    for (const AllergyTerm& t : seed.terms) {
        const QString key = termKey(t.text);
        // The done set keeps a second seed term with the same key from adding another row for a
        // key that upsertTerm and RemoveAllergyTerm treat as one term.
        if (key.isEmpty() || done.contains(key))
            continue;
        done.insert(key);
        sql.exec(QStringLiteral("insert into kitchen_allergy_term "
                                "(term, shown, kind, group_codes, changed_by, changed_at) "
                                "values (?, ?, ?, ?, ?, ?)"),
                 {key, t.text, TermKindText(t.kind), StoreSql::text(t.groups.join(u' ')),
                  QStringLiteral("galloran"), at});
    }
}

// Replaces by delete-then-insert on the key, so a new spelling that normalises the same overwrites
// the old row. The shown column keeps the trimmed text as typed, and changed_by is cut to 100
// characters. Group codes are joined with spaces, which the loader splits on again.
void upsertTerm(const StoreSql& sql, const AllergyTerm& term, const QString& by)
{
    const QString key = termKey(term.text);
    sql.exec(QStringLiteral("delete from kitchen_allergy_term where term = ?"), {key});
    sql.exec(QStringLiteral("insert into kitchen_allergy_term "
                            "(term, shown, kind, group_codes, changed_by, changed_at) "
                            "values (?, ?, ?, ?, ?, ?)"),
             {key, StoreSql::text(term.text.trimmed()), TermKindText(term.kind),
              StoreSql::text(term.groups.join(u' ')), StoreSql::text(by.left(100)), now()});
}

} // namespace

// Reads the groups ordered by code and the terms ordered by key. When there are no groups it seeds
// under a write that counts again, then reads once more. The lambda resets d before filling it
// because it runs twice on that path.
AllergyDictionary LoadAllergyDictionary(KitchenStore& store)
{
    AllergyDictionary d;
    const auto read = [&](const StoreSql& sql) {
        d = AllergyDictionary{};
        QSqlQuery g = sql.exec(QStringLiteral(
            "select code, name_th, name_en from kitchen_allergen_group order by code"));
        while (g.next())
            d.groups << AllergenGroup{g.value(0).toString(), g.value(1).toString(),
                                      g.value(2).toString()};
        QSqlQuery t = sql.exec(QStringLiteral(
            "select shown, kind, group_codes from kitchen_allergy_term order by term"));
        while (t.next()) {
            AllergyTerm term;
            term.text = t.value(0).toString();
            if (!TermKindFromText(t.value(1).toString(), &term.kind))
                continue; // a kind a newer Galloran knows: left out here
            // SkipEmptyParts makes an empty group_codes column an empty list, not a list holding
            // one empty code.
            term.groups = t.value(2).toString().split(u' ', Qt::SkipEmptyParts);
            d.terms << term;
        }
    };
    store.readData(QStringLiteral("reading the allergen dictionary"), read);
    // The group table, not the term table, is what decides that the store is new.
    if (d.groups.isEmpty()) {
        QString conflict;
        // A new store: it starts with Galloran's seed. Two PCs doing it at once meet the
        // key; the one that lost reads what the other wrote.
        try {
            store.writeData(
                QStringLiteral("filling the allergen dictionary"), [&](const StoreSql& sql) {
                    QSqlQuery q =
                        sql.exec(QStringLiteral("select count(*) from kitchen_allergen_group"));
                    // This count inside the write sees a seed written by another PC since the
                    // first read, and in that case nothing is inserted.
                    if (q.next() && q.value(0).toInt() == 0)
                        insertSeed(sql);
                });
        } catch (const StoreConflict& e) {
            // The message is kept only to explain a dictionary that is still empty after the
            // second read.
            conflict = e.message();
        }
        store.readData(QStringLiteral("reading the allergen dictionary"), read);
        // Never an empty dictionary that reads every note as clear.
        if (d.groups.isEmpty())
            throw StoreError(conflict.isEmpty() ? QStringLiteral("the allergen dictionary is empty")
                                                : conflict);
    }
    return d;
}

// Text whose key would be empty is refused before any write. The loop gives four tries, attempts 0
// to 3. The fourth StoreConflict is rethrown, and any other error leaves at once.
void SaveAllergyTerm(KitchenStore& store, const AllergyTerm& term, const QString& by)
{
    if (termKey(term.text).isEmpty())
        throw StoreError(QStringLiteral("an allergy term needs a word"));
    for (int attempt = 0;; ++attempt) {
        try {
            store.writeData(QStringLiteral("saving the allergy term \"%1\"").arg(term.text),
                            [&](const StoreSql& sql) { upsertTerm(sql, term, by); });
            return;
        } catch (const StoreConflict&) {
            // Another PC saved the same word at the same moment: save over it once more.
            if (attempt >= 3)
                throw;
        }
    }
}

// Deletes by key, so any text that normalises to the same key removes the row. If no row matches,
// nothing changes.
void RemoveAllergyTerm(KitchenStore& store, const QString& text)
{
    store.writeData(QStringLiteral("removing the allergy term \"%1\"").arg(text),
                    [&](const StoreSql& sql) {
                        sql.exec(QStringLiteral("delete from kitchen_allergy_term where term = ?"),
                                 {termKey(text)});
                    });
}

void SaveAllergenGroup(KitchenStore& store, const AllergenGroup& group)
{
    // The anchored pattern admits no spaces, and a space is what separates codes in a term's
    // group_codes column.
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9_]{1,40}$"));
    if (!code.match(group.code).hasMatch())
        throw StoreError(QStringLiteral("an allergen group's code is 1 to 40 capital letters, "
                                        "digits and _: \"%1\"")
                             .arg(group.code));
    // Delete-then-insert both creates a new code and renames an existing one. Term rows that name
    // the code are left as they are.
    store.writeData(
        QStringLiteral("saving the allergen group %1").arg(group.code), [&](const StoreSql& sql) {
            sql.exec(QStringLiteral("delete from kitchen_allergen_group where code = ?"),
                     {group.code});
            sql.exec(QStringLiteral("insert into kitchen_allergen_group (code, name_th, name_en) "
                                    "values (?, ?, ?)"),
                     {group.code, StoreSql::text(group.nameTh), StoreSql::text(group.nameEn)});
        });
}

// Each note is keyed by the SHA-1 hex of its normalised text, so notes that normalise the same
// become one entry. In one write, an existing key has seen raised by one and last_seen set. A new
// key is inserted with seen 1. Conflicts are retried as in SaveAllergyTerm, re-running the whole
// batch with the same timestamp.
void NoteUnmapped(KitchenStore& store, const QStringList& notes)
{
    if (notes.isEmpty())
        return;
    QHash<QString, QString> byKey;
    for (const QString& note : notes) {
        const QString key = QString::fromLatin1(
            QCryptographicHash::hash(NormaliseAllergyText(note).toUtf8(), QCryptographicHash::Sha1)
                .toHex());
        // insert replaces the value of a key already present, so among notes sharing a key the
        // last one in the list is the text stored. The batch also counts that key once.
        byKey.insert(key, note);
    }
    const QString at = now();
    for (int attempt = 0;; ++attempt) {
        try {
            store.writeData(
                QStringLiteral("noting unmapped allergy texts"), [&](const StoreSql& sql) {
                    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
                        QSqlQuery u = sql.exec(QStringLiteral("update kitchen_allergy_unmapped set "
                                                              "last_seen = ?, seen = seen + 1 "
                                                              "where note_key = ?"),
                                               {at, it.key()});
                        // Zero rows updated means this key has never been noted, so it is
                        // inserted.
                        if (u.numRowsAffected() == 0)
                            sql.exec(QStringLiteral("insert into kitchen_allergy_unmapped "
                                                    "(note_key, note, first_seen, last_seen, seen) "
                                                    "values (?, ?, ?, ?, 1)"),
                                     {it.key(), it.value(), at, at});
                    }
                });
            return;
        } catch (const StoreConflict&) {
            if (attempt >= 3)
                throw;
        }
    }
}

// Rows come newest last_seen first. The reader then keeps, in that order, only the notes that the
// current dictionary still leaves unmapped. This filtering runs after the read has finished.
QList<UnmappedNote> UnmappedNotes(KitchenStore& store, const AllergyReader& reader)
{
    QList<UnmappedNote> all;
    store.readData(QStringLiteral("reading the unmapped allergy texts"), [&](const StoreSql& sql) {
        all.clear();
        QSqlQuery q =
            sql.exec(QStringLiteral("select note, first_seen, last_seen, seen "
                                    "from kitchen_allergy_unmapped order by last_seen desc"));
        while (q.next())
            all << UnmappedNote{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toInt()};
    });
    // A note mapped since (a word added to the dictionary) drops out of the list.
    QList<UnmappedNote> out;
    for (const UnmappedNote& n : all)
        if (reader.read(n.text).isUnmapped())
            out << n;
    return out;
}

} // namespace galloran
