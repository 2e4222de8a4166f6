#include "reports/engine/Renderer.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/TextMetrics.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QtMath>
#include <cmath>

namespace galloran
{

namespace
{

QRectF toPx(const QRectF& mm, double f)
{
    return QRectF(mm.left() * f, mm.top() * f, mm.width() * f, mm.height() * f);
}

QPen penMm(const QColor& color, double widthMm, double f)
{
    QPen pen(color);
    pen.setWidthF(qMax(widthMm * f, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintText(QPainter& painter, const Primitive& p, double f)
{
    const QRectF box = toPx(p.rect, f);
    if (p.background.isValid())
        painter.fillRect(box, p.background);
    if (p.border.any()) {
        painter.setPen(penMm(p.border.color, p.border.width, f));
        if (p.border.top)
            painter.drawLine(box.topLeft(), box.topRight());
        if (p.border.bottom)
            painter.drawLine(box.bottomLeft(), box.bottomRight());
        if (p.border.left)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        if (p.border.right)
            painter.drawLine(box.topRight(), box.bottomRight());
    }
    const double pad = p.padding * f;
    DrawTextBox(painter, box.adjusted(pad, pad, -pad, -pad), p.text, p.font, p.align, p.wordWrap);
}

// A barcode in its box: the human-readable line (when asked for) at the bottom, the
// symbol with its quiet zone centred above it. Modules are whole device pixels where the
// device has them to spare (a 203 dpi label printer) and are drawn without smoothing,
// so every bar prints as sharp as the printer can.
void paintBarcode(QPainter& painter, const Primitive& p, double f)
{
    const BarcodeMatrix& m = p.barcode;
    if (m.columns <= 0 || m.rows <= 0)
        return;
    QRectF box = toPx(p.rect, f);
    if (p.humanReadable) {
        const double textPx =
            qMin(box.height() / 2, TextHeightMm(p.text, p.font, p.rect.width(), false) * f);
        DrawTextBox(painter, QRectF(box.left(), box.bottom() - textPx, box.width(), textPx), p.text,
                    p.font, Qt::AlignHCenter | Qt::AlignVCenter, false);
        box.setBottom(box.bottom() - textPx);
    }
    const int wide = m.columns + 2 * p.quietZone;
    const int tall = m.rows + 2 * p.quietZone;
    double module = p.moduleSize > 0 ? p.moduleSize * f : box.width() / wide;
    if (!m.linear && p.moduleSize <= 0)
        module = qMin(module, box.height() / tall);
    if (module >= 1)
        module = std::floor(module);
    const double symbolW = m.columns * module;
    const double left = std::round(box.left() + (box.width() - symbolW) / 2);
    double top, barH;
    if (m.linear) {
        top = std::round(box.top());
        barH = box.height();
    } else {
        const double symbolH = m.rows * module;
        top = std::round(box.top() + (box.height() - symbolH) / 2);
        barH = module;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int r = 0; r < m.rows; ++r) {
        // One rectangle per run of dark modules.
        int c = 0;
        while (c < m.columns) {
            if (!m.isSet(r, c)) {
                ++c;
                continue;
            }
            int end = c;
            while (end < m.columns && m.isSet(r, end))
                ++end;
            painter.drawRect(QRectF(left + c * module, top + r * barH, (end - c) * module, barH));
            c = end;
        }
    }
    painter.restore();
}

} // namespace

void ApplyPageLayout(const PageModel& model, QPagedPaintDevice& device)
{
    const QSizeF size = model.pages.isEmpty() ? QSizeF(210, 297) : model.pages.first().size;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    const QPageSize pageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(pageSize,
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void PaintPage(QPainter& painter, const Page& page, double f)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const Primitive& p : page.items) {
        switch (p.kind) {
        case Primitive::Kind::Text:
            paintText(painter, p, f);
            break;
        case Primitive::Kind::Line:
            painter.setPen(penMm(p.lineColor, p.lineWidth, f));
            painter.drawLine(QPointF(p.rect.left() * f, p.rect.top() * f),
                             QPointF(p.rect.right() * f, p.rect.bottom() * f));
            break;
        case Primitive::Kind::Rect: {
            const QRectF box = toPx(p.rect, f);
            if (p.background.isValid())
                painter.fillRect(box, p.background);
            if (p.lineWidth > 0) {
                painter.setPen(penMm(p.lineColor, p.lineWidth, f));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box);
            }
            break;
        }
        case Primitive::Kind::Barcode:
            paintBarcode(painter, p, f);
            break;
        case Primitive::Kind::Image: {
            const QRectF box = toPx(p.rect, f);
            QRectF target = box;
            if (p.keepAspect && !p.image.isNull()) {
                QSizeF s = QSizeF(p.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.left() + (box.width() - s.width()) / 2,
                                box.top() + (box.height() - s.height()) / 2, s.width(), s.height());
            }
            painter.drawImage(target, p.image);
            break;
        }
        }
    }
    painter.restore();
}

void PaintPages(const PageModel& model, QPagedPaintDevice& device, QPointF offsetMm)
{
    ApplyPageLayout(model, device);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Report \"%1\": the output device cannot be opened")
                              .arg(model.layoutName));
    const double f = device.logicalDpiX() / 25.4;
    for (int i = 0; i < model.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        painter.save();
        painter.translate(offsetMm * f);
        PaintPage(painter, model.pages.at(i), f);
        painter.restore();
    }
    painter.end();
}

void WritePdf(const PageModel& model, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Galloran"));
    writer.setTitle(model.layoutName);
    PaintPages(model, writer);
}

QImage RenderPageImage(const Page& page, double dpi)
{
    const double f = dpi / 25.4;
    QImage image(qCeil(page.size.width() * f), qCeil(page.size.height() * f),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, f);
    return image;
}

} // namespace galloran
