#pragma once
// Reads the barcodes printed on a PDF page back, as a scanner on the ward would: the
// page is rendered by pdftoppm and decoded by zbarimg (Code 128, QR) or dmtxread
// (Data Matrix).
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

inline bool BarcodeToolsInstalled()
{
    for (const char* tool : {"pdftoppm", "zbarimg", "dmtxread"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// The texts of the codes found on page `page` (from 1) of the PDF, rendered at `dpi`.
inline QStringList DecodePdfPage(const QString& pdf, int page, bool dataMatrix, int dpi = 300)
{
    QTemporaryDir dir;
    const QString stem = QDir(dir.path()).filePath(QStringLiteral("page"));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QString::number(page), QStringLiteral("-l"), QString::number(page),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {QStringLiteral("<pdftoppm failed>")};
    QProcess decode;
    if (dataMatrix)
        decode.start(QStringLiteral("dmtxread"),
                     {QStringLiteral("-N"), QStringLiteral("10"), stem + QStringLiteral(".png")});
    else
        decode.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                                 stem + QStringLiteral(".png")});
    if (!decode.waitForFinished(60000))
        return {QStringLiteral("<decoder hung>")};
    QStringList found =
        QString::fromUtf8(decode.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    return found;
}
