#pragma once
// Paints the page model onto any paint device: the preview's printer, a real printer,
// a PDF writer, or an image. Millimetres map to the device's resolution; fonts keep
// their point sizes.
#include "reports/engine/PageModel.h"
#include "reports/engine/ReportError.h"

#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace galloran
{

// Sets the device's paper to the model's page size and orientation with no margins
// (the layout's own margins are already in the page positions). A QPrinter must be set
// to full-page mode by its owner so that the painter covers the whole sheet.
void ApplyPageLayout(const PageModel& model, QPagedPaintDevice& device);

// Paints one page at the painter's origin, `pxPerMm` device pixels per millimetre.
void PaintPage(QPainter& painter, const Page& page, double pxPerMm);

// Applies the page layout and paints every page, one sheet each, moved by `offsetMm`
// (a printer's calibration: right and down are positive). Throws ReportError when the
// device cannot be painted on, a page cannot be started or the device reports that it
// could not finish the job, and for an offset that is not a calibration (not finite, or
// more than kMaxPrinterOffsetMm either way).
void PaintPages(const PageModel& model, QPagedPaintDevice& device, QPointF offsetMm = {});

// The largest calibration a printer may have, in millimetres either way: more is a typing
// error, not a calibration.
inline constexpr double kMaxPrinterOffsetMm = 50;

// A PDF file that could not be written. message() says what failed, the file and what to
// do, in English (standard error, the log); windowText() says the same in Thai for the
// window. Whatever was at the name before is unchanged.
class PdfWriteError : public ReportError
{
public:
    // `systemError` is the errno of the failure (0 when there is none); `reason` the
    // system's text for it or what else went wrong.
    PdfWriteError(const QString& path, int systemError, const QString& reason);
    const QString& path() const noexcept { return m_path; }
    int systemError() const noexcept { return m_systemError; }
    QString windowText() const;

private:
    QString m_path;
    int m_systemError;
    QString m_reason;
};

// Writes the pages to a PDF file (1200 dpi). The file is written new beside `path` and
// renamed over it only when every byte reached the disk: a link at `path` is replaced, not
// followed, and a failed write (a full disk) leaves `path` as it was. A file it replaces
// keeps its permissions; a new one gets the user's usual ones. Throws PdfWriteError.
void WritePdf(const PageModel& model, const QString& path);

// One page as an image at `dpi`, white background (previews in tests and tools).
QImage RenderPageImage(const Page& page, double dpi = 150);

} // namespace galloran
