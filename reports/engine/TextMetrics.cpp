#include "reports/engine/TextMetrics.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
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

struct FontKey {
    QString family;
    double size;
    bool bold, italic, underline;
    bool operator==(const FontKey&) const = default;
};
size_t qHash(const FontKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic, k.underline);
}

struct FitKey {
    QString text;
    QString family;
    double size, width, height;
    bool bold, italic, underline, wordWrap;
    bool operator==(const FitKey&) const = default;
};
size_t qHash(const FitKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.family, k.size, k.width, k.height, k.bold, k.wordWrap);
}

QHash<FitKey, double>& fitCache()
{
    thread_local QHash<FitKey, double> fitted;
    return fitted;
}

} // namespace

QFont MakeFont(const FontSpec& spec)
{
    // A report asks for the same few fonts thousands of times (every text of every
    // label); building a QFont from its family name each time showed in the profile.
    thread_local QHash<FontKey, QFont> fonts;
    const FontKey key{spec.family, spec.size, spec.bold, spec.italic, spec.underline};
    if (const auto it = fonts.constFind(key); it != fonts.cend())
        return *it;
    QFont font(spec.family);
    font.setPointSizeF(spec.size);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Thai text needs its shaping; hinting would make measurements depend on the device.
    font.setHintingPreference(QFont::PreferNoHinting);
    if (fonts.size() > 512)
        fonts.clear();
    fonts.insert(key, font);
    return font;
}

QTextOption MakeTextOption(Qt::Alignment align, bool wordWrap)
{
    QTextOption option(align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

namespace
{

// A font for a device's resolution and its metrics. Building them resolves the font for
// the device every time; a report measures and draws a few fonts thousands of times.
// A font on a device depends only on the device's vertical dots per inch.
struct DeviceFont {
    DeviceFont(const QFont& f, const QPaintDevice* device)
        : font(f, device), metrics(font, device), lineHeight(metrics.height())
    {
    }
    QFont font;
    QFontMetricsF metrics;
    double lineHeight; // metrics.height(), which resolves the font again on every call
};

struct DeviceFontKey {
    FontKey font;
    int dpi;
    bool operator==(const DeviceFontKey&) const = default;
};
size_t qHash(const DeviceFontKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.font, k.dpi);
}

std::shared_ptr<const DeviceFont> deviceFont(const FontSpec& spec, const QPaintDevice* device)
{
    thread_local QHash<DeviceFontKey, std::shared_ptr<const DeviceFont>> fonts;
    const DeviceFontKey key{{spec.family, spec.size, spec.bold, spec.italic, spec.underline},
                            device->logicalDpiY()};
    if (const auto it = fonts.constFind(key); it != fonts.cend())
        return *it;
    if (fonts.size() > 512)
        fonts.clear();
    return *fonts.insert(key, std::make_shared<const DeviceFont>(MakeFont(spec), device));
}

// The text's paragraphs (CR LF or LF ends one).
QStringList paragraphsOf(const QString& text)
{
    if (!text.contains(u'\n'))
        return {text};
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
}

} // namespace

double TextHeightMm(const QString& text, const FontSpec& spec, double widthMm, bool wordWrap)
{
    const std::shared_ptr<const DeviceFont> ref = deviceFont(spec, referenceDevice());
    const double lineHeight = ref->lineHeight;
    double height = 0;
    for (const QString& paragraph : paragraphsOf(text)) {
        if (!wordWrap || paragraph.isEmpty()) {
            height += lineHeight;
            continue;
        }
        QTextLayout layout(paragraph, ref->font, referenceDevice());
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
    const std::shared_ptr<const DeviceFont> ref = deviceFont(spec, referenceDevice());
    const QFontMetricsF& metrics = ref->metrics;
    double width = 0;
    for (const QString& line : paragraphsOf(text))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width / kPxPerMm;
}

void ClearTextFitCache()
{
    fitCache().clear();
}

double FittingFontSize(const QString& text, const FontSpec& spec, const QSizeF& boxMm,
                       bool wordWrap)
{
    // The same text in the same box fits at the same size: a sheet of labels repeats the
    // ward, the meal, the diet and the bed texts on every label, and each fit measures
    // the text once per half point it has to shrink.
    QHash<FitKey, double>& fitted = fitCache();
    const FitKey key{text,      spec.family, spec.size,      boxMm.width(), boxMm.height(),
                     spec.bold, spec.italic, spec.underline, wordWrap};
    if (const auto it = fitted.constFind(key); it != fitted.cend())
        return *it;
    FontSpec f = spec;
    const auto fits = [&](double size) {
        f.size = size;
        if (TextHeightMm(text, f, boxMm.width(), wordWrap) > boxMm.height() + 0.01)
            return false;
        return wordWrap || TextWidthMm(text, f) <= boxMm.width() + 0.01;
    };
    // The largest of spec.size, spec.size - 0.5, spec.size - 1, ... (above 4) that fits,
    // else 4. A smaller size never needs more room, so the steps are halved rather than
    // walked: a layout's huge font size (a typo) costs a dozen measurements, not
    // thousands per text.
    double result = spec.size;
    if (spec.size > 4 && !fits(spec.size)) {
        const int last = int(std::ceil((spec.size - 4) / 0.5)); // step that reaches 4
        const auto sizeAt = [&](int step) { return qMax(4.0, spec.size - 0.5 * step); };
        int lo = 1, hi = last; // the answer lies in [lo, hi]; the last step always counts
        if (!wordWrap) {
            // A line's height does not depend on its text: the steps too tall for the box
            // are found without shaping the text. Then the text is measured once, and
            // its width, which follows the size, names the step to check (and the one
            // before it): two or three measurements instead of one per halving.
            const auto tallEnough = [&](int step) {
                f.size = sizeAt(step);
                return TextHeightMm(text, f, boxMm.width(), false) <= boxMm.height() + 0.01;
            };
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (tallEnough(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            hi = last;
            if (lo < hi) {
                f.size = sizeAt(lo);
                const double width = TextWidthMm(text, f);
                if (width <= boxMm.width() + 0.01) {
                    hi = lo;
                } else {
                    const double measuredAt = sizeAt(lo);
                    ++lo; // the measured step does not fit
                    int guess = lo;
                    while (guess < hi && width * sizeAt(guess) / measuredAt > boxMm.width() + 0.01)
                        ++guess;
                    if (!fits(sizeAt(guess)))
                        lo = qMin(guess + 1, hi);
                    else if (guess == lo || !fits(sizeAt(guess - 1)))
                        lo = hi = guess;
                    else
                        hi = guess - 1;
                }
            }
        }
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (fits(sizeAt(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        result = sizeAt(lo);
    }
    fitted.insert(key, result);
    return result;
}

} // namespace galloran

namespace galloran
{

namespace
{

// What a kept text layout depends on: the device's kind and resolution, the font, the
// box's width (to a thousandth of a device pixel), the alignment, wrapping and the text.
struct LaidKey {
    int devType, dpiX, dpiY;
    QString family;
    double size;
    int style;
    qint64 width;
    int align;
    bool wordWrap;
    QString text;
    bool operator==(const LaidKey&) const = default;
};
size_t qHash(const LaidKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.family, k.size, k.width, k.dpiY, k.align, k.style, k.wordWrap,
                      k.devType);
}

} // namespace

void DrawTextBox(QPainter& painter, const QRectF& box, const QString& text, const FontSpec& spec,
                 Qt::Alignment align, bool wordWrap)
{
    if (text.isEmpty())
        return;
    QPaintDevice* device = painter.device();
    const std::shared_ptr<const DeviceFont> deviceFontOf = deviceFont(spec, device);

    // A sheet of labels draws the same texts (ward, meal, diet, date, captions) in the same
    // boxes on every label: their laid-out lines (Thai shaping is most of a text's cost)
    // are kept per device resolution, font, width, alignment and text, and drawn again.
    struct Laid {
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        double height = 0;
    };
    // A thousand: a whole-meal run's bed texts ("เตียง 12") come back with every ward,
    // after a few hundred names and numbers of the ward before (about 1.5 MB more at the
    // peak of a 40-ward run).
    thread_local QCache<LaidKey, Laid> kept(1000);
    const LaidKey key{device->devType(),
                      device->logicalDpiX(),
                      device->logicalDpiY(),
                      spec.family,
                      spec.size,
                      int(spec.bold) | int(spec.italic) << 1 | int(spec.underline) << 2,
                      qRound64(box.width() * 1000),
                      int(align),
                      wordWrap,
                      text};
    Laid* laid = kept.object(key);
    if (!laid) {
        laid = new Laid;
        const QFont& font = deviceFontOf->font;
        const QTextOption option = MakeTextOption(align, wordWrap);
        // Lay out every paragraph, then place the block vertically.
        double y = 0;
        for (const QString& paragraph : paragraphsOf(text)) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
            layout->setTextOption(option);
            // Keep the shaped glyphs too: without it endLayout() frees them and every
            // draw of the kept layout shapes its text again.
            layout->setCacheEnabled(true);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                line.setLineWidth(box.width());
                line.setPosition(QPointF(0, y));
                y += deviceFontOf->lineHeight;
            }
            if (paragraph.isEmpty() && layout->lineCount() == 0)
                y += deviceFontOf->lineHeight;
            layout->endLayout();
            laid->layouts.push_back(std::move(layout));
        }
        laid->height = y;
        kept.insert(key, laid); // the newest entry: never the one evicted

    }
    const std::vector<std::unique_ptr<QTextLayout>>& layouts = laid->layouts;
    const double y = laid->height;
    double top = box.top();
    if (align & Qt::AlignVCenter)
        top += (box.height() - y) / 2;
    else if (align & Qt::AlignBottom)
        top += box.height() - y;

    const double room = deviceFontOf->lineHeight / 3;
    const QRectF clip = box.adjusted(0, -room, 0, room);
    // Text that lies inside its box needs no clip. A clip costs a saved painter state and
    // a clip path for every text on a PDF page (a sheet of labels has hundreds).
    bool inside = true;
    for (const auto& layout : layouts)
        for (int i = 0; inside && i < layout->lineCount(); ++i)
            inside = clip.contains(layout->lineAt(i).naturalTextRect().translated(box.left(), top));
    if (!inside) {
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
    }
    // The text's pen stays set afterwards: whatever strokes next sets its own pen, and a
    // pen put back only to be replaced again made the PDF writer write the pen's colour,
    // width, caps, joins and dashes around every text.
    painter.setPen(QPen(spec.color));
    for (const auto& layout : layouts)
        layout->draw(&painter, QPointF(box.left(), top));
    if (!inside)
        painter.restore();
}

} // namespace galloran
