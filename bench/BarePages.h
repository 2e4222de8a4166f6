#pragma once
// The pages of a print as a plain program would hold them (texts with their fonts, lines,
// boxes, images and the dark modules of each symbol, in mm), a file form of them, and the
// bare QPdfWriter loop that draws them: the baseline of the sticker figures. Links Qt Gui
// only, so the bare process of the meal-run baseline loads nothing of the kitchen.
#include <QBitArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace bench
{

struct BareItem {
    enum Kind { Text, Line, Rect, Image, Symbol };
    int kind = Text;
    QRectF rect; // mm (Line: from topLeft to bottomRight)
    QString text;
    QString family;
    double pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
    int align = 0;
    bool wordWrap = false;
    QColor background;
    QColor lineColor = Qt::black;
    double lineWidth = 0.2; // mm
    QImage image;
    int columns = 0, rows = 0; // Symbol: its modules, row by row, set = dark
    QBitArray modules;
};

struct BarePage {
    QSizeF size; // mm
    QList<BareItem> items;
};

bool SaveBarePages(const QString& path, const QList<BarePage>& pages);
QList<BarePage> LoadBarePages(const QString& path);

// The loop: each text in its box with a plain font, lines, boxes, images, and each symbol
// as one 1-bit image across its box, drawn unsmoothed and lossless: the least a plain
// program spends on it (Qt's PDF writer stores it as a small deflated RGB image).
void WriteBarePdf(const QList<BarePage>& pages, const QString& path);

} // namespace bench
