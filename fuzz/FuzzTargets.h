#pragma once
// The bodies of the fuzz targets, shared by the libFuzzer programs (fuzz/targets/) and by
// the test that replays the corpus and the kept crashing inputs (tests/hostile).
//
// Each body takes arbitrary bytes, must not crash, hang or touch memory it does not own
// (AddressSanitizer and UndefinedBehaviorSanitizer watch), and checks a few properties
// that must hold for every input; a property that fails aborts with a message.
#include "fuzz/SqlLiteralReader.h"

#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/allergy/AllergyReader.h"
#include "reports/core/ReportBuild.h"
#include "reports/core/ReportDeclarations.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Paginator.h"
#include "reports/engine/Pipelines.h"
#include "reports/engine/ReportError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace fuzztargets
{

[[noreturn]] inline void propertyFailed(const char* target, const char* what, const QString& detail)
{
    std::fprintf(stderr, "fuzz target %s: property failed: %s\n%s\n", target, what,
                 detail.left(2000).toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(target, cond, detail)                                                           \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::fuzztargets::propertyFailed(target, #cond, detail);                                  \
    } while (false)

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Splits the input at NUL bytes into at most `n` parts (missing parts are empty).
inline QList<QByteArray> parts(const uint8_t* data, size_t size, int n)
{
    QList<QByteArray> out = bytes(data, size).split('\0');
    while (out.size() > n) {
        QByteArray last = out.takeLast();
        out.last() += '\0' + last;
    }
    while (out.size() < n)
        out << QByteArray();
    return out;
}

// A scratch file of this process.
inline QString scratchFile(const char* name)
{
    return QDir::tempPath() + QStringLiteral("/galloran-fuzz-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QLatin1String(name));
}

// --- INI files -----------------------------------------------------------------------------
// Reads every section and key of the file; then writes a value into a new section and
// checks that it reads back and that every value that was there reads as before.
inline void IniReader(const uint8_t* data, size_t size)
{
    const QByteArray raw = bytes(data, size);
    const QString path = scratchFile("ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(raw);
    }
    galloran::IniFile ini(path);
    struct Entry {
        QString section, key, value;
    };
    // Every read opens the file again: the first 32 values are enough to see a write
    // disturb what was there, and keep the target fast.
    auto all = [&] {
        std::vector<Entry> entries;
        for (const QString& section : ini.readSections())
            for (const QString& key : ini.readSection(section))
                if (entries.size() < 32)
                    entries.push_back({section, key, ini.readString(section, key)});
        return entries;
    };
    const std::vector<Entry> before = all();
    for (const Entry& e : before) {
        ini.valueExists(e.section, e.key);
        ini.readInteger(e.section, e.key, -1);
    }

    // Text that code page 874 cannot carry comes back as a replacement on any write; the
    // round trip is checked for files it can carry.
    const bool representable =
        galloran::IniFile::toCodePage874(galloran::IniFile::fromCodePage874(raw)) == raw;
    const QString section = QStringLiteral("ZZFUZZ");
    if (representable && !ini.sectionExists(section)) {
        const QString value =
            galloran::IniFile::fromCodePage874(raw.left(40)).remove(u'\r').remove(u'\n').trimmed();
        // A value wrapped in one pair of quotes reads without them, by design.
        const bool quoted = value.size() >= 2 &&
                            (value.front() == u'"' || value.front() == u'\'') &&
                            value.back() == value.front();
        if (ini.writeString(section, QStringLiteral("Key"), value)) {
            if (!quoted)
                FUZZ_CHECK("ini", ini.readString(section, QStringLiteral("Key")) == value, value);
            const std::vector<Entry> after = all();
            FUZZ_CHECK("ini", after.size() >= before.size(), QString());
            for (size_t i = 0; i < before.size(); ++i) {
                const Entry& b = before[i];
                FUZZ_CHECK("ini", ini.readString(b.section, b.key) == b.value,
                           b.section + u'/' + b.key + u'=' + b.value);
            }
        }
    }
    QFile::remove(path);
}

// --- the protected password ------------------------------------------------------------------
inline void PasswordDecoder(const uint8_t* data, size_t size)
{
    const QByteArray raw = bytes(data, size);
    // Whatever stands in the file: decoding never fails.
    galloran::DecryptPassword(QString::fromLatin1(raw));
    galloran::DecryptPassword(QString::fromUtf8(raw), QStringLiteral("another passphrase"));
    // Every password that code page 874 can carry comes back unchanged.
    const QString password = galloran::IniFile::fromCodePage874(raw);
    if (galloran::IniFile::toCodePage874(password) == raw && !password.isEmpty()) {
        const QString stored = galloran::EncryptPassword(password);
        FUZZ_CHECK("password", galloran::DecryptPassword(stored) == password, password);
        for (const QChar c : stored)
            FUZZ_CHECK("password", c.unicode() < 128 && c != u'\n' && c != u'\r', stored);
    }
}

// --- parameter declarations and the splice ------------------------------------------------------
// Input: declarations, NUL, SQL text, NUL, values separated by NUL.
inline void ParamDeclarations(const uint8_t* data, size_t size)
{
    const QList<QByteArray> p = parts(data, size, 3);
    const QString declarations = QString::fromUtf8(p.at(0));
    const galloran::ParamDeclarations parsed = galloran::ParseParamDeclarations(declarations);
    FUZZ_CHECK("declarations", parsed.params.size() <= 10, declarations);
    QStringList values;
    for (const QByteArray& v : p.at(2).split('\0'))
        values << QString::fromUtf8(v);
    const QString sql = QString::fromUtf8(p.at(1));
    try {
        const QString spliced = galloran::SpliceReportParams(sql, parsed.params, values);
        galloran::SplitStatementLines(spliced);
    } catch (const galloran::ReportError&) {
        // A position that is not two integers: the print reports it.
    }
}

// --- report layouts ------------------------------------------------------------------------------
inline void LayoutParser(const uint8_t* data, size_t size)
{
    try {
        const galloran::ReportLayout layout =
            galloran::ReportLayout::fromJson(bytes(data, size), QStringLiteral("fuzz"));
        layout.groupFields();
        for (int k = 0; k <= int(galloran::BandKind::PageFooter); ++k)
            layout.band(galloran::BandKind(k));
    } catch (const galloran::ReportError&) {
        // Not a layout: the print reports it.
    }
}

// A layout that reads also builds its pages over a few rows (a script gets 200 ms).
inline void LayoutBuild(const uint8_t* data, size_t size)
{
    galloran::ReportLayout layout;
    try {
        layout = galloran::ReportLayout::fromJson(bytes(data, size), QStringLiteral("fuzz"));
    } catch (const galloran::ReportError&) {
        return;
    }
    layout.scriptTimeLimitMs = qMin(layout.scriptTimeLimitMs, 200);
    galloran::MemoryTable rows;
    rows.setColumns({galloran::MemoryColumn{QStringLiteral("name")},
                     galloran::MemoryColumn{QStringLiteral("ward"), QMetaType::QString},
                     galloran::MemoryColumn{QStringLiteral("n"), QMetaType::Int}});
    const char* const names[] = {"นายสมชาย ใจดี", "นางสาวมาลี ครัวดี", "ด.ช.ธีร์ มีสุข"};
    for (int r = 0; r < 3; ++r)
        rows.appendRow({QString::fromUtf8(names[r]), QStringLiteral("0%1").arg(r / 2 + 1), r});
    rows.clearChanges();
    galloran::PipelineSet pipelines;
    pipelines.set(QStringLiteral("DBPipeline"), &rows);
    try {
        const galloran::PageModel pages = galloran::BuildReport(layout, pipelines);
        for (const galloran::Page& page : pages.pages)
            page.text();
    } catch (const galloran::ReportError&) {
    }
}

// --- colon parts, replace and the quoting helpers
// ------------------------------------------------- Input: text, NUL, search, NUL, replacement.
inline void ColonParts(const uint8_t* data, size_t size)
{
    const QList<QByteArray> p = parts(data, size, 3);
    const QString text = QString::fromUtf8(p.at(0));
    const QString search = QString::fromUtf8(p.at(1));
    const QString replacement = QString::fromUtf8(p.at(2));
    for (int k = -1; k <= 12; ++k) {
        const QString part = galloran::GetColonPart(text, k);
        FUZZ_CHECK("colonparts", !part.contains(u':'), text);
    }
    for (int k = -1; k <= 22; ++k) {
        const QString part = galloran::GetColonPartEx(text, k);
        if (text.contains(u':'))
            FUZZ_CHECK("colonparts", !part.contains(u':'), text);
    }
    const QString replaced = galloran::ReplaceStr(text, search, replacement);
    if (search.isEmpty() || !text.contains(search))
        FUZZ_CHECK("colonparts", replaced == text, text);
    FUZZ_CHECK("colonparts", galloran::ReplaceStr(text, search, search) == text, text);
    FUZZ_CHECK("colonparts", galloran::ReplaceStr(replaced, replacement, replacement) == replaced,
               text);
    galloran::ConvertSQLQuotes(text);
    galloran::EscapeMySQLString(text);
    galloran::PadZeroLeft(text, int(search.size()));
}

// MySQL's reading of the one string literal that `sql` must consist of after "x=":
// nothing (a null string) when the text is not exactly that.
inline QString literalAfterEquals(const QString& sql)
{
    if (!sql.startsWith(QStringLiteral("x='")))
        return QString();
    const std::optional<QuotedLiteral> literal = readQuotedLiteral(sql, 2);
    if (!literal || literal->end != sql.size()) // the literal must end the text
        return QString();
    return literal->value;
}

// A value put between the double quotes of a statement text with SqlText reaches the
// server as exactly that value, in one literal, whatever it holds.
inline void SqlTextValue(const uint8_t* data, size_t size)
{
    const QString value = QString::fromUtf8(bytes(data, size));
    const QString sql = galloran::ConvertSQLQuotes(QStringLiteral("x=\"") +
                                                   galloran::SqlText(value) + QStringLiteral("\""));
    const QString read = literalAfterEquals(sql);
    FUZZ_CHECK("sqltext", !read.isNull(), sql);
    FUZZ_CHECK("sqltext", read == value, sql);
}

// The reader of allergy notes: any text reads without a crash, in one pass (the fuzzer's
// time limit), and what it finds is the note's own words, sorted known groups, and a
// verdict that agrees with them. Reading the normalised text again finds the same.
inline void AllergyNote(const uint8_t* data, size_t size)
{
    static const galloran::AllergyReader reader(galloran::SeedAllergyDictionary());
    const QString note = QString::fromUtf8(bytes(data, size));
    const galloran::AllergyReading r = reader.read(note);
    QStringList sorted = r.groups;
    sorted.sort();
    sorted.removeDuplicates();
    FUZZ_CHECK("allergy", sorted == r.groups, note);
    for (const QString& g : r.groups)
        FUZZ_CHECK("allergy", reader.dictionary().group(g) != nullptr, note);
    for (const galloran::AllergyFinding& f : r.findings) {
        FUZZ_CHECK("allergy", f.start >= 0 && f.length > 0 && f.start + f.length <= note.size(), note);
        FUZZ_CHECK("allergy", note.mid(f.start, f.length) == f.word, note);
    }
    using V = galloran::AllergyReading::Verdict;
    FUZZ_CHECK("allergy", (r.verdict == V::Unmapped) == !r.unmappedClauses.isEmpty(), note);
    FUZZ_CHECK("allergy", r.verdict != V::None || r.groups.isEmpty(), note);
    const QString normalised = galloran::NormaliseAllergyText(note);
    FUZZ_CHECK("allergy", galloran::NormaliseAllergyText(normalised) == normalised, note);
    const galloran::AllergyReading again = reader.read(normalised);
    FUZZ_CHECK("allergy", again.groups == r.groups && again.verdict == r.verdict, note);
}

struct Target {
    const char* name;
    void (*body)(const uint8_t*, size_t);
};

inline const std::vector<Target>& targets()
{
    static const std::vector<Target> t = {
        {"ini", IniReader},
        {"password", PasswordDecoder},
        {"declarations", ParamDeclarations},
        {"layout", LayoutParser},
        {"layout_build", LayoutBuild},
        {"colonparts", ColonParts},
        {"sqltext", SqlTextValue},
        {"allergy", AllergyNote},
    };
    return t;
}

} // namespace fuzztargets
