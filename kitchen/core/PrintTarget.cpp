#include "kitchen/core/PrintTarget.h"

#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace galloran
{

std::optional<PrintTarget> ParsePrintTarget(const QString& text)
{
    // The length checks reject a bare "pdf:" or "printer:". "printer:default" means the system
    // default, not a printer named "default".
    if (text.startsWith(u"pdf:") && text.size() > 4)
        return PrintTarget{PrintTarget::Kind::Pdf, text.mid(4)};
    if (text == u"printer:default")
        return PrintTarget{PrintTarget::Kind::Printer, QString()};
    if (text.startsWith(u"printer:") && text.size() > 8)
        return PrintTarget{PrintTarget::Kind::Printer, text.mid(8)};
    return std::nullopt;
}

namespace
{

QPrinterInfo printerOf(const PrintTarget& target)
{
    const QPrinterInfo info = target.name.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(target.name);
    // A null info means the name matched no printer, or that the system has no default printer.
    if (info.isNull())
        throw ReportError(target.name.isEmpty()
                              ? QStringLiteral("there is no default printer")
                              : QStringLiteral("unknown printer \"%1\"").arg(target.name));
    return info;
}

} // namespace

void CheckPrintTarget(const PrintTarget& target)
{
    // PDF targets are not checked here; a bad path only fails when WritePdf runs.
    if (target.kind == PrintTarget::Kind::Printer)
        printerOf(target);
}

void SendPages(const PageModel& pages, const PrintTarget& target, const QString& jobName)
{
    if (target.kind == PrintTarget::Kind::Pdf) {
        WritePdf(pages, target.name); // whole, or nothing under the name and PdfWriteError
        return;
    }
    QPrinter printer(printerOf(target), QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true); // positions are on the sheet, not the printable area
    PaintPages(pages, printer);
}

} // namespace galloran
