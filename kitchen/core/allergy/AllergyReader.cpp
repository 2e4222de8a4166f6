#include "kitchen/core/allergy/AllergyReader.h"

#include <QCryptographicHash>

#include <algorithm>
#include <vector>

namespace galloran
{

namespace
{

// Characters of the normalised text: a hard break ends a clause whatever follows.
constexpr char16_t kHardBreak = u'\n';
constexpr char16_t kSpace = u' ';
// A list's separator (",", "/", "&", "+"): "แพ้ผักชี, กุ้ง" names two things.
constexpr char16_t kList = u',';

bool isSeparator(char16_t c)
{
    return c == kSpace || c == kHardBreak || c == kList;
}

bool isLatinLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7);
}

bool isHardBreak(char32_t c)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case u';':
    case u'.':
    case u'!':
    case u'?':
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0x0E2F: // ฯ, used as a full stop
    case 0x0E5A: // ๚
    case 0x0E5B: // ๛
        return true;
    default:
        return false;
    }
}

// Characters dropped: zero-width spaces and joiners, the soft hyphen, the byte order mark.
bool isInvisible(char32_t c)
{
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || c == 0x00AD;
}

// The normalised text and, for each of its characters, where it came from in the note.
struct Normalised {
    std::u16string text;
    std::vector<int> from; // note position of text[i]
};

void append(Normalised& out, char16_t c, int from)
{
    if (isSeparator(c)) {
        if (out.text.empty())
            return;
        // A run of separators is one: a break over a list's separator over a space.
        char16_t& last = out.text.back();
        if (isSeparator(last)) {
            if (c == kHardBreak || (c == kList && last == kSpace))
                last = c;
            return;
        }
    }
    // "เเ" typed for "แ" (two sara e for sara ae) reads as the one letter.
    if (c == u'เ' && !out.text.empty() && out.text.back() == u'เ') {
        out.text.back() = u'แ';
        return;
    }
    out.text.push_back(c);
    out.from.push_back(from);
}

Normalised normalise(const QString& note)
{
    Normalised out;
    out.text.reserve(note.size() + 8);
    out.from.reserve(note.size() + 8);
    const int n = int(note.size());
    for (int i = 0; i < n;) {
        const int at = i;
        char32_t c = note.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && note.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(note.at(i).unicode(), note.at(i + 1).unicode());
            i += 2;
        } else {
            ++i;
        }
        if (isInvisible(c))
            continue;
        if (isHardBreak(c)) {
            append(out, kHardBreak, at);
            continue;
        }
        // Fast paths: ASCII and Thai, the letters of nearly every note.
        if (c < 0x80) {
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                append(out, char16_t(c), at);
            else if (c >= u'A' && c <= u'Z')
                append(out, char16_t(c - u'A' + u'a'), at);
            else if (c == u',' || c == u'/' || c == u'&' || c == u'+' || c == u'|')
                append(out, kList, at);
            else
                append(out, kSpace, at); // spaces, tabs, punctuation
            continue;
        }
        if (c >= 0x0E00 && c <= 0x0E7F) {
            if (c == 0x0E33) { // sara am: NFKC's two characters, nikhahit and sara aa
                append(out, 0x0E4D, at);
                append(out, 0x0E32, at);
            } else if (c == 0x0E5A || c == 0x0E5B || c == 0x0E4F) {
                append(out, kSpace, at);
            } else {
                append(out, char16_t(c), at);
            }
            continue;
        }
        // Anything else: compatibility normalisation (full-width letters, ligatures, the
        // no-break space), then lower case; what is neither letter, mark nor digit
        // separates words.
        const QString one = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC).toLower();
        for (int k = 0; k < one.size();) {
            char32_t d = one.at(k).unicode();
            if (QChar::isHighSurrogate(d) && k + 1 < one.size()) {
                d = QChar::surrogateToUcs4(one.at(k).unicode(), one.at(k + 1).unicode());
                k += 2;
            } else {
                ++k;
            }
            if (isHardBreak(d)) {
                append(out, kHardBreak, at);
                continue;
            }
            if (d == u',' || d == 0x3001) { // the full-width and ideographic commas
                append(out, kList, at);
                continue;
            }
            const QChar::Category cat = QChar::category(d);
            const bool wordChar = QChar::isLetterOrNumber(d) || cat == QChar::Mark_NonSpacing ||
                                  cat == QChar::Mark_SpacingCombining;
            if (!wordChar) {
                append(out, kSpace, at);
            } else if (d > 0xFFFF) {
                append(out, QChar::highSurrogate(d), at);
                append(out, QChar::lowSurrogate(d), at);
            } else {
                append(out, char16_t(d), at);
            }
        }
    }
    while (!out.text.empty() && isSeparator(out.text.back())) {
        out.text.pop_back();
        out.from.pop_back();
    }
    return out;
}

// A term's text as the reader matches it: normalised, and one line (a break in a term
// would never match).
std::u16string termKey(const QString& text)
{
    std::u16string key = normalise(text).text;
    std::replace(key.begin(), key.end(), kHardBreak, kSpace);
    std::replace(key.begin(), key.end(), kList, kSpace);
    return key;
}

// The length of a conjunction that starts at `i` ("และ", "กับ", "หรือ", "and", "or",
// "with"), or 0: it separates the items of a list.
int conjunctionAt(const std::u16string& text, int i)
{
    static const std::u16string thai[] = {u"และ", u"กับ", u"หรือ", u"รวมถึง"};
    static const std::u16string latin[] = {u"and", u"or", u"with", u"plus"};
    for (const std::u16string& w : thai)
        if (text.compare(size_t(i), w.size(), w) == 0)
            return int(w.size());
    if (i > 0 && isLatinLetter(text[size_t(i - 1)]))
        return 0;
    for (const std::u16string& w : latin) {
        const size_t end = size_t(i) + w.size();
        if (text.compare(size_t(i), w.size(), w) == 0 &&
            (end >= text.size() || !isLatinLetter(text[end])))
            return int(w.size());
    }
    return 0;
}

struct Match {
    int start = 0;
    int end = 0; // one past
    int term = 0;
};

} // namespace

// ---- The dictionary's trie ----------------------------------------------------------

struct AllergyReader::Impl {
    AllergyDictionary dictionary;
    std::vector<std::u16string> keys; // per term
    QString fingerprint;

    // A trie over UTF-16 code units. The root's children for ASCII and Thai are a direct
    // table; every other node keeps its children sorted.
    struct Node {
        std::vector<std::pair<char16_t, int>> children;
        std::vector<int> terms; // terms ending here
    };
    std::vector<Node> nodes;
    std::vector<int> rootTable; // 0x0000..0x0E7F -> node, or -1

    int child(int node, char16_t c) const
    {
        if (node == 0) {
            if (c < rootTable.size())
                return rootTable[c];
        }
        const auto& ch = nodes[size_t(node)].children;
        auto it = std::lower_bound(ch.begin(), ch.end(), c,
                                   [](const std::pair<char16_t, int>& p, char16_t v) { return p.first < v; });
        return (it != ch.end() && it->first == c) ? it->second : -1;
    }

    int addChild(int node, char16_t c)
    {
        const int existing = child(node, c);
        if (existing >= 0)
            return existing;
        const int made = int(nodes.size());
        nodes.emplace_back();
        if (node == 0 && c < rootTable.size()) {
            rootTable[c] = made;
        } else {
            auto& ch = nodes[size_t(node)].children;
            auto it = std::lower_bound(ch.begin(), ch.end(), c,
                                       [](const std::pair<char16_t, int>& p, char16_t v) { return p.first < v; });
            ch.insert(it, {c, made});
        }
        return made;
    }

    void build()
    {
        nodes.clear();
        nodes.emplace_back();
        rootTable.assign(0x0E80, -1);
        keys.clear();
        QCryptographicHash hash(QCryptographicHash::Sha1);
        QStringList lines;
        for (int t = 0; t < dictionary.terms.size(); ++t) {
            const AllergyTerm& term = dictionary.terms.at(t);
            keys.push_back(termKey(term.text));
            const std::u16string& key = keys.back();
            QStringList groups = term.groups;
            groups.sort();
            lines << QString::fromStdU16String(key) + u'\t' + TermKindText(term.kind) + u'\t' +
                         groups.join(u',');
            if (key.empty())
                continue;
            int node = 0;
            for (char16_t c : key)
                node = addChild(node, c);
            nodes[size_t(node)].terms.push_back(t);
        }
        lines.sort();
        hash.addData(lines.join(u'\n').toUtf8());
        fingerprint = QString::fromLatin1(hash.result().toHex().left(8));
    }

    // A Latin term must start and end at a word's edge; a plural "s" or "es" may follow
    // (and belongs to the match). The match's end, or -1 when it is inside a word.
    static int wordEnd(const std::u16string& text, int start, int end)
    {
        const bool latinStart = isLatinLetter(text[size_t(start)]);
        if (latinStart && start > 0 && isLatinLetter(text[size_t(start - 1)]))
            return -1;
        if (!isLatinLetter(text[size_t(end - 1)]))
            return end;
        int e = end;
        const int n = int(text.size());
        if (e < n && isLatinLetter(text[size_t(e)])) {
            if (text[size_t(e)] == u'e' && e + 1 < n && text[size_t(e + 1)] == u's')
                e += 2;
            else if (text[size_t(e)] == u's')
                e += 1;
            else
                return -1;
            if (e < n && isLatinLetter(text[size_t(e)]))
                return -1;
        }
        return e;
    }

    std::vector<Match> matches(const std::u16string& text) const
    {
        std::vector<Match> out;
        const int n = int(text.size());
        for (int i = 0; i < n; ++i) {
            const char16_t first = text[size_t(i)];
            if (isSeparator(first))
                continue;
            // A Latin term starts only at a word's start.
            if (isLatinLetter(first) && i > 0 && isLatinLetter(text[size_t(i - 1)]))
                continue;
            int node = 0;
            for (int j = i; j < n; ++j) {
                node = child(node, text[size_t(j)]);
                if (node < 0)
                    break;
                if (nodes[size_t(node)].terms.empty())
                    continue;
                const int end = wordEnd(text, i, j + 1);
                if (end < 0)
                    continue;
                for (int t : nodes[size_t(node)].terms)
                    out.push_back(Match{i, end, t});
            }
        }
        return out;
    }
};

AllergyReader::AllergyReader(AllergyDictionary dictionary) : d(std::make_unique<Impl>())
{
    d->dictionary = std::move(dictionary);
    d->build();
}

AllergyReader::~AllergyReader() = default;

const AllergyDictionary& AllergyReader::dictionary() const
{
    return d->dictionary;
}

QString AllergyReader::dictionaryFingerprint() const
{
    return d->fingerprint;
}

AllergyReading AllergyReader::read(const QString& note) const
{
    AllergyReading reading;
    const Normalised norm = normalise(note);
    const std::u16string& text = norm.text;
    if (text.empty())
        return reading;
    const auto& terms = d->dictionary.terms;
    const auto kindOf = [&](const Match& m) { return terms.at(m.term).kind; };

    std::vector<Match> all = d->matches(text);
    std::vector<Match> exclusions, allergens, cues;
    for (const Match& m : all) {
        switch (kindOf(m)) {
        case TermKind::Exclusion:
            exclusions.push_back(m);
            break;
        case TermKind::Allergen:
            allergens.push_back(m);
            break;
        default:
            cues.push_back(m);
        }
    }
    // An exclusion covering a span wins over the terms inside it (ขนม over นม, ไข่มุก
    // over ไข่, แพ้ท้อง over แพ้); an allergen term of the same span as an exclusion is
    // the exclusion too. A longer allergen term wins over the shorter ones it contains
    // (ปลาหมึก over ปลา, นมถั่วเหลือง over นม). Sweeps over the matches by start, so a
    // long hostile text costs n log n, never n².
    const auto byStart = [](const Match& a, const Match& b) {
        return a.start != b.start ? a.start < b.start : a.end > b.end;
    };
    std::sort(exclusions.begin(), exclusions.end(), byStart);
    std::sort(allergens.begin(), allergens.end(), byStart);
    std::sort(cues.begin(), cues.end(), byStart);
    // For a match, whether an exclusion starting at or before it reaches its end. Called
    // with non-decreasing starts.
    struct ExclusionSweep {
        const std::vector<Match>& list;
        size_t next = 0;
        int reach = -1;
        bool covers(const Match& m)
        {
            while (next < list.size() && list[next].start <= m.start)
                reach = std::max(reach, list[next++].end);
            return reach >= m.end;
        }
    };
    ExclusionSweep allergenSweep{exclusions};
    std::vector<Match> kept;
    int allergenReach = -1;
    for (const Match& m : allergens) {
        if (allergenSweep.covers(m))
            continue;
        // Sorted by start, longest first: an earlier match reaching this one's end
        // contains it.
        if (allergenReach >= m.end)
            continue;
        kept.push_back(m);
        allergenReach = std::max(allergenReach, m.end);
    }
    // Cues, negations and non-food phrases: leftmost, then longest (ไม่แพ้ over แพ้).
    ExclusionSweep cueSweep{exclusions};
    std::vector<Match> cueKept;
    int cueEnd = 0;
    for (const Match& m : cues) {
        if (cueSweep.covers(m) || m.start < cueEnd)
            continue;
        cueKept.push_back(m);
        cueEnd = m.end;
    }

    // Clauses: the text is cut at hard breaks and where a cue, a negation or a non-food
    // phrase begins. A clause begun by a negation or a non-food phrase names no food
    // allergy; the allergen terms of every other clause count.
    struct Clause {
        int start = 0;
        int end = 0;
        int cue = -1; // index in cueKept of the term that begins it
        bool hasAllergen = false;
        bool hasWords = false; // letters after its cue
    };
    std::vector<Clause> clauses;
    {
        Clause c;
        size_t nextCue = 0;
        const int n = int(text.size());
        for (int i = 0; i <= n; ++i) {
            const bool cueHere = nextCue < cueKept.size() && cueKept[nextCue].start == i;
            const bool breakHere = i == n || text[size_t(i)] == kHardBreak;
            if (cueHere || breakHere) {
                c.end = i;
                if (c.end > c.start || c.cue >= 0)
                    clauses.push_back(c);
                c = Clause{};
                c.start = breakHere && i < n ? i + 1 : i;
                if (cueHere) {
                    c.cue = int(nextCue);
                    ++nextCue;
                }
            }
        }
    }
    // The clause a position is in; called with non-decreasing positions.
    size_t clauseAt = 0;
    const auto clauseOf = [&](int pos) {
        while (clauseAt < clauses.size() && clauses[clauseAt].end <= pos)
            ++clauseAt;
        return clauseAt < clauses.size() && clauses[clauseAt].start <= pos ? int(clauseAt) : -1;
    };
    const auto clauseKind = [&](const Clause& c) {
        return c.cue < 0 ? TermKind::Allergen : kindOf(cueKept[size_t(c.cue)]);
    };
    for (Clause& c : clauses) {
        const int from = c.cue >= 0 ? cueKept[size_t(c.cue)].end : c.start;
        for (int i = from; i < c.end; ++i)
            if (!isSeparator(text[size_t(i)])) {
                c.hasWords = true;
                break;
            }
    }

    QStringList groups;
    for (const Match& m : kept) {
        const int k = clauseOf(m.start);
        if (k < 0)
            continue;
        const TermKind kind = clauseKind(clauses[size_t(k)]);
        if (kind == TermKind::Negation || kind == TermKind::NotFood)
            continue;
        clauses[size_t(k)].hasAllergen = true;
        const AllergyTerm& term = terms.at(m.term);
        AllergyFinding f;
        f.groups = term.groups;
        f.start = norm.from[size_t(m.start)];
        const int lastFrom = norm.from[size_t(m.end - 1)];
        int lastEnd = lastFrom + 1;
        if (lastFrom + 1 < note.size() && note.at(lastFrom).isHighSurrogate())
            ++lastEnd;
        f.length = lastEnd - f.start;
        f.word = note.mid(f.start, f.length);
        reading.findings << f;
        for (const QString& g : term.groups)
            if (!groups.contains(g))
                groups << g;
    }

    // Where the dictionary knows what a word is: a found allergen, or an exclusion (a
    // word known not to be one).
    std::vector<char> known(text.size(), 0);
    for (const Match& m : kept)
        known[size_t(m.start)] = 1;
    for (const Match& m : exclusions)
        known[size_t(m.start)] = 1;
    const auto unmapped = [&](int from, int to) {
        reading.unmappedClauses
            << QString::fromStdU16String(text.substr(size_t(from), size_t(to - from)))
                   .remove(kList)
                   .trimmed();
    };

    // A clause that speaks of an allergy must say of what: a group. After its cue, each item of
    // its list ("แพ้ผักชีกับกุ้ง": ผักชี, กุ้ง) must hold a word the dictionary knows;
    // when nothing follows the cue, the allergy is the one before it ("shrimp allergy").
    // An item that names nothing known makes the reading UNMAPPED.
    for (size_t k = 0; k < clauses.size(); ++k) {
        const Clause& c = clauses[k];
        if (c.cue < 0 || clauseKind(c) != TermKind::Cue)
            continue;
        if (!c.hasWords) {
            const bool after = k > 0 && clauses[k - 1].end == c.start;
            const Clause* before = after ? &clauses[k - 1] : nullptr;
            if (before && (before->hasAllergen || clauseKind(*before) == TermKind::NotFood ||
                           clauseKind(*before) == TermKind::Negation))
                continue;
            unmapped(c.start, c.end);
            continue;
        }
        // Words known only to be no allergen (แพ้ไข่มุก, tapioca pearls) name no group:
        // a person decides.
        if (!c.hasAllergen) {
            unmapped(c.start, c.end);
            continue;
        }
        int item = cueKept[size_t(c.cue)].end;
        bool itemWords = false, itemKnown = false;
        for (int i = item; i <= c.end; ++i) {
            const int conj = i < c.end ? conjunctionAt(text, i) : 0;
            if (i == c.end || text[size_t(i)] == kList || conj > 0) {
                if (itemWords && !itemKnown)
                    unmapped(item, i);
                itemWords = itemKnown = false;
                if (conj > 0)
                    i += conj - 1;
                item = i + 1;
                continue;
            }
            if (!isSeparator(text[size_t(i)]))
                itemWords = true;
            if (known[size_t(i)])
                itemKnown = true;
        }
    }

    groups.sort();
    reading.groups = groups;
    if (!reading.unmappedClauses.isEmpty())
        reading.verdict = AllergyReading::Verdict::Unmapped;
    else if (!groups.isEmpty())
        reading.verdict = AllergyReading::Verdict::Groups;
    return reading;
}

QString NormaliseAllergyText(const QString& text)
{
    return QString::fromStdU16String(normalise(text).text);
}

QStringList AllergyReading::words() const
{
    QStringList out;
    for (const AllergyFinding& f : findings)
        if (!out.contains(f.word))
            out << f.word;
    return out;
}

QString AllergyReading::text() const
{
    QStringList lines;
    if (verdict == Verdict::Unmapped)
        lines << QStringLiteral("UNMAPPED");
    lines << groups;
    if (lines.isEmpty())
        lines << QStringLiteral("NONE");
    return lines.join(u'\n') + u'\n';
}

const AllergenGroup* AllergyDictionary::group(const QString& code) const
{
    for (const AllergenGroup& g : groups)
        if (g.code == code)
            return &g;
    return nullptr;
}

QString TermKindText(TermKind kind)
{
    switch (kind) {
    case TermKind::Allergen:
        return QStringLiteral("allergen");
    case TermKind::Exclusion:
        return QStringLiteral("exclusion");
    case TermKind::Negation:
        return QStringLiteral("negation");
    case TermKind::Cue:
        return QStringLiteral("cue");
    case TermKind::NotFood:
        return QStringLiteral("not-food");
    }
    return {};
}

bool TermKindFromText(const QString& text, TermKind* kind)
{
    for (TermKind k : {TermKind::Allergen, TermKind::Exclusion, TermKind::Negation, TermKind::Cue,
                       TermKind::NotFood})
        if (TermKindText(k) == text) {
            *kind = k;
            return true;
        }
    return false;
}

} // namespace galloran
