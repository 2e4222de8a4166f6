#include "reports/core/PrinterOffset.h"

#include "data/IniFile.h"
#include "data/Workstation.h"

#include <QStringList>

namespace galloran
{

QPointF PrinterOffsetMm(const QString& printerName)
{
    if (printerName.isEmpty())
        return {};
    const QStringList parts = IniFile(DefaultConnectionIniFile())
                                  .readString(QStringLiteral("PRINTER-OFFSET"), printerName)
                                  .simplified()
                                  .split(u' ', Qt::SkipEmptyParts);
    bool okX = false, okY = false;
    const double x = parts.size() == 2 ? parts.at(0).toDouble(&okX) : 0;
    const double y = parts.size() == 2 ? parts.at(1).toDouble(&okY) : 0;
    // More than a few centimetres is a typing error, not a calibration.
    if (!okX || !okY || qAbs(x) > 50 || qAbs(y) > 50)
        return {};
    return {x, y};
}

bool SetPrinterOffsetMm(const QString& printerName, QPointF offsetMm)
{
    return IniFile(DefaultConnectionIniFile())
        .writeString(QStringLiteral("PRINTER-OFFSET"), printerName,
                     QString::number(offsetMm.x()) + u' ' + QString::number(offsetMm.y()));
}

} // namespace galloran
