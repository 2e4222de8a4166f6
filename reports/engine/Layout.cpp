/*
 * Turns a stored JSON layout into a ReportLayout and checks it on the way, throwing ReportError at
 * the first problem it finds. ReportLayout::fromJson creates a LayoutReader for the report name,
 * and its read method works in a fixed order: size limits, page, default font, labels, script,
 * bands, and finally checkBands for rules that span several bands. readBand calls readItem for
 * each item and readSubReport for sub-report bands. Fonts cascade from the layout default to the
 * band font to the item font, and each readFont starts from the enclosing one. Every message goes
 * through fail, which prefixes the layout name to a "where" path such as "band 2 (detail), item
 * 3".
 */
#include "reports/engine/Layout.h"

#include "reports/engine/Barcode.h"
#include "reports/engine/ReportError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace galloran
{

namespace
{

// Reads one JSON layout; every complaint names the layout and the place in it.
class LayoutReader
{
public:
    // The name appears only in error messages and in ReportLayout::name.
    explicit LayoutReader(QString name) : m_name(std::move(name)) {}

    // Limits are checked as early as possible. The byte count is tested before parsing, and the
    // item count before any band is built, so an oversized layout stops before the expensive work
    // starts.
    ReportLayout read(const QByteArray& json)
    {
        if (json.size() > LayoutLimits::maxBytes)
            tooLarge(QStringLiteral("%1 bytes, at most %2")
                         .arg(json.size())
                         .arg(LayoutLimits::maxBytes));
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            fail(QStringLiteral("not a valid layout (JSON error at byte %1: %2)")
                     .arg(parseError.offset)
                     .arg(parseError.errorString()));
        if (!doc.isObject())
            fail(QStringLiteral("not a valid layout (the top level must be an object)"));
        const QJsonObject root = doc.object();

        ReportLayout layout;
        layout.name = m_name;
        // An absent "page" reaches readPage as undefined, and the page defaults are kept.
        readPage(root.value(u"page"), layout);
        if (root.contains(u"font"))
            layout.defaultFont =
                readFont(root.value(u"font"), layout.defaultFont, QStringLiteral("font"));
        if (root.contains(u"labels"))
            layout.labels = readLabels(root.value(u"labels"));
        // toString(default) keeps "DBPipeline" when "pipeline" is absent or is not a string.
        layout.mainPipeline = root.value(u"pipeline").toString(layout.mainPipeline);
        // For a non-string value this gives an empty script. An array is then replaced by its
        // joined lines below, and any entry that is not a string becomes an empty line.
        layout.script = root.value(u"script").toString();
        if (root.value(u"script").isArray()) {
            // A script may be given as an array of lines, which keeps JSON readable.
            QStringList lines;
            for (const auto& v : root.value(u"script").toArray())
                lines << v.toString();
            layout.script = lines.join(u'\n');
        }
        // The limit is applied after joining, so the newline separators count too: the lines "ab"
        // and "c" give 4 characters.
        if (layout.script.size() > LayoutLimits::maxScript)
            tooLarge(QStringLiteral("a script of %1 characters, at most %2")
                         .arg(layout.script.size())
                         .arg(LayoutLimits::maxScript));
        // A missing key, or a value that is not a whole number, keeps the default of 10000 ms.
        // Zero and negative values are rejected just below.
        layout.scriptTimeLimitMs = root.value(u"scriptTimeLimitMs").toInt(layout.scriptTimeLimitMs);
        if (layout.scriptTimeLimitMs <= 0)
            fail(QStringLiteral("scriptTimeLimitMs must be positive"));

        const QJsonArray bands = root.value(u"bands").toArray();
        qsizetype items = 0;
        // Counts the items of each top-level band plus the items of its nested "bands" (the
        // sub-report bands) before reading anything. For example, a detail band with 3 items and a
        // sub-report whose detail has 4 items count 7.
        for (const auto& b : bands) {
            items += b.toObject().value(u"items").toArray().size();
            for (const auto& sub : b.toObject().value(u"bands").toArray())
                items += sub.toObject().value(u"items").toArray().size();
        }
        if (items > LayoutLimits::maxItems)
            tooLarge(QStringLiteral("%1 items, at most %2").arg(items).arg(LayoutLimits::maxItems));
        // Band numbers start at 1, so messages say "band 1" for the first band.
        int index = 0;
        for (const auto& b : bands)
            layout.bands.append(readBand(b, ++index, layout.defaultFont));
        // Runs after all bands are read, because its rules compare bands with each other and with
        // the page.
        checkBands(layout);
        return layout;
    }

private:
    // Being [[noreturn]] lets callers write checks without an else branch. The message reads, for
    // example, 'Layout "X": page: the page size must be positive'.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Layout \"%1\": %2").arg(m_name, what));
    }

    // Every limit failure goes through here, so each one carries the same "layout too large"
    // phrase.
    [[noreturn]] void tooLarge(const QString& what) const
    {
        fail(QStringLiteral("layout too large (%1)").arg(what));
    }

    // A text of the layout (fixed text, expression, condition, format), checked for length.
    QString text(const QJsonObject& o, QStringView key, const QString& where) const
    {
        // A missing or non-string value yields an empty text. The limit applies to every key read
        // through this helper: text, format, expression, visibleIf and sql.
        const QString value = o.value(key).toString();
        if (value.size() > LayoutLimits::maxText)
            tooLarge(QStringLiteral("%1: \"%2\" has %3 characters, at most %4")
                         .arg(where, key.toString())
                         .arg(value.size())
                         .arg(LayoutLimits::maxText));
        return value;
    }

    // A missing or null key gives def. A string such as "12" is rejected rather than converted.
    // Negatives are allowed only when the caller asks for them, which readItem does for left and
    // top.
    double number(const QJsonObject& o, QStringView key, double def, const QString& where,
                  bool allowNegative = false) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isDouble())
            fail(QStringLiteral("%1: \"%2\" must be a number").arg(where, key.toString()));
        const double d = v.toDouble();
        if (!allowNegative && d < 0)
            fail(QStringLiteral("%1: \"%2\" must not be negative").arg(where, key.toString()));
        return d;
    }

    // A missing or null value keeps def. Otherwise the text must parse with QColor::fromString (a
    // colour name or #hex), or the read fails and names the text.
    QColor color(const QJsonValue& v, const QColor& def, const QString& where) const
    {
        if (v.isUndefined() || v.isNull())
            return def;
        const QColor c = QColor::fromString(v.toString());
        if (!c.isValid())
            fail(QStringLiteral("%1: \"%2\" is not a colour").arg(where, v.toString()));
        return c;
    }

    // A "page" that is not an object reads as an empty object, so the default A4 size and margins
    // stay and portrait applies.
    void readPage(const QJsonValue& value, ReportLayout& layout) const
    {
        if (value.isUndefined())
            return; // A4 portrait, default margins
        const QJsonObject page = value.toObject();
        QSizeF size = layout.pageSize;
        const QJsonValue sv = page.value(u"size");
        if (sv.isString()) {
            const auto named = NamedPageSize(sv.toString());
            if (!named)
                fail(QStringLiteral("page: unknown page size \"%1\"").arg(sv.toString()));
            size = *named;
        } else if (sv.isObject()) {
            const QJsonObject so = sv.toObject();
            size = QSizeF(number(so, u"width", 0, QStringLiteral("page size")),
                          number(so, u"height", 0, QStringLiteral("page size")));
        } else if (!sv.isUndefined()) {
            fail(QStringLiteral("page: \"size\" must be a name or {\"width\", \"height\"}"));
        }
        if (size.width() <= 0 || size.height() <= 0)
            fail(QStringLiteral("page: the page size must be positive"));
        const QString orientation = page.value(u"orientation").toString(QStringLiteral("portrait"));
        // Landscape swaps the sides only when the page is narrower than tall: A4 210×297 becomes
        // 297×210, while an explicit {297, 210} is kept as it is. "portrait" never swaps the
        // sides.
        if (orientation == u"landscape") {
            layout.landscape = true;
            if (size.width() < size.height())
                size.transpose();
        } else if (orientation != u"portrait") {
            fail(QStringLiteral("page: orientation must be \"portrait\" or \"landscape\""));
        }
        layout.pageSize = size;

        const QJsonValue mv = page.value(u"margins");
        // A single number sets all four margins. An object overrides only the sides it names and
        // keeps the defaults for the rest. Any other type leaves the margins unchanged.
        if (mv.isDouble()) {
            const double m = mv.toDouble();
            layout.margins = QMarginsF(m, m, m, m);
        } else if (mv.isObject()) {
            const QJsonObject mo = mv.toObject();
            const QString w = QStringLiteral("page margins");
            layout.margins = QMarginsF(number(mo, u"left", layout.margins.left(), w),
                                       number(mo, u"top", layout.margins.top(), w),
                                       number(mo, u"right", layout.margins.right(), w),
                                       number(mo, u"bottom", layout.margins.bottom(), w));
        }
        // The margins must leave a positive area. On A4 (210 mm wide), left and right margins of
        // 105 mm each sum to 210 and fail.
        if (layout.margins.left() + layout.margins.right() >= size.width() ||
            layout.margins.top() + layout.margins.bottom() >= size.height())
            fail(QStringLiteral("page: the margins leave no room on the page"));
    }

    // A non-object value reads as an empty object. Columns and rows then default to 1 but width
    // and height stay 0, so the positivity check rejects it.
    LabelGrid readLabels(const QJsonValue& value) const
    {
        const QJsonObject o = value.toObject();
        const QString w = QStringLiteral("labels");
        LabelGrid g;
        g.columns = o.value(u"columns").toInt(1);
        g.rows = o.value(u"rows").toInt(1);
        g.width = number(o, u"width", 0, w);
        g.height = number(o, u"height", 0, w);
        g.columnGap = number(o, u"columnGap", 0, w);
        g.rowGap = number(o, u"rowGap", 0, w);
        g.startAt = o.value(u"startAt").toInt(1);
        const QString order = o.value(u"order").toString(QStringLiteral("across"));
        if (order != u"across" && order != u"down")
            fail(QStringLiteral("labels: order must be \"across\" or \"down\""));
        g.acrossFirst = order == u"across";
        if (g.columns < 1 || g.rows < 1 || g.width <= 0 || g.height <= 0)
            fail(QStringLiteral("labels: columns, rows, width and height must be positive"));
        // The product is computed in qint64, so very large columns and rows cannot overflow int
        // before the comparison with maxLabels.
        if (qint64(g.columns) * g.rows > LayoutLimits::maxLabels)
            tooLarge(QStringLiteral("labels: %1 labels on a sheet, at most %2")
                         .arg(qint64(g.columns) * g.rows)
                         .arg(LayoutLimits::maxLabels));
        return g;
    }

    // Takes the enclosing font by value and overrides only the keys that are present. For example,
    // a bold band font combined with an item font {"size": 8} gives bold 8 pt. number already
    // rejects negative sizes, and zero is rejected here.
    FontSpec readFont(const QJsonValue& value, FontSpec font, const QString& where) const
    {
        const QJsonObject o = value.toObject();
        font.family = o.value(u"family").toString(font.family);
        font.size = number(o, u"size", font.size, where);
        if (font.size <= 0)
            fail(QStringLiteral("%1: the font size must be positive").arg(where));
        font.bold = o.value(u"bold").toBool(font.bold);
        font.italic = o.value(u"italic").toBool(font.italic);
        font.underline = o.value(u"underline").toBool(font.underline);
        font.color = color(o.value(u"color"), font.color, where);
        return font;
    }

    // Accepts true or false, a string of sides, or an object with sides, width and colour. Any
    // other value, including an absent key, yields a border with no sides.
    BorderSpec readBorder(const QJsonValue& value, const QString& where) const
    {
        BorderSpec b;
        // "all" counts only as the whole string. Otherwise each letter adds one side, repeats are
        // harmless, "lt" gives left and top, and any other letter fails.
        auto sides = [&](const QString& s) {
            if (s == u"all") {
                b.left = b.top = b.right = b.bottom = true;
                return;
            }
            for (QChar c : s) {
                switch (c.unicode()) {
                case 'l':
                    b.left = true;
                    break;
                case 't':
                    b.top = true;
                    break;
                case 'r':
                    b.right = true;
                    break;
                case 'b':
                    b.bottom = true;
                    break;
                default:
                    fail(QStringLiteral("%1: border sides are \"all\" or letters of \"ltrb\"")
                             .arg(where));
                }
            }
        };
        if (value.isBool()) {
            if (value.toBool())
                sides(QStringLiteral("all"));
        } else if (value.isString()) {
            sides(value.toString());
        } else if (value.isObject()) {
            const QJsonObject o = value.toObject();
            // An object without "sides" borders all four sides.
            sides(o.value(u"sides").toString(QStringLiteral("all")));
            b.width = number(o, u"width", b.width, where);
            b.color = color(o.value(u"color"), b.color, where);
        }
        return b;
    }

    // Matching is case-sensitive. The defaults, left and top, equal the default in LayoutItem.
    Qt::Alignment readAlign(const QJsonObject& o, const QString& where) const
    {
        Qt::Alignment a;
        const QString h = o.value(u"align").toString(QStringLiteral("left"));
        if (h == u"left")
            a |= Qt::AlignLeft;
        else if (h == u"center")
            a |= Qt::AlignHCenter;
        else if (h == u"right")
            a |= Qt::AlignRight;
        else if (h == u"justify")
            a |= Qt::AlignJustify;
        else
            fail(QStringLiteral("%1: align must be left, center, right or justify").arg(where));
        const QString v = o.value(u"valign").toString(QStringLiteral("top"));
        if (v == u"top")
            a |= Qt::AlignTop;
        else if (v == u"middle")
            a |= Qt::AlignVCenter;
        else if (v == u"bottom")
            a |= Qt::AlignBottom;
        else
            fail(QStringLiteral("%1: valign must be top, middle or bottom").arg(where));
        return a;
    }

    // Reads every known key whatever the item type, then checks only the keys that the type needs.
    // An unnamed item gets "item<index>", with the index counted within its band, so items in two
    // different bands may both be called item1.
    LayoutItem readItem(const QJsonValue& value, const QString& bandWhere, int index,
                        const FontSpec& bandFont) const
    {
        const QJsonObject o = value.toObject();
        LayoutItem item;
        item.name = o.value(u"name").toString();
        const QString where = item.name.isEmpty()
                                  ? QStringLiteral("%1, item %2").arg(bandWhere).arg(index)
                                  : QStringLiteral("%1, item \"%2\"").arg(bandWhere, item.name);
        if (item.name.isEmpty())
            item.name = QStringLiteral("item%1").arg(index);

        static const QHash<QString, ItemKind> kinds = {
            {QStringLiteral("text"), ItemKind::Text},
            {QStringLiteral("field"), ItemKind::Field},
            {QStringLiteral("expression"), ItemKind::Expression},
            {QStringLiteral("system"), ItemKind::System},
            {QStringLiteral("aggregate"), ItemKind::Aggregate},
            {QStringLiteral("line"), ItemKind::Line},
            {QStringLiteral("rect"), ItemKind::Rect},
            {QStringLiteral("image"), ItemKind::Image},
            {QStringLiteral("barcode"), ItemKind::Barcode}};
        const QString type = o.value(u"type").toString();
        if (!kinds.contains(type))
            fail(QStringLiteral("%1: unknown item type \"%2\"").arg(where, type));
        item.kind = kinds.value(type);

        // left and top may be negative, so an item can start outside its band. Width and height
        // may not be negative.
        item.rect = QRectF(number(o, u"left", 0, where, true), number(o, u"top", 0, where, true),
                           number(o, u"width", 0, where), number(o, u"height", 0, where));
        // Without its own font an item uses the band's font as it is. With one, only the keys it
        // gives override the band's font.
        item.font = o.contains(u"font") ? readFont(o.value(u"font"), bandFont, where) : bandFont;
        item.align = readAlign(o, where);
        item.wordWrap = o.value(u"wordWrap").toBool(false);
        item.shrinkToFit = o.value(u"shrinkToFit").toBool(false);
        item.border = readBorder(o.value(u"border"), where);
        // An invalid QColor as the default means no background is painted.
        item.background = color(o.value(u"background"), QColor(), where);
        item.padding = number(o, u"padding", 0, where);
        item.text = text(o, u"text", where);
        item.pipeline = o.value(u"pipeline").toString();
        item.field = o.value(u"field").toString();
        item.format = text(o, u"format", where);
        item.expression = text(o, u"expression", where);
        item.system = o.value(u"value").toString();
        item.function = o.value(u"function").toString();
        item.scope = o.value(u"scope").toString();
        item.lineWidth = number(o, u"lineWidth", item.lineWidth, where);
        // "color" on an item is the line colour. The text colour comes from font.color.
        item.lineColor = color(o.value(u"color"), item.lineColor, where);
        item.keepAspect = o.value(u"keepAspect").toBool(true);
        item.visibleIf = text(o, u"visibleIf", where);
        item.symbology = o.value(u"symbology").toString().toLower();
        // -1 marks "not given". number rejects negative values, and int() drops any fraction, so
        // 2.7 becomes 2.
        item.quietZone = o.contains(u"quietZone") ? int(number(o, u"quietZone", 0, where)) : -1;
        item.humanReadable = o.value(u"humanReadable").toBool(false);
        // Upper-cased so that "m" passes the L/M/Q/H check as "M".
        item.errorCorrection = o.value(u"errorCorrection").toString().toUpper();
        item.moduleSize = number(o, u"moduleSize", 0, where);

        // Text, Line and Rect items need no extra keys and fall to the default case.
        switch (item.kind) {
        case ItemKind::Field:
            if (item.field.isEmpty())
                fail(QStringLiteral("%1: a field item needs \"field\"").arg(where));
            break;
        case ItemKind::Expression:
            if (item.expression.trimmed().isEmpty())
                fail(QStringLiteral("%1: an expression item needs \"expression\"").arg(where));
            break;
        case ItemKind::System: {
            static const QSet<QString> known = {QStringLiteral("PageNo"),
                                                QStringLiteral("PageCount"),
                                                QStringLiteral("PageNoOfCount"),
                                                QStringLiteral("Date"), QStringLiteral("DateTime")};
            if (!known.contains(item.system))
                fail(QStringLiteral("%1: unknown system value \"%2\"").arg(where, item.system));
            break;
        }
        case ItemKind::Aggregate: {
            static const QSet<QString> known = {QStringLiteral("count"), QStringLiteral("sum"),
                                                QStringLiteral("avg"),   QStringLiteral("min"),
                                                QStringLiteral("max"),   QStringLiteral("countBy")};
            if (!known.contains(item.function))
                fail(QStringLiteral("%1: unknown aggregate function \"%2\"")
                         .arg(where, item.function));
            // Only count works without a column. countBy, sum, avg, min and max all need "field".
            if (item.function != u"count" && item.field.isEmpty())
                fail(QStringLiteral("%1: aggregate \"%2\" needs \"field\"")
                         .arg(where, item.function));
            // An empty scope is allowed, and the band then decides the scope.
            if (!item.scope.isEmpty() && item.scope != u"group" && item.scope != u"page" &&
                item.scope != u"report")
                fail(QStringLiteral("%1: scope must be group, page or report").arg(where));
            break;
        }
        case ItemKind::Image: {
            const QString data = o.value(u"data").toString();
            item.imageFile = o.value(u"file").toString();
            // Embedded data takes priority: when present it is decoded and must form a readable
            // image, and "file" is still stored. Without data, either a file or a blob column must
            // be named.
            if (!data.isEmpty()) {
                item.image = QImage::fromData(QByteArray::fromBase64(data.toLatin1()));
                if (item.image.isNull())
                    fail(QStringLiteral("%1: the embedded image cannot be read").arg(where));
            } else if (item.imageFile.isEmpty() && item.field.isEmpty()) {
                fail(QStringLiteral("%1: an image needs \"data\", \"file\" or \"field\"")
                         .arg(where));
            }
            break;
        }
        case ItemKind::Barcode:
            if (!BarcodeSymbologies().contains(item.symbology))
                fail(QStringLiteral("%1: symbology must be one of %2")
                         .arg(where, BarcodeSymbologies().join(QStringLiteral(", "))));
            // A barcode takes its value from a field, an expression or a fixed text, and at least
            // one of them must be given.
            if (item.field.isEmpty() && item.expression.trimmed().isEmpty() && item.text.isEmpty())
                fail(QStringLiteral("%1: a barcode needs \"field\", \"expression\" or \"text\"")
                         .arg(where));
            if (!item.errorCorrection.isEmpty() &&
                !QStringList{"L", "M", "Q", "H"}.contains(item.errorCorrection))
                fail(QStringLiteral("%1: errorCorrection must be L, M, Q or H").arg(where));
            // The default of -1 passes this check; only explicit values above 100 fail.
            if (item.quietZone > 100)
                fail(QStringLiteral("%1: quietZone is at most 100 modules").arg(where));
            break;
        default:
            break;
        }
        return item;
    }

    // The index comes from read and starts at 1. The "where" text built here, such as "band 2
    // (detail)", prefixes every message about this band and its items.
    Band readBand(const QJsonValue& value, int index, const FontSpec& layoutFont) const
    {
        const QJsonObject o = value.toObject();
        static const QHash<QString, BandKind> kinds = {
            {QStringLiteral("title"), BandKind::Title},
            {QStringLiteral("pageHeader"), BandKind::PageHeader},
            {QStringLiteral("groupHeader"), BandKind::GroupHeader},
            {QStringLiteral("detail"), BandKind::Detail},
            {QStringLiteral("groupFooter"), BandKind::GroupFooter},
            {QStringLiteral("summary"), BandKind::Summary},
            {QStringLiteral("pageFooter"), BandKind::PageFooter},
            {QStringLiteral("subReport"), BandKind::SubReport}};
        const QString type = o.value(u"type").toString();
        const QString where = QStringLiteral("band %1 (%2)").arg(index).arg(type);
        if (!kinds.contains(type))
            fail(QStringLiteral("band %1: unknown band type \"%2\"").arg(index).arg(type));
        Band band;
        band.kind = kinds.value(type);
        band.height = number(o, u"height", 0, where);
        band.group = o.value(u"group").toString();
        band.newPage = o.value(u"newPage").toBool(false);
        band.reprintOnNewPage = o.value(u"reprintOnNewPage").toBool(false);
        band.printOnFirstPage = o.value(u"printOnFirstPage").toBool(true);
        band.stretch = o.value(u"stretch").toBool(false);
        band.pipeline = o.value(u"pipeline").toString();
        band.visibleIf = text(o, u"visibleIf", where);
        // A group band names a column of the main pipeline, and checkBands matches header and
        // footer groups case-insensitively.
        if ((band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter) &&
            band.group.isEmpty())
            fail(QStringLiteral("%1: a group band needs \"group\" (a column name)").arg(where));
        // Only title, summary and sub-report bands may name a pipeline. For the first two it
        // repeats the band per row, and for a sub-report it names the pipeline the band fills.
        if (!band.pipeline.isEmpty() && band.kind != BandKind::Title &&
            band.kind != BandKind::Summary && band.kind != BandKind::SubReport)
            fail(QStringLiteral("%1: only title and summary bands repeat over a pipeline")
                     .arg(where));
        // The band font becomes the base for all its items; without a "font" key the layout font
        // is used unchanged.
        const FontSpec bandFont =
            o.contains(u"font") ? readFont(o.value(u"font"), layoutFont, where) : layoutFont;
        int itemIndex = 0;
        for (const auto& i : o.value(u"items").toArray())
            band.items.append(readItem(i, where, ++itemIndex, bandFont));
        // Called after the items are read, so that readSubReport can reject items placed directly
        // on the sub-report band.
        if (band.kind == BandKind::SubReport)
            readSubReport(o, band, where, bandFont);
        return band;
    }

    // Needs SQL text and a link pipeline. Each sub-band may appear at most once and the detail
    // band must be present. Sub-bands read only height, stretch, visibleIf, font and items.
    void readSubReport(const QJsonObject& o, Band& band, const QString& where,
                       const FontSpec& font) const
    {
        band.sql = text(o, u"sql", where);
        if (band.sql.trimmed().isEmpty())
            fail(QStringLiteral("%1: a sub-report needs \"sql\"").arg(where));
        if (band.pipeline.isEmpty())
            fail(
                QStringLiteral("%1: a sub-report needs \"pipeline\" (a link pipeline)").arg(where));
        if (!band.items.isEmpty())
            fail(QStringLiteral("%1: a sub-report's items belong to its bands").arg(where));
        static const QHash<QString, BandKind> kinds = {
            {QStringLiteral("header"), BandKind::SubHeader},
            {QStringLiteral("detail"), BandKind::SubDetail},
            {QStringLiteral("footer"), BandKind::SubFooter}};
        int index = 0;
        for (const auto& v : o.value(u"bands").toArray()) {
            const QJsonObject so = v.toObject();
            const QString type = so.value(u"type").toString();
            const QString subWhere =
                QStringLiteral("%1, band %2 (%3)").arg(where).arg(++index).arg(type);
            if (!kinds.contains(type))
                fail(QStringLiteral("%1: a sub-report's bands are header, detail and footer")
                         .arg(subWhere));
            // subBand searches only the sub-bands appended so far, which catches a second header,
            // detail or footer.
            if (band.subBand(kinds.value(type)))
                fail(QStringLiteral("%1: a sub-report has one %2 band").arg(subWhere, type));
            Band sub;
            sub.kind = kinds.value(type);
            sub.height = number(so, u"height", 0, subWhere);
            sub.stretch = so.value(u"stretch").toBool(false);
            sub.visibleIf = text(so, u"visibleIf", subWhere);
            const FontSpec subFont =
                so.contains(u"font") ? readFont(so.value(u"font"), font, subWhere) : font;
            int itemIndex = 0;
            for (const auto& i : so.value(u"items").toArray())
                sub.items.append(readItem(i, subWhere, ++itemIndex, subFont));
            band.subBands.push_back(std::move(sub));
        }
        // Checked after the loop, so the detail band may appear in any position among the
        // sub-bands.
        if (!band.subBand(BandKind::SubDetail))
            fail(QStringLiteral("%1: a sub-report needs a detail band").arg(where));
    }

    // Checks rules that span bands. Page header, page footer and detail may each appear at most
    // once, and each group may have one header and one footer, compared case-insensitively, so
    // "Region" and "region" clash.
    void checkBands(const ReportLayout& layout) const
    {
        for (BandKind single : {BandKind::PageHeader, BandKind::PageFooter, BandKind::Detail}) {
            int n = 0;
            for (const Band& b : layout.bands)
                n += b.kind == single ? 1 : 0;
            if (n > 1)
                fail(QStringLiteral("only one page header, page footer and detail band allowed"));
        }
        QSet<QString> headers, footers;
        for (const Band& b : layout.bands) {
            // The set is chosen for every band but used only for group bands; the condition on the
            // next line filters out all other kinds.
            auto& set = b.kind == BandKind::GroupHeader ? headers : footers;
            if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) {
                if (set.contains(b.group.toLower()))
                    fail(
                        QStringLiteral("two group bands of the same kind for \"%1\"").arg(b.group));
                set.insert(b.group.toLower());
            }
        }
        // A sub-report must fill its own link pipeline. The comparison with the main pipeline
        // ignores case.
        for (const Band& b : layout.bands)
            if (b.kind == BandKind::SubReport &&
                b.pipeline.compare(layout.mainPipeline, Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("a sub-report cannot fill the main pipeline \"%1\"")
                         .arg(layout.mainPipeline));
        // Page header and footer together must leave printable height. A4 with 6.35 mm margins has
        // 284.3 mm, so a 20 mm header with a 264.3 mm footer fails.
        double fixed = 0;
        for (const Band& b : layout.bands)
            if (b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter)
                fixed += b.height;
        if (fixed >= layout.pageSize.height() - layout.margins.top() - layout.margins.bottom())
            fail(QStringLiteral("the page header and footer leave no room for other bands"));
    }

    QString m_name;
};

} // namespace

// Returns the first sub-band of that kind or null. The pointer points into subBands and stays
// valid only while that vector is unchanged.
const Band* Band::subBand(BandKind kind) const
{
    for (const Band& b : subBands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Returns a pointer to the first band of that kind, or null when there is none.
const Band* ReportLayout::band(BandKind kind) const
{
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// For example, headers Region and Town plus footers Town and Customer give [Region, Town,
// Customer]. Duplicates are dropped case-insensitively, and the first spelling is kept.
QStringList ReportLayout::groupFields() const
{
    // Headers decide the nesting; a footer without a header adds its group after them.
    QStringList fields;
    auto add = [&](BandKind kind) {
        for (const Band& b : bands)
            if (b.kind == kind && !fields.contains(b.group, Qt::CaseInsensitive))
                fields << b.group;
    };
    add(BandKind::GroupHeader);
    add(BandKind::GroupFooter);
    return fields;
}

// Each call builds a new reader, so no state carries over from one layout to the next.
ReportLayout ReportLayout::fromJson(const QByteArray& json, const QString& name)
{
    return LayoutReader(name).read(json);
}

// The lookup lower-cases the name, so "A4" and "a4" find the same size. Sizes are in mm, portrait.
// An unknown name gives nullopt, which readPage reports as an error.
std::optional<QSizeF> NamedPageSize(const QString& name)
{
    static const QHash<QString, QSizeF> sizes = {{QStringLiteral("a3"), QSizeF(297, 420)},
                                                 {QStringLiteral("a4"), QSizeF(210, 297)},
                                                 {QStringLiteral("a5"), QSizeF(148, 210)},
                                                 {QStringLiteral("letter"), QSizeF(215.9, 279.4)},
                                                 {QStringLiteral("legal"), QSizeF(215.9, 355.6)}};
    const auto it = sizes.constFind(name.toLower());
    if (it == sizes.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace galloran
