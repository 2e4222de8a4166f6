#include "reports/engine/Renderer.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/TextMetrics.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtMath>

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

} // namespace

void ApplyPageLayout(const PageModel& model, QPagedPaintDevice& device)
{
    const QSizeF size = model.pages.isEmpty() ? QSizeF(210, 297) : model.pages.first().size;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    const QPageSize pageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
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

void PaintPages(const PageModel& model, QPagedPaintDevice& device)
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
        PaintPage(painter, model.pages.at(i), f);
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
