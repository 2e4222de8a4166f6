#pragma once
// Text of a PDF as pdftotext gives it, made comparable with the Thai text that was
// printed: the Thai fonts' shifted glyphs come out as private-use characters
// U+F700..U+F71A (and before their vowel), and SARA AM as NIKHAHIT + SARA AA.
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <utility>

inline QString NormalizeThaiPdfText(QString text)
{
    static const QHash<char16_t, char16_t> map = {
        {0xF700, 0x0E10}, {0xF701, 0x0E34}, {0xF702, 0x0E35}, {0xF703, 0x0E36}, {0xF704, 0x0E37},
        {0xF705, 0x0E48}, {0xF706, 0x0E49}, {0xF707, 0x0E4A}, {0xF708, 0x0E4B}, {0xF709, 0x0E4C},
        {0xF70A, 0x0E48}, {0xF70B, 0x0E49}, {0xF70C, 0x0E4A}, {0xF70D, 0x0E4B}, {0xF70E, 0x0E4C},
        {0xF70F, 0x0E0D}, {0xF710, 0x0E31}, {0xF711, 0x0E4D}, {0xF712, 0x0E47}, {0xF713, 0x0E48},
        {0xF714, 0x0E49}, {0xF715, 0x0E4A}, {0xF716, 0x0E4B}, {0xF717, 0x0E4C}, {0xF718, 0x0E38},
        {0xF719, 0x0E39}, {0xF71A, 0x0E3A}};
    for (QChar& c : text) {
        const auto it = map.constFind(c.unicode());
        if (it != map.constEnd())
            c = QChar(*it);
    }
    // The shifted tone mark may come out before the vowel it sits above or below; in
    // stored Thai text the vowel comes first.
    auto isTone = [](QChar c) { return c.unicode() >= 0x0E48 && c.unicode() <= 0x0E4C; };
    auto isVowelMark = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || u == 0x0E47;
    };
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (isTone(text.at(i)) && isVowelMark(text.at(i + 1)))
            std::swap(text[i], text[i + 1]);
    // SARA AM is drawn as NIKHAHIT (and the tone mark) + SARA AA, which pdftotext may
    // separate with a blank.
    static const QRegularExpression saraAm(
        QStringLiteral("\u0E4D([\u0E48-\u0E4B]?) ?\u0E32|([\u0E48-\u0E4B])\u0E4D ?\u0E32"));
    text.replace(saraAm, QStringLiteral("\\1\\2\u0E33"));
    return text;
}

// pdftotext -raw of a file (glyphs in the order they were drawn, which keeps Thai marks
// with their letters), normalised; empty when the tool is missing or fails.
inline QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return NormalizeThaiPdfText(QString::fromUtf8(p.readAllStandardOutput()));
}

// Whether the PDF text holds `expected`, blanks aside: pdftotext puts a blank after some
// shifted tone marks, and joins or splits blanks by glyph distance.
inline bool PdfHas(const QString& pdfText, const QString& expected)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(pdfText).remove(blanks).contains(QString(expected).remove(blanks));
}
