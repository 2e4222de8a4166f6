#pragma once
// Fonts and text measurement in millimetres, shared by the paginator (which decides band
// heights and shrunken font sizes) and the renderer (which paints with the same fonts),
// so that what was measured is what gets painted.
#include "reports/engine/Layout.h"

#include <QFont>
#include <QSizeF>
#include <QTextOption>

namespace galloran
{

QFont MakeFont(const FontSpec& spec);
QTextOption MakeTextOption(Qt::Alignment align, bool wordWrap);

// Height in mm that `text` needs in a box `widthMm` wide (wrapped when wordWrap).
double TextHeightMm(const QString& text, const FontSpec& font, double widthMm, bool wordWrap);
// Width in mm of the widest line of `text`, unwrapped.
double TextWidthMm(const QString& text, const FontSpec& font);

// The largest font size, not above font.size and not below 4 pt, at which `text` fits
// `boxMm` (wrapping when wordWrap). Results are remembered until ClearTextFitCache().
double FittingFontSize(const QString& text, const FontSpec& font, const QSizeF& boxMm,
                       bool wordWrap);
void ClearTextFitCache();

} // namespace galloran

class QPainter;

namespace galloran
{

// Draws text into a box (device pixels of the painter's device) with the same line
// breaking as TextHeightMm, aligned horizontally and vertically, clipped to the box
// (with room above and below for Thai vowels and tone marks). The painter's pen is the
// text's colour afterwards; set a pen before stroking.
void DrawTextBox(QPainter& painter, const QRectF& box, const QString& text, const FontSpec& font,
                 Qt::Alignment align, bool wordWrap);

} // namespace galloran
