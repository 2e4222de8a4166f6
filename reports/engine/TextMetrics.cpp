#include "reports/engine/TextMetrics.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace galloran
{

namespace
{

// Measurements are made on a 1200 dpi reference device; the PDF writer and printers
// lay text out at similar resolutions, so wrapping decisions agree with the output.
constexpr int kReferenceDpi = 1200;
constexpr double kPxPerMm = kReferenceDpi / 25.4;

const QPaintDevice* referenceDevice()
{
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(qRound(kReferenceDpi / 0.0254));
        img.setDotsPerMeterY(qRound(kReferenceDpi / 0.0254));
        return img;
    }();
    return &image;
}

} // namespace

QFont MakeFont(const FontSpec& spec)
{
    QFont font(spec.family);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Thai text needs its shaping; hinting would make measurements depend on the device.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QTextOption MakeTextOption(Qt::Alignment align, bool wordWrap)
{
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

double TextHeightMm(const QString& text, const FontSpec& spec, double widthMm, bool wordWrap)
{
    const QFont font(MakeFont(spec), referenceDevice());
    const QFontMetricsF metrics(font, referenceDevice());
    const double lineHeight = metrics.height();
    double height = 0;
    const QStringList paragraphs =
        QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (const QString& paragraph : paragraphs) {
        if (!wordWrap || paragraph.isEmpty()) {
            height += lineHeight;
            continue;
        }
        QTextLayout layout(paragraph, font, referenceDevice());
        layout.setTextOption(MakeTextOption(Qt::AlignLeft, true));
        layout.beginLayout();
        int lines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthMm * kPxPerMm);
            ++lines;
        }
        layout.endLayout();
        height += qMax(1, lines) * lineHeight;
    }
    return height / kPxPerMm;
}

double TextWidthMm(const QString& text, const FontSpec& spec)
{
    const QFont font(MakeFont(spec), referenceDevice());
    const QFontMetricsF metrics(font, referenceDevice());
    double width = 0;
    for (const QString& line :
         QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n'))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width / kPxPerMm;
}

double FittingFontSize(const QString& text, const FontSpec& spec, const QSizeF& boxMm,
                       bool wordWrap)
{
    FontSpec f = spec;
    const auto fits = [&] {
        if (TextHeightMm(text, f, boxMm.width(), wordWrap) > boxMm.height() + 0.01)
            return false;
        return wordWrap || TextWidthMm(text, f) <= boxMm.width() + 0.01;
    };
    while (f.size > 4 && !fits())
        f.size = qMax(4.0, f.size - 0.5);
    return f.size;
}

} // namespace galloran

namespace galloran
{

void DrawTextBox(QPainter& painter, const QRectF& box, const QString& text, const FontSpec& spec,
                 Qt::Alignment align, bool wordWrap)
{
    if (text.isEmpty())
        return;
    QPaintDevice* device = painter.device();
    const QFont font(MakeFont(spec), device);
    const QFontMetricsF metrics(font, device);
    const QTextOption option = MakeTextOption(align, wordWrap);

    // Lay out every paragraph, then place the block vertically.
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double y = 0;
    for (const QString& paragraph :
         QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += metrics.height();
        }
        if (paragraph.isEmpty() && layout->lineCount() == 0)
            y += metrics.height();
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    double top = box.top();
    if (align & Qt::AlignVCenter)
        top += (box.height() - y) / 2;
    else if (align & Qt::AlignBottom)
        top += box.height() - y;

    painter.save();
    const double room = metrics.height() / 3;
    painter.setClipRect(box.adjusted(0, -room, 0, room), Qt::IntersectClip);
    QPen pen(spec.color);
    painter.setPen(pen);
    for (const auto& layout : layouts)
        layout->draw(&painter, QPointF(box.left(), top));
    painter.restore();
}

} // namespace galloran
