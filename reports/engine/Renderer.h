#pragma once
// Paints the page model onto any paint device: the preview's printer, a real printer,
// a PDF writer, or an image. Millimetres map to the device's resolution; fonts keep
// their point sizes.
#include "reports/engine/PageModel.h"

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
// device cannot be painted on.
void PaintPages(const PageModel& model, QPagedPaintDevice& device, QPointF offsetMm = {});

// Writes the pages to a PDF file (1200 dpi). Throws ReportError on failure.
void WritePdf(const PageModel& model, const QString& path);

// One page as an image at `dpi`, white background (previews in tests and tools).
QImage RenderPageImage(const Page& page, double dpi = 150);

} // namespace galloran
