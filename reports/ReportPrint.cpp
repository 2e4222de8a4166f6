#include "reports/ReportPrint.h"

#include "data/Error.h"
#include "data/Notify.h"
#include "reports/ReportPrintForm.h"
#include "reports/engine/Renderer.h"
#include "reports/engine/ReportError.h"
#include "ui/ModalSeam.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace galloran
{

namespace
{

PrintInterceptor& interceptor()
{
    static SeamSlot<PrintInterceptor> slot;
    return slot.get();
}

PrintOutput& printOutput()
{
    static SeamSlot<PrintOutput> slot;
    return slot.get();
}

std::optional<QString> showPreview(const PageModel& pages, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setFullPage(true); // positions are on the sheet, not the printable area
    ApplyPageLayout(pages, printer);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(title);
    // A bad calibration of the default printer stops the print before the preview.
    PrinterOffsetMm(printer.printerName());
    std::optional<QString> paintError;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Exceptions must not cross Qt's event handling: keep the first
        // error and raise it once the preview has closed.
        try {
            // "Print to file" of the print dialog: the program's own PDF writer, which
            // replaces a link at the name and reports a file it could not write whole.
            if (target->outputFormat() == QPrinter::PdfFormat &&
                !target->outputFileName().isEmpty() &&
                target->paintEngine()->type() != QPaintEngine::Picture)
                WritePdf(pages, target->outputFileName());
            else
                PaintPages(pages, *target, PrinterOffsetMm(target->printerName()));
        } catch (const PdfWriteError& e) {
            if (!paintError)
                paintError = e.windowText();
        } catch (const std::exception& e) {
            if (!paintError)
                paintError = ErrorText(e);
        }
    });
    const int result = ExecModal(&dialog);
    if (paintError)
        throw ReportError(*paintError);
    // The preview accepts only after the user printed from it.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                         : printer.printerName();
}

std::optional<BuiltReport> buildAsking(const QString& reportName, const QStringList& values,
                                       const BuildOptions& baseOptions)
{
    const std::unique_ptr<PreparedReport> prepared =
        PreparedReport::prepareIfFound(reportName, values);
    if (!prepared) {
        // The message has two lines; Qt breaks lines at LF (a lone CR shows no break).
        ShowMessage(QStringLiteral("Report ") + reportName +
                    QStringLiteral(" Not found !!!!\nPlease contact system administrator"));
        return std::nullopt;
    }
    // The questions come before the build, which never asks: the template's date range
    // (the values spliced still come from P1..P10)...
    TReportPrintForm form;
    form.PrepareReport(*prepared);
    // No rows: a preview would only show (and print) a blank page.
    if (prepared->load(values, form.answers()) == 0) {
        ShowMessage(QStringLiteral("ไม่มีข้อมูลสำหรับพิมพ์"));
        return std::nullopt;
    }
    // ... and on a part-used sticker sheet the first label, before the preview.
    BuildOptions options = baseOptions;
    const ReportLayout& layout = prepared->layout();
    if (!printOutput() && layout.labels) {
        const int layoutStart = layout.labels->startAt;
        const std::optional<int> start = AskStartLabel(*layout.labels, layoutStart);
        if (!start)
            return std::nullopt; // nothing is printed
        if (*start != layoutStart)
            options.startLabel = *start;
    }
    return prepared->paginate(options);
}

void printWithParams(const QString& reportName, const QStringList& values)
{
    if (const std::optional<BuiltReport> built = buildAsking(reportName, values, {}))
        ShowReportPages(built->pages, built->name);
}

} // namespace

void PrintReportWithParam(const QString& ReportName, const QString& P1, const QString& P2,
                          const QString& P3, const QString& P4, const QString& P5,
                          const QString& P6, const QString& P7, const QString& P8,
                          const QString& P9, const QString& P10)
{
    const QStringList values{P1, P2, P3, P4, P5, P6, P7, P8, P9, P10};
    if (interceptor() && interceptor()(ReportName, values))
        return;
    printWithParams(ReportName, values);
}

std::optional<BuiltReport> BuildReportAsking(const QString& ReportName,
                                             const QStringList& values,
                                             const BuildOptions& options)
{
    QStringList ten = values.mid(0, 10);
    while (ten.size() < 10)
        ten << QString();
    if (interceptor() && interceptor()(ReportName, ten))
        return std::nullopt;
    return buildAsking(ReportName, ten, options);
}

std::optional<QString> ShowReportPages(const PageModel& pages, const QString& title)
{
    if (printOutput()) {
        printOutput()(pages);
        return QString();
    }
    return showPreview(pages, title);
}

std::optional<int> AskStartLabel(const LabelGrid& labels, int current)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("StartLabelDialog"));
    dialog.setWindowTitle(QStringLiteral("เริ่มพิมพ์ที่ดวงที่"));
    auto* spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("startLabel"));
    spin->setRange(1, labels.cellsPerPage());
    spin->setValue(std::clamp(current, 1, labels.cellsPerPage()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("เริ่มที่ดวงที่ (1-%1)").arg(labels.cellsPerPage()), spin);
    form->addRow(buttons);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return spin->value();
}

PrintInterceptor SetPrintInterceptor(PrintInterceptor f)
{
    PrintInterceptor previous = std::move(interceptor());
    interceptor() = std::move(f);
    return previous;
}

PrintOutput SetPrintOutput(PrintOutput output)
{
    PrintOutput previous = std::move(printOutput());
    printOutput() = std::move(output);
    return previous;
}

PrintOutput PdfPrintOutput(const QString& path)
{
    return [path](const PageModel& pages) { WritePdf(pages, path); };
}

} // namespace galloran
