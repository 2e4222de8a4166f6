/*
 * Writes a list of BarePage values to a binary file with QDataStream, reads it back, and draws it
 * to a PDF with QPainter. SaveBarePages writes the magic number, the page count, and then for each
 * page its size, its item count and every item's fields in one fixed order. LoadBarePages reads in
 * that same order and stops at the first stream error, so a field added to one must be added to
 * the other at the same place. WriteBarePdf sizes the document from the first page, maps each
 * item's millimetre rect to device pixels at 1200 dpi, and paints the item by its kind.
 */
#include "bench/BarePages.h"

#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace bench
{

namespace
{
constexpr quint32 kMagic = 0x42505031; // "BPP1"
} // namespace

bool SaveBarePages(const QString& path, const QList<BarePage>& pages)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&f);
    // Counts, kinds, alignment and grid sizes are written as qint32 so their width in the file
    // does not depend on the platform's int.
    out << kMagic << qint32(pages.size());
    for (const BarePage& p : pages) {
        out << p.size << qint32(p.items.size());
        for (const BareItem& i : p.items)
            out << qint32(i.kind) << i.rect << i.text << i.family << i.pointSize << i.bold
                << i.color << qint32(i.align) << i.wordWrap << i.background << i.lineColor
                << i.lineWidth << i.image << qint32(i.columns) << qint32(i.rows) << i.modules;
    }
    // Reports success only when no write failed on the stream and the flush succeeded; the QFile
    // closes when it goes out of scope.
    return out.status() == QDataStream::Ok && f.flush();
}

QList<BarePage> LoadBarePages(const QString& path)
{
    QList<BarePage> pages;
    QFile f(path);
    // A file that cannot be opened gives the same empty list as a file with no pages.
    if (!f.open(QIODevice::ReadOnly))
        return pages;
    QDataStream in(&f);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> count;
    // A file of another kind gives an empty list. A negative count simply gives no pages.
    if (magic != kMagic)
        return pages;
    // A truncated file ends the loops early: the pages before the break are kept, and the page
    // being read at the break is still appended with the items read so far.
    for (qint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
        BarePage p;
        qint32 items = 0;
        in >> p.size >> items;
        for (qint32 k = 0; k < items && in.status() == QDataStream::Ok; ++k) {
            BareItem i;
            // Values are read into qint32 locals to match the casts in SaveBarePages, then widened
            // into the item's int fields.
            qint32 kind = 0, align = 0, columns = 0, rows = 0;
            in >> kind >> i.rect >> i.text >> i.family >> i.pointSize >> i.bold >> i.color >>
                align >> i.wordWrap >> i.background >> i.lineColor >> i.lineWidth >> i.image >>
                columns >> rows >> i.modules;
            i.kind = kind;
            i.align = align;
            i.columns = columns;
            i.rows = rows;
            p.items << i;
        }
        pages << p;
    }
    return pages;
}

void WriteBarePdf(const QList<BarePage>& pages, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    // Only the first page's size sets the layout, and later pages reuse it. An empty list falls
    // back to 210 × 297 mm, A4 portrait.
    const QSizeF size = pages.isEmpty() ? QSizeF(210, 297) : pages.first().size;
    writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter(&writer);
    // Device pixels per millimetre at 1200 dpi: 1200 / 25.4 ≈ 47.24, so a box 10 mm wide spans
    // about 472 pixels.
    const double f = 1200 / 25.4;
    auto px = [f](const QRectF& r) {
        return QRectF(r.left() * f, r.top() * f, r.width() * f, r.height() * f);
    };
    bool first = true;
    for (const BarePage& page : pages) {
        // The writer opens with a page already started, so a new page is needed only before the
        // second and every later page.
        if (!first)
            writer.newPage();
        first = false;
        for (const BareItem& p : page.items) {
            switch (p.kind) {
            case BareItem::Text: {
                // A default-constructed QColor is invalid, which here means no background fill.
                if (p.background.isValid())
                    painter.fillRect(px(p.rect), p.background);
                QFont font(p.family);
                font.setPointSizeF(p.pointSize);
                font.setBold(p.bold);
                painter.setFont(font);
                painter.setPen(p.color);
                // align holds Qt::AlignmentFlag bits as an int, and TextWordWrap is ORed in when
                // word wrap is set.
                painter.drawText(px(p.rect), p.align | (p.wordWrap ? Qt::TextWordWrap : 0), p.text);
                break;
            }
            case BareItem::Line:
                // The line width is in mm and becomes pixels, with a floor of one pixel: 0.2 mm
                // gives about 9.4 px, and a width of 0 still draws 1 px.
                painter.setPen(QPen(p.lineColor, qMax(1.0, p.lineWidth * f)));
                // For a line, the rect's top-left and bottom-right are its two end points, so the
                // line can slope either way.
                painter.drawLine(QPointF(p.rect.left() * f, p.rect.top() * f),
                                 QPointF(p.rect.right() * f, p.rect.bottom() * f));
                break;
            case BareItem::Rect:
                painter.setPen(QPen(p.lineColor, qMax(1.0, p.lineWidth * f)));
                painter.drawRect(px(p.rect));
                break;
            case BareItem::Image:
                painter.drawImage(px(p.rect), p.image);
                break;
            case BareItem::Symbol: {
                // A symbol with no columns or no rows has nothing to draw and is skipped.
                if (p.columns <= 0 || p.rows <= 0)
                    break;
                // One pixel per module, with colour index 0 white and 1 black. fill(0) makes every
                // module light, then each set bit turns dark. The bits are row-major: with 21
                // columns, row 2 column 3 is bit 2·21+3 = 45.
                QImage symbol(p.columns, p.rows, QImage::Format_Mono);
                symbol.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
                symbol.fill(0);
                for (int r = 0; r < p.rows; ++r)
                    for (int c = 0; c < p.columns; ++c)
                        if (p.modules.testBit(r * p.columns + c))
                            symbol.setPixel(c, r, 1);
                painter.save();
                // Without smoothing, each module scales up to a sharp-edged block rather than a
                // blurred one.
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                // Qt's PDF writer stores a drawn image as 8-bit RGB; without this hint it
                // encodes it as JPEG (slower, bigger, and lossy for a symbol).
                painter.setRenderHint(QPainter::LosslessImageRendering, true);
                painter.setPen(Qt::black);
                painter.drawImage(px(p.rect), symbol);
                // Restoring removes this item's hints so they do not carry over to the items drawn
                // after it.
                painter.restore();
                break;
            }
            }
        }
    }
    // Ending the painter finishes writing the PDF file.
    painter.end();
}

} // namespace bench
