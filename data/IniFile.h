#pragma once
// Windows settings (INI) files as the hospital's programs read and write them.
//
//  * Section and key names compare case-insensitively; the first occurrence wins.
//  * Values are taken as they stand after trimming blanks: no escape characters, ";"
//    and "," are ordinary characters. As with the Windows profile functions, one pair
//    of matching quotes around a whole value is removed when reading.
//  * A line that starts with ";" is a comment; comments, unknown lines and the order of
//    the file are kept when a value is written.
//  * Lines end with CR LF; text is in code page 874 (Thai, "windows-874").
//  * Every write goes straight to the file (like WritePrivateProfileString). A new file
//    is created readable by its owner only.
//
// QSettings does not fit: it is case-sensitive, treats "\", ";" and "," specially and
// rewrites the whole file in its own form.
#include <QString>
#include <QStringList>

namespace galloran
{

class IniFile
{
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    // A value that is not a decimal integer gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const; // key names in file order
    QStringList readSections() const;

    // Each write re-reads the file, changes one line and saves the file; false when the
    // file cannot be written (the folder is created when missing).
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    // Code page 874 conversion used for INI files and stored passwords.
    static QByteArray toCodePage874(const QString& text);
    static QString fromCodePage874(const QByteArray& bytes);

private:
    QStringList readLines() const;
    bool writeLines(const QStringList& lines) const;

    QString m_path;
};

} // namespace galloran
