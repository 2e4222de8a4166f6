/*
 * Reads and writes each printer's offset in the settings file's "PRINTER-OFFSET" section, keyed by
 * printer name. Reading checks the stored "x y" text and throws ReportError if it is malformed;
 * writing stores the two numbers separated by one space.
 */
#include "reports/core/PrinterOffset.h"

#include "data/IniFile.h"
#include "data/Workstation.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"

#include <QStringList>
#include <cmath>

namespace galloran
{

QPointF PrinterOffsetMm(const QString& printerName)
{
    // A printer with no name, as with PDF output, gets a zero offset without reading the file.
    if (printerName.isEmpty())
        return {};
    const QString file = DefaultConnectionIniFile();
    const QString value =
        IniFile(file).readString(QStringLiteral("PRINTER-OFFSET"), printerName).simplified();
    if (value.isEmpty())
        return {};
    // simplified() turns "-1.5   0.8" into "-1.5 0.8", which splits into two parts; any other
    // count leaves okX and okY false, so the check below throws.
    const QStringList parts = value.split(u' ');
    bool okX = false, okY = false;
    const double x = parts.size() == 2 ? parts.at(0).toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts.at(1).toDouble(&okY) : 0;
    // "nan", "inf" and more than a few centimetres are typing errors, not a calibration:
    // printing on with them (or with none) would put every label off its place.
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y) || qAbs(x) > kMaxPrinterOffsetMm ||
        qAbs(y) > kMaxPrinterOffsetMm)
        throw ReportError(
            QStringLiteral("The printer offset setting [PRINTER-OFFSET] %1=%2 in %3 is not valid: "
                           "it must be two numbers of millimetres between -%4 and %4, right "
                           "then down (for example \"-1.5 0.8\"). Nothing was printed; correct "
                           "or remove the setting, then print again.")
                .arg(printerName, value, file)
                .arg(kMaxPrinterOffsetMm));
    return {x, y};
}

bool SetPrinterOffsetMm(const QString& printerName, QPointF offsetMm)
{
    // Writes the form that PrinterOffsetMm reads back, but does not check kMaxPrinterOffsetMm.
    return IniFile(DefaultConnectionIniFile())
        .writeString(QStringLiteral("PRINTER-OFFSET"), printerName,
                     QString::number(offsetMm.x()) + u' ' + QString::number(offsetMm.y()));
}

} // namespace galloran
