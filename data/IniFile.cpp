/*
 * Reads and edits INI files held as a list of lines. findSection gives a section's line range,
 * findKey finds a key line inside it, and each public call re-reads the file, so only the path is
 * kept between calls. Writes change the list and save all of it through writeLines, which
 * re-encodes it as code page 874 with CR LF endings.
 */
#include "data/IniFile.h"

#include "data/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace galloran
{

namespace
{

bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(u';');
}

// The section name of a "[name]" line, or a null string when the line is no header.
QString sectionName(const QString& trimmed)
{
    if (!trimmed.startsWith(u'['))
        return QString();
    const qsizetype end = trimmed.indexOf(u']');
    // Without a closing bracket the rest of the line is the name, so "[Main" gives "Main"; "[Main]
    // x" also gives "Main".
    const QString name = (end < 0 ? trimmed.mid(1) : trimmed.mid(1, end - 1)).trimmed();
    // A header such as "[]" still yields a non-null empty name, so callers that test isNull treat
    // it as a header.
    return name.isNull() ? QStringLiteral("") : name;
}

bool splitKeyLine(const QString& trimmed, QString* key, QString* value)
{
    // Blank lines, comments, headers and lines without "=" are not key lines; "=x" is one, with an
    // empty key.
    if (trimmed.isEmpty() || isComment(trimmed) || trimmed.startsWith(u'['))
        return false;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return false;
    if (key)
        *key = trimmed.left(eq).trimmed();
    if (value)
        *value = trimmed.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct SectionRange {
    int header = -1; // line of "[name]"
    int end = -1;    // first line after the section
};

SectionRange findSection(const QStringList& lines, const QString& section)
{
    SectionRange r;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines.at(i).trimmed());
        if (name.isNull())
            continue;
        // Any header after the found one ends the range, so a later duplicate of the section is
        // ignored. For "[A]","x=1","[B]", section A gives header 0 and end 2.
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (sameName(name, section))
            r.header = i;
    }
    // A section with no header after it runs to the end of the file; a missing section keeps
    // header and end at -1.
    if (r.header >= 0)
        r.end = lines.size();
    return r;
}

int findKey(const QStringList& lines, const SectionRange& s, const QString& key)
{
    if (s.header < 0)
        return -1;
    QString k;
    // Only lines inside the range are searched, and the first matching key wins.
    for (int i = s.header + 1; i < s.end; ++i)
        if (splitKeyLine(lines.at(i).trimmed(), &k, nullptr) && sameName(k, key))
            return i;
    return -1;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QByteArray IniFile::toCodePage874(const QString& text)
{
    QStringEncoder enc("windows-874");
    return enc.encode(text);
}

QString IniFile::fromCodePage874(const QByteArray& bytes)
{
    QStringDecoder dec("windows-874");
    return dec.decode(bytes);
}

QStringList IniFile::readLines() const
{
    QFile f(m_path);
    // A missing or unreadable file reads as no lines: reads give their defaults and a write starts
    // a new file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = fromCodePage874(f.readAll());
    // CR LF is replaced first, so "a\r\nb" becomes two lines, not three with an empty one between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Text ending in a line break leaves a trailing empty element, e.g. "a\r\n" gives ["a",""].
    // Dropping it stops each save from adding a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IniFile::writeLines(const QStringList& lines) const
{
    const QFileInfo fi(m_path);
    if (!fi.dir().exists() && !QDir().mkpath(fi.absolutePath()))
        return false;
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    // A new file beside it, renamed over it: a link under the name is never followed.
    return WriteFileReplacing(m_path, toCodePage874(text));
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QStringList lines = readLines();
    const int i = findKey(lines, findSection(lines, section), key);
    if (i < 0)
        return defaultValue;
    QString value;
    splitKeyLine(lines.at(i).trimmed(), nullptr, &value);
    // One pair of matching quotes is removed: 'x' gives x, while a lone " (size 1) or "x' stays as
    // it is.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString v = readString(section, key);
    bool ok = false;
    // Base 10 only, so "0x10", "12abc" and a blank value give the default.
    const int n = v.toInt(&ok, 10);
    return ok ? n : defaultValue;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(readLines(), section).header >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const QStringList lines = readLines();
    return findKey(lines, findSection(lines, section), key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const
{
    const QStringList lines = readLines();
    const SectionRange s = findSection(lines, section);
    QStringList keys;
    if (s.header < 0)
        return keys;
    QString k;
    for (int i = s.header + 1; i < s.end; ++i)
        if (splitKeyLine(lines.at(i).trimmed(), &k, nullptr))
            keys.append(k);
    return keys;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    for (const QString& l : readLines()) {
        const QString name = sectionName(l.trimmed());
        if (!name.isNull())
            names.append(name);
    }
    return names;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines();
    const SectionRange s = findSection(lines, section);
    const QString line = key + u'=' + value;
    // A missing section is added at the end of the file together with the key.
    if (s.header < 0) {
        lines.append(u'[' + section + u']');
        lines.append(line);
        return writeLines(lines);
    }
    const int i = findKey(lines, s, key);
    if (i >= 0) {
        // Keep the key's spelling as it stands in the file.
        QString oldKey;
        splitKeyLine(lines.at(i).trimmed(), &oldKey, nullptr);
        lines[i] = oldKey + u'=' + value;
        return writeLines(lines);
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    int at = s.end;
    // For "[A]","a=1","","[B]", end is 3 and the loop stops at 2, so the key goes before the blank
    // line.
    while (at > s.header + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, line);
    return writeLines(lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    QStringList lines = readLines();
    const int i = findKey(lines, findSection(lines, section), key);
    // A missing key counts as success, and nothing is written.
    if (i < 0)
        return true;
    lines.removeAt(i);
    return writeLines(lines);
}

bool IniFile::eraseSection(const QString& section)
{
    QStringList lines = readLines();
    const SectionRange s = findSection(lines, section);
    if (s.header < 0)
        return true;
    // Removes the header and every line up to the next header, including comments and blank lines.
    lines.erase(lines.begin() + s.header, lines.begin() + s.end);
    return writeLines(lines);
}

} // namespace galloran
