#pragma once
// The paginator's output: pages of positioned primitives in millimetres, independent of
// any paint device. The renderer paints them; tests read them.
#include "reports/engine/Barcode.h"
#include "reports/engine/Layout.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace galloran
{

struct Primitive {
    enum class Kind { Text, Line, Rect, Image, Barcode };
    Kind kind = Kind::Text;
    QString itemName; // the layout item that produced it
    QRectF rect;      // mm from the page's top-left corner (Line: from topLeft to bottomRight)

    // Text
    QString text;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    BorderSpec border;
    QColor background;
    double padding = 0;

    // Line, Rect
    double lineWidth = 0.2;
    QColor lineColor = Qt::black;

    // Image
    QImage image;
    bool keepAspect = true;

    // Barcode: the symbol's modules; `text` is its value, printed under it when
    // `humanReadable` is set (in `font`).
    BarcodeMatrix barcode;
    int quietZone = 0;
    double moduleSize = 0; // mm; 0: fit the box
    bool humanReadable = false;
};

struct Page {
    QSizeF size; // mm
    QList<Primitive> items;

    // Texts of the page's text primitives, top to bottom and left to right, one per line.
    QString text() const;
    QList<const Primitive*> itemsNamed(const QString& itemName) const;
};

struct PageModel {
    QString layoutName;
    bool landscape = false;
    QList<Page> pages;
};

} // namespace galloran
