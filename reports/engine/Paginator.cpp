/*
 * Turns a report layout and its filled pipelines into a PageModel of pages of positioned
 * primitives. Paginate builds a PaginatorImpl, which compiles every visibility and expression
 * script up front. It then walks the main pipeline's rows, either as flowing bands (title, page
 * header, groups, detail, sub-reports, summary, page footer) or as cells of a label grid, tracking
 * a current vertical position and breaking pages when a band does not fit. Values only known later
 * are patched after the run: page counts are held as pending places, and barcodes as placeholders
 * that the thread pool encodes meanwhile. ReportBuilder keeps one script engine across builds,
 * runs the layout's script once, and before each pagination fires beforeOpenData and makes each
 * non-empty pipeline's first row current.
 */
#include "reports/engine/Paginator.h"

#include "data/Clock.h"
#include "data/DateTimeFormat.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ScriptEngine.h"
#include "reports/engine/TextMetrics.h"
#include "reports/engine/ValueFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThreadPool>
#include <cmath>
#include <future>
#include <memory>

namespace galloran
{

namespace
{

// Tolerance for comparing millimetre positions, so rounding in sums of heights neither breaks a
// page early nor misses a box that ends at the band's bottom.
constexpr double kEpsilon = 0.001; // mm

// Single use: run() moves the model out, so each instance paginates once, and every field below
// describes the position reached in that one run.
class PaginatorImpl
{
public:
    PaginatorImpl(const ReportLayout& layout, PipelineSet& pipelines, ScriptEngine& script,
                  const BuildOptions& options)
        : L(layout), P(pipelines), S(script), O(options)
    {
        // A missing print time falls back to the clock once here, so every Date item of the run
        // shows the same moment.
        if (!O.printTime.isValid())
            O.printTime = Now();
        // Without a main pipeline m_rows is 0, so the row loops place nothing.
        m_main = P.find(L.mainPipeline);
        m_rows = m_main ? m_main->rowCount() : 0;
        m_groupFields = L.groupFields();
        // Every group field must be a main-pipeline column; with no main pipeline, any group field
        // fails. m_groupColumns is kept parallel to m_groupFields.
        for (const QString& field : m_groupFields) {
            const int column = m_main ? m_main->columnIndex(field) : -1;
            if (column < 0)
                fail(QStringLiteral("the group field \"%1\" is not a column of pipeline \"%2\"")
                         .arg(field, L.mainPipeline));
            m_groupColumns << column;
        }
        // One start row per group level, all at row 0 until openGroups sets them.
        m_groupStart.fill(0, m_groupFields.size());
        // If the layout has several bands of one of these kinds, the last one found is used.
        for (const Band& b : L.bands) {
            if (b.kind == BandKind::PageHeader)
                m_pageHeader = &b;
            else if (b.kind == BandKind::PageFooter)
                m_pageFooter = &b;
            else if (b.kind == BandKind::Detail)
                m_detail = &b;
        }
        // Scripts are compiled once here; the maps keep their ids, so evaluation during layout
        // only runs them.
        compileScripts();
    }

    PageModel run()
    {
        m_model.layoutName = L.name;
        m_model.landscape = L.landscape;
        try {
            // Labels and bands are exclusive modes: a layout with a label grid never places its
            // title, group, sub-report or summary bands.
            if (L.labels)
                runLabels();
            else
                runBands();
        } catch (const ReportError&) {
            // A symbol that could not be encoded at an earlier label is the first error.
            for (const Encoding& e : std::as_const(m_encodings))
                e.result.wait();
            // failFirstEncoding throws the error of the first failed encoding in request order;
            // only when every encoding succeeded is the layout error rethrown below.
            failFirstEncoding();
            throw;
        }
        // Page counts are patched before barcodes, both only after the last page exists;
        // fillBarcodes also throws the first encoding failure of a run that otherwise succeeded.
        resolvePageCounts();
        fillBarcodes();
        return std::move(m_model);
    }

private:
    // Passed to resolve so aggregates know which rows a group-scope total covers; rangeEnd is
    // exclusive, and an empty range makes group scope count every row.
    struct Context {
        const Band* band = nullptr;
        int groupLevel = -1; // the band's group level (group bands), -1 otherwise
        int rangeBegin = 0;  // rows of the main pipeline an aggregate of "group" scope sees
        int rangeEnd = 0;
    };
    // A text primitive whose final text waits for the page total: page is the page index from 0,
    // index the primitive's position (band-relative while in m_pendingInBand), format the template
    // with {page} and {count}.
    struct PendingPageCount {
        int page;
        int index;
        QString format;
    };

    // Every error carries the layout name; callers rely on it never returning.
    [[noreturn]] void fail(const QString& what) const
    {
        throw ReportError(QStringLiteral("Layout \"%1\": %2").arg(L.name, what));
    }

    // Builds the location for error messages, e.g. a detail band's item named Total gives: detail,
    // item "Total".
    QString where(const Band& band, const LayoutItem* item) const
    {
        static const char* names[] = {"title",
                                      "page header",
                                      "group header",
                                      "detail",
                                      "group footer",
                                      "summary",
                                      "page footer",
                                      "sub-report",
                                      "sub-report header",
                                      "sub-report detail",
                                      "sub-report footer"};
        // names is indexed by the band kind's integer value, so its entries follow the enum's
        // order.
        QString w = QString::fromLatin1(names[int(band.kind)]);
        // Kinds from SubReport on are sub-report bands; the sub-report's own bands name the
        // pipeline of the sub-report being compiled or printed, held in m_subPipeline.
        if (band.kind >= BandKind::SubReport)
            w += QStringLiteral(" \"%1\"").arg(band.kind == BandKind::SubReport ? band.pipeline
                                                                                : m_subPipeline);
        if (!band.group.isEmpty())
            w += QStringLiteral(" \"%1\"").arg(band.group);
        if (item)
            w += QStringLiteral(", item \"%1\"").arg(item->name);
        return w;
    }

    void compileScripts()
    {
        // Collects top-level bands, each followed directly by its own sub-bands, so a SubReport
        // band is visited just before its header, detail and footer and sets m_subPipeline in time
        // for their messages.
        QList<const Band*> all;
        for (const Band& band : L.bands) {
            all << &band;
            for (const Band& sub : band.subBands)
                all << &sub;
        }
        for (const Band* bandPtr : std::as_const(all)) {
            const Band& band = *bandPtr;
            if (band.kind == BandKind::SubReport)
                m_subPipeline = band.pipeline;
            // Blank conditions are not compiled; a band or item missing from the maps counts as
            // visible.
            if (!band.visibleIf.trimmed().isEmpty())
                m_bandVisible.insert(&band, S.compile(band.visibleIf, where(band, nullptr)));
            for (const LayoutItem& item : band.items) {
                // Only Expression items and barcodes with a non-blank expression get compiled
                // code; resolve and barcodeValue look it up by the item's address.
                if (item.kind == ItemKind::Expression ||
                    (item.kind == ItemKind::Barcode && !item.expression.trimmed().isEmpty()))
                    m_expressions.insert(&item, S.compile(item.expression, where(band, &item)));
                if (!item.visibleIf.trimmed().isEmpty())
                    m_itemVisible.insert(&item, S.compile(item.visibleIf, where(band, &item)));
            }
        }
    }

    // --- values -------------------------------------------------------------------

    MemoryTable* pipeline(const QString& name, const Band& band, const LayoutItem& item) const
    {
        // An empty pipeline name means the main pipeline.
        const QString n = name.isEmpty() ? L.mainPipeline : name;
        MemoryTable* t = P.find(n);
        if (!t)
            fail(QStringLiteral("%1: unknown pipeline \"%2\"").arg(where(band, &item), n));
        return t;
    }

    int column(const MemoryTable& t, const QString& pipelineName, const Band& band,
               const LayoutItem& item) const
    {
        const int c = t.columnIndex(item.field);
        // A table with no columns at all is not an error: the -1 makes fieldValue return a null
        // value, and aggregates other than count return an empty text.
        if (c < 0 && t.columnCount() > 0)
            fail(QStringLiteral("%1: pipeline \"%2\" has no field \"%3\"")
                     .arg(where(band, &item),
                          pipelineName.isEmpty() ? L.mainPipeline : pipelineName, item.field));
        return c;
    }

    QVariant fieldValue(const Band& band, const LayoutItem& item)
    {
        MemoryTable* t = pipeline(item.pipeline, band, item);
        const int c = column(*t, item.pipeline, band, item);
        // The row is whatever the script engine last made current for that pipeline; a row outside
        // the table gives a null value.
        const int row = S.currentRecord(item.pipeline.isEmpty() ? L.mainPipeline : item.pipeline);
        if (c < 0 || row < 0 || row >= t->rowCount())
            return {};
        return t->value(row, c);
    }

    QString aggregate(const Band& band, const LayoutItem& item, const Context& ctx)
    {
        MemoryTable* t = pipeline(item.pipeline, band, item);
        const bool onMain = t == m_main;
        int begin = 0;
        int end = t->rowCount();
        QString scope = item.scope;
        // Without an explicit scope, group bands total their group, page bands their page, and
        // every other band the whole pipeline.
        if (scope.isEmpty()) {
            if (band.kind == BandKind::GroupHeader || band.kind == BandKind::GroupFooter)
                scope = QStringLiteral("group");
            else if (band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter)
                scope = QStringLiteral("page");
            else
                scope = QStringLiteral("report");
        }
        // Scopes narrow only the main pipeline; on any other pipeline every row counts. A group
        // scope with an empty range also counts every row.
        if (onMain && scope == u"group" && ctx.rangeEnd > ctx.rangeBegin) {
            begin = ctx.rangeBegin;
            end = ctx.rangeEnd;
        } else if (onMain && scope == u"page") {
            begin = m_pageFirstRow < 0 ? 0 : m_pageFirstRow;
            end = m_pageFirstRow < 0 ? 0 : m_rowsDone;
        }
        int c = -1;
        if (!item.field.isEmpty())
            c = column(*t, item.pipeline, band, item);
        // count without a field counts the rows in range; with a field it skips null values.
        if (item.function == u"count") {
            if (c < 0)
                return FormatValue(end - begin, item.format);
            int n = 0;
            for (int r = begin; r < end; ++r)
                n += t->value(r, c).isNull() ? 0 : 1;
            return FormatValue(n, item.format);
        }
        // Every other function needs a field; without one it prints nothing.
        if (c < 0)
            return {};
        // Counts each distinct formatted value in order of first appearance, one line each; e.g.
        // A, B, A with the default format give "A 2" and "B 1".
        if (item.function == u"countBy") {
            QStringList order;
            QHash<QString, int> counts;
            for (int r = begin; r < end; ++r) {
                const QVariant v = t->value(r, c);
                if (v.isNull())
                    continue;
                const QString text = FormatValue(v, {});
                if (!counts.contains(text))
                    order << text;
                counts[text] += 1;
            }
            const QString line =
                item.format.isEmpty() ? QStringLiteral("{value} {count}") : item.format;
            QStringList lines;
            for (const QString& value : order)
                lines << QString(line)
                             .replace(QStringLiteral("{value}"), value)
                             .replace(QStringLiteral("{count}"), QString::number(counts[value]));
            return lines.join(u'\n');
        }
        // Numbers are read through the value's text; nulls and texts that do not parse are left
        // out of every function, including avg's divisor.
        double sum = 0, min = 0, max = 0;
        int n = 0;
        for (int r = begin; r < end; ++r) {
            const QVariant v = t->value(r, c);
            if (v.isNull())
                continue;
            bool ok = false;
            const double d = v.toString().toDouble(&ok);
            if (!ok)
                continue;
            // The first number read sets both min and max, so an empty range leaves them at 0.
            min = n == 0 ? d : qMin(min, d);
            max = n == 0 ? d : qMax(max, d);
            sum += d;
            ++n;
        }
        // Any function name other than sum, avg or min yields the maximum.
        double result = 0;
        if (item.function == u"sum")
            result = sum;
        else if (item.function == u"avg")
            result = n ? sum / n : 0;
        else if (item.function == u"min")
            result = min;
        else
            result = max;
        return FormatValue(result, item.format);
    }

    // Keys are band or item addresses; no compiled condition means visible, otherwise the script's
    // result is taken as a boolean.
    bool visible(const QHash<const void*, int>& ids, const void* key)
    {
        const auto it = ids.constFind(key);
        return it == ids.constEnd() || S.evaluate(*it).toBool();
    }

    // Resolves a band's items into primitives relative to the band, and its height.
    QList<Primitive> resolve(const Band& band, const Context& ctx, double& height)
    {
        QList<Primitive> out;
        // reachesBottom runs parallel to out: both are appended together below, and every skipped
        // item leaves the loop before either.
        QList<bool> reachesBottom;
        // Fixed bands keep their layout height; only stretch bands take the lowest primitive's
        // bottom.
        height = band.height;
        for (const LayoutItem& item : band.items) {
            // A hidden item emits nothing, so indices of later primitives and of pending page
            // counts refer only to emitted primitives.
            if (!visible(m_itemVisible, &item))
                continue;
            Primitive p;
            p.itemName = item.name;
            p.rect = item.rect;
            p.font = item.font;
            p.align = item.align;
            p.wordWrap = item.wordWrap;
            p.border = item.border;
            p.background = item.background;
            p.padding = item.padding;
            p.lineWidth = item.lineWidth;
            p.lineColor = item.lineColor;
            p.keepAspect = item.keepAspect;
            // Non-text kinds clear isText, so the padding, shrinking and stretching below apply
            // only to texts.
            bool isText = true;
            switch (item.kind) {
            case ItemKind::Text:
                p.text = item.text;
                break;
            case ItemKind::Field:
                p.text = FormatValue(fieldValue(band, item), item.format);
                break;
            case ItemKind::Expression: {
                // A format applies only to numeric or date results; anything else uses the
                // engine's display text.
                const QJSValue v = S.evaluate(m_expressions.value(&item));
                if (!item.format.isEmpty() && (v.isNumber() || v.isDate()))
                    p.text =
                        FormatValue(v.isDate() ? QVariant(v.toDateTime()) : QVariant(v.toNumber()),
                                    item.format);
                else
                    p.text = ScriptEngine::displayText(v);
                break;
            }
            case ItemKind::System:
                // out.size() is the index this primitive will have among the band's primitives,
                // letting a pending page count find it later.
                p.text = systemValue(item, int(out.size()));
                break;
            case ItemKind::Aggregate:
                p.text = aggregate(band, item, ctx);
                break;
            case ItemKind::Line:
                p.kind = Primitive::Kind::Line;
                isText = false;
                break;
            case ItemKind::Rect:
                p.kind = Primitive::Kind::Rect;
                isText = false;
                break;
            case ItemKind::Barcode:
                p.kind = Primitive::Kind::Barcode;
                isText = false;
                p.text = barcodeValue(band, item);
                if (p.text.isEmpty())
                    continue; // nothing to encode leaves the place empty
                // The value is encoded asynchronously; the primitive holds a placeholder until
                // fillBarcodes.
                p.barcode = requestBarcode(band, item, p.text);
                // A negative quiet zone in the layout asks for the symbology's default.
                p.quietZone =
                    item.quietZone >= 0 ? item.quietZone : DefaultQuietZone(item.symbology);
                p.moduleSize = item.moduleSize;
                p.humanReadable = item.humanReadable;
                break;
            case ItemKind::Image:
                p.kind = Primitive::Kind::Image;
                p.image = image(band, item);
                isText = false;
                if (p.image.isNull())
                    continue; // a missing picture leaves its place empty
                break;
            }
            if (isText) {
                // Text fits inside the box less the padding on each side, never below zero.
                const QSizeF inner(qMax(0.0, item.rect.width() - 2 * item.padding),
                                   qMax(0.0, item.rect.height() - 2 * item.padding));
                // Shrinking picks a font size for the fixed box; it does not change the box.
                if (item.shrinkToFit && !p.text.isEmpty())
                    p.font.size = FittingFontSize(p.text, p.font, inner, item.wordWrap);
                // On stretch bands a wrapped text that needs more room lowers its box's bottom,
                // which can then grow the band.
                if (band.stretch && item.wordWrap && !p.text.isEmpty()) {
                    const double need =
                        TextHeightMm(p.text, p.font, inner.width(), true) + 2 * item.padding;
                    if (need > p.rect.height())
                        p.rect.setHeight(need);
                }
            }
            // For stretch bands the height becomes the lowest bottom of any emitted primitive,
            // never less than the layout height.
            if (band.stretch)
                height = qMax(height, p.rect.bottom());
            out << p;
            // Uses the layout rect, not the grown one, so only items drawn down to the band's
            // bottom follow it.
            reachesBottom << (std::fabs(item.rect.bottom() - band.height) < kEpsilon);
        }
        // Lines are excluded because moving their bottom-right end would change their direction.
        if (band.stretch && height > band.height) {
            // Boxes that the layout drew to the band's bottom grow with it, so table
            // cells keep their borders in line.
            for (int i = 0; i < out.size(); ++i)
                if (out[i].kind != Primitive::Kind::Line && reachesBottom.at(i))
                    out[i].rect.setBottom(height);
        }
        return out;
    }

    // PageNo is the page being laid out; Date and DateTime use the run's single print time, with a
    // default format when the item has none.
    QString systemValue(const LayoutItem& item, int indexInBand)
    {
        if (item.system == u"PageNo")
            return QString::number(m_pageNo);
        if (item.system == u"Date")
            return FormatDateTimeEx(
                item.format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : item.format, O.printTime);
        if (item.system == u"DateTime")
            return FormatDateTimeEx(item.format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn")
                                                          : item.format,
                                    O.printTime);
        // PageCount and PageNoOfCount are known after the last page.
        m_pendingInBand.append(
            {m_pageNo, indexInBand,
             item.system == u"PageCount"
                 ? QStringLiteral("{count}")
                 : (item.format.isEmpty() ? QStringLiteral("{page}/{count}") : item.format)});
        // Every other system name, not only PageCount and PageNoOfCount, is queued with a template
        // and shows the {count} place until resolvePageCounts replaces it.
        return QStringLiteral("{count}");
    }

    // A field wins over an expression, and an expression over the item's fixed text.
    QString barcodeValue(const Band& band, const LayoutItem& item)
    {
        if (!item.field.isEmpty())
            return FormatValue(fieldValue(band, item), item.format);
        if (!item.expression.trimmed().isEmpty())
            return ScriptEngine::displayText(S.evaluate(m_expressions.value(&item)));
        return item.text;
    }

    // Symbols are encoded on the thread pool while the labels are laid out (a sticker's
    // QR code costs more than the rest of its label), each distinct value once per run.
    // Until fillBarcodes() the primitive holds a placeholder: no columns, and rows the
    // negated number of its encoding, counted from 1.
    struct Encoding {
        std::shared_future<BarcodeMatrix> result;
        QString failure; // the error's text without the encoder's reason
    };

    BarcodeMatrix requestBarcode(const Band& band, const LayoutItem& item, const QString& value)
    {
        // A control character separates the parts, so different symbology, correction and value
        // triples cannot join into the same key.
        const QString key = item.symbology + u'\x1f' + item.errorCorrection + u'\x1f' + value;
        // Equal triples share one encoding, so a value repeated on many labels is encoded once.
        int index = m_barcodes.value(key, -1);
        if (index < 0) {
            // The packaged_task lives in a shared_ptr because the pool takes a copyable callable;
            // its shared_future can be read by every primitive and by failFirstEncoding.
            auto task = std::make_shared<std::packaged_task<BarcodeMatrix()>>(
                [symbology = item.symbology, value, ecc = item.errorCorrection] {
                    return EncodeBarcode(symbology, value, ecc);
                });
            Encoding e;
            e.result = task->get_future().share();
            // The message is built now, on this thread, with the value cut to 80 characters; the
            // encoder's reason is appended only if encoding fails.
            e.failure = QStringLiteral("%1: the %2 code cannot hold \"%3\": ")
                            .arg(where(band, &item), item.symbology, value.left(80));
            QThreadPool::globalInstance()->start([task] { (*task)(); });
            index = int(m_encodings.size());
            m_encodings.append(e);
            m_barcodes.insert(key, index);
        }
        BarcodeMatrix placeholder;
        // Index 0 becomes rows -1 and index 4 rows -5; columns stay 0, which is how fillBarcodes
        // recognises the placeholder.
        placeholder.rows = -(index + 1);
        return placeholder;
    }

    // Throws the error of the first encoding that failed, in the order they were asked for.
    void failFirstEncoding() const
    {
        // Waits on each encoding in request order; get() rethrows what the task threw, and only a
        // ReportError becomes the located message.
        for (const Encoding& e : m_encodings) {
            try {
                e.result.get();
            } catch (const ReportError& error) {
                fail(e.failure + error.message());
            }
        }
    }

    void fillBarcodes()
    {
        // Throws before any placeholder is replaced if an encoding failed.
        failFirstEncoding();
        // Maps rows -1 back to encoding 0, and so on; get() waits for a task still running.
        for (Page& page : m_model.pages)
            for (Primitive& p : page.items)
                if (p.kind == Primitive::Kind::Barcode && p.barcode.columns == 0 &&
                    p.barcode.rows < 0)
                    p.barcode = m_encodings.at(-p.barcode.rows - 1).result.get();
    }

    // An embedded picture comes first, then image bytes from a field, then a file; a null field or
    // unreadable data gives a null image, which resolve leaves out.
    QImage image(const Band& band, const LayoutItem& item)
    {
        if (!item.image.isNull())
            return item.image;
        if (!item.field.isEmpty()) {
            const QVariant v = fieldValue(band, item);
            return v.isNull() ? QImage() : QImage::fromData(v.toByteArray());
        }
        QString path = item.imageFile;
        // Relative paths are taken from the image folder when one is set, otherwise from the
        // process's working directory.
        if (QFileInfo(path).isRelative() && !O.imageFolder.isEmpty())
            path = QDir(O.imageFolder).filePath(path);
        return QImage(path);
    }

    // --- pages --------------------------------------------------------------------

    double contentBottom() const
    {
        // The lowest y a body band may reach: page height less the bottom margin and the page
        // footer's layout height, which is also where the footer is placed.
        return L.pageSize.height() - L.margins.bottom() - (m_pageFooter ? m_pageFooter->height : 0);
    }

    void appendPrimitives(const QList<Primitive>& items, double x, double y)
    {
        // The count runs over the whole print, not per page.
        m_primitives += items.size();
        if (m_primitives > LayoutLimits::maxPrimitives)
            fail(QStringLiteral("layout too large (more than %1 things to draw in one print)")
                     .arg(LayoutLimits::maxPrimitives));
        Page& page = m_model.pages.last();
        // Pending page counts recorded during resolve hold indices within the band; adding the
        // page's current item count turns them into indices within the page.
        for (const auto& pending : std::as_const(m_pendingInBand))
            m_pending.append({int(m_model.pages.size()) - 1, int(page.items.size()) + pending.index,
                              pending.format});
        m_pendingInBand.clear();
        // Primitives arrive band-relative; translating by x and y puts them in page millimetres.
        for (Primitive p : items) {
            p.rect.translate(x, y);
            page.items << p;
        }
    }

    [[noreturn]] void failPageLimit() const
    {
        fail(QStringLiteral("layout too large (more than %1 pages in one print)")
                 .arg(LayoutLimits::maxPages));
    }

    void startPage()
    {
        // Checked before appending, so the limit allows exactly maxPages pages.
        if (m_model.pages.size() >= LayoutLimits::maxPages)
            failPageLimit();
        ++m_pageNo;
        m_model.pages.append(Page{L.pageSize, {}});
        // Scripts read the page number through the PageNo global.
        S.setGlobal(QStringLiteral("PageNo"), QJSValue(m_pageNo));
        m_y = L.margins.top();
        m_bodyPlaced = false;
        // No detail row on the new page yet, so page-scope aggregates see an empty range until one
        // is placed.
        m_pageFirstRow = -1;
    }

    void finishPage()
    {
        // The footer is resolved at page end, so its page-scope aggregates see every row of the
        // page; its resolved height is ignored and it always sits at contentBottom.
        if (m_pageFooter && (m_pageNo > 1 || m_pageFooter->printOnFirstPage) &&
            visible(m_bandVisible, m_pageFooter)) {
            double h = 0;
            const QList<Primitive> items = resolve(*m_pageFooter, Context{m_pageFooter}, h);
            appendPrimitives(items, L.margins.left(), contentBottom());
        }
    }

    void pageTop()
    {
        // Visibility is not checked here; placeFixed applies the band's condition.
        if (m_pageHeader && (m_pageNo > 1 || m_pageHeader->printOnFirstPage))
            placeFixed(*m_pageHeader, Context{m_pageHeader});
    }

    void newPage()
    {
        finishPage();
        startPage();
        pageTop();
        // Groups that continue on this page repeat their headers when asked to.
        for (int level = 0; level < m_openGroups; ++level) {
            const Band* header = groupBand(BandKind::GroupHeader, level);
            if (header && header->reprintOnNewPage)
                placeFixed(*header, groupContext(header, level));
        }
        // Headers repeated above do not count as body, so the next band is placed here even when
        // it does not fit, instead of breaking pages endlessly.
        m_bodyPlaced = false;
    }

    // Places a band at the current position without breaking the page (page headers).
    void placeFixed(const Band& band, const Context& ctx)
    {
        // No fit check: page headers and repeated group headers go where m_y is and push it down.
        if (!visible(m_bandVisible, &band))
            return;
        double h = 0;
        const QList<Primitive> items = resolve(band, ctx, h);
        appendPrimitives(items, L.margins.left(), m_y);
        m_y += h;
    }

    // Places a band, moving to a new page when it does not fit above the page footer.
    void place(const Band& band, const Context& ctx)
    {
        if (!visible(m_bandVisible, &band))
            return;
        double h = 0;
        QList<Primitive> items = resolve(band, ctx, h);
        // A page breaks only if the band overruns beyond the tolerance and something is already on
        // the body; a band taller than an empty page is placed anyway, which keeps the loop
        // finite.
        if (m_y + h > contentBottom() + kEpsilon && m_bodyPlaced) {
            // Pending counts from the discarded resolve are dropped first; otherwise the footer
            // placed by newPage would take them.
            m_pendingInBand.clear();
            newPage();
            // Resolve again: page numbers and page-scope values belong to the new page.
            if (!visible(m_bandVisible, &band))
                return;
            // The second resolve sees the new PageNo and the new page's empty row range; a
            // condition that now hides the band skips it.
            items = resolve(band, ctx, h);
        }
        appendPrimitives(items, L.margins.left(), m_y);
        m_y += h;
        // From here on, a band that overflows starts a new page.
        m_bodyPlaced = true;
    }

    // --- groups -------------------------------------------------------------------

    const Band* groupBand(BandKind kind, int level) const
    {
        // Matches the band's group name to the level's field case-insensitively; the first
        // matching band is used, and a level may have none.
        for (const Band& b : L.bands)
            if (b.kind == kind &&
                b.group.compare(m_groupFields.at(level), Qt::CaseInsensitive) == 0)
                return &b;
        return nullptr;
    }

    QString key(int row, int level) const
    {
        const QVariant v = m_main->value(row, m_groupColumns.at(level));
        // A null value gets a key of its own, so nulls and empty texts form separate groups.
        return v.isNull() ? QStringLiteral("\x01null") : v.toString();
    }

    // First level whose value (or an outer level's) differs between the two rows.
    int changedLevel(int a, int b) const
    {
        // Outer levels are checked first, so a change at level 0 is reported as 0 even if inner
        // keys changed too.
        for (int level = 0; level < m_groupFields.size(); ++level)
            if (key(a, level) != key(b, level))
                return level;
        return -1;
    }

    // Returns the exclusive end of the group at this level that begins at start: the first later
    // row where this or an outer level changes. E.g. level-0 keys A, A, B give groupEnd(0, 0) = 2.
    int groupEnd(int start, int level) const
    {
        int end = start + 1;
        while (end < m_rows) {
            const int changed = changedLevel(start, end);
            if (changed >= 0 && changed <= level)
                break;
            ++end;
        }
        return end;
    }

    Context groupContext(const Band* band, int level) const
    {
        Context ctx{band, level};
        ctx.rangeBegin = m_groupStart.value(level);
        // With no rows the range is empty, and group-scope aggregates then count every row.
        ctx.rangeEnd = m_rows > 0 ? groupEnd(ctx.rangeBegin, level) : 0;
        return ctx;
    }

    void openGroups(int fromLevel, int row)
    {
        // Opens fromLevel and every inner level at row, outer to inner.
        for (int level = fromLevel; level < m_groupFields.size(); ++level) {
            m_groupStart[level] = row;
            const Band* header = groupBand(BandKind::GroupHeader, level);
            // A header asking for a new page breaks only when body content exists, so the first
            // group leaves no empty page; m_openGroups still counts only the outer levels here.
            if (header && header->newPage && m_bodyPlaced)
                newPage(); // repeats only the outer groups' headers
            m_openGroups = level + 1;
            if (header)
                place(*header, groupContext(header, level));
        }
    }

    void closeGroups(int downToLevel, int lastRow)
    {
        // Footers read the group's last row, so their field items show its values.
        S.setCurrentRecord(L.mainPipeline, lastRow);
        // Inner levels close first, each footer placed before its level stops counting as open.
        for (int level = int(m_groupFields.size()) - 1; level >= downToLevel; --level) {
            if (const Band* footer = groupBand(BandKind::GroupFooter, level))
                place(*footer, groupContext(footer, level));
            m_openGroups = level;
        }
    }

    // --- the two modes ------------------------------------------------------------

    void placeRepeated(const Band& band)
    {
        // Title and summary bands without a pipeline print once; with one, they print once per row
        // of that pipeline, which becomes current for each.
        if (band.pipeline.isEmpty()) {
            place(band, Context{&band, -1, 0, m_rows});
            return;
        }
        MemoryTable* t = P.find(band.pipeline);
        if (!t)
            fail(QStringLiteral("%1: unknown pipeline \"%2\"")
                     .arg(where(band, nullptr), band.pipeline));
        for (int r = 0; r < t->rowCount(); ++r) {
            S.setCurrentRecord(band.pipeline, r);
            place(band, Context{&band, -1, 0, m_rows});
        }
    }

    // The SQL text with every {column} place replaced by the main row's value as a
    // string literal (NULL as null), so no value can change the statement's shape.
    QString subReportSql(const Band& band, int row) const
    {
        // Places are {name} with a letter or underscore first, then letters, digits or
        // underscores; any other braces stay as written.
        static const QRegularExpression place(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
        QString out;
        qsizetype pos = 0;
        auto it = place.globalMatch(band.sql);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += band.sql.mid(pos, m.capturedStart() - pos);
            // Each place must name a main-pipeline column, checked before its value is read.
            const int column = m_main ? m_main->columnIndex(m.captured(1)) : -1;
            if (column < 0)
                fail(QStringLiteral(
                         "%1: the SQL text's place {%2} is not a column of pipeline \"%3\"")
                         .arg(where(band, nullptr), m.captured(1), L.mainPipeline));
            const QVariant v = m_main->value(row, column);
            QString text;
            // Dates are written as year-month-day text and date-times add hours, minutes and
            // seconds; other values use their string form.
            if (v.metaType().id() == QMetaType::QDate)
                text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else if (v.metaType().id() == QMetaType::QDateTime)
                text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                text = v.toString();
            // Non-null values go between double quotes after passing through SqlText.
            out += v.isNull() ? QStringLiteral("null")
                              : QStringLiteral("\"") + SqlText(text) + QStringLiteral("\"");
            pos = m.capturedEnd();
        }
        // The text after the last place is appended unchanged.
        return out + band.sql.mid(pos);
    }

    // How many rows of a sub-report are read. A detail band that always prints takes at
    // least its height, so a page holds at most room/height + 1 of them: rows past what
    // the pages left can hold would break the page limit whatever they hold, and are not
    // read. Details that may be hidden, or have no height, take no room: there the
    // sub-report's own row limit holds.
    struct SubReportRowLimit {
        qsizetype rows;
        bool byPages; // more rows than `rows` would break the page limit
    };
    SubReportRowLimit subReportRowLimit(const Band& band) const
    {
        const SubReportRowLimit own{LayoutLimits::maxSubReportRows, false};
        const Band* detail = band.subBand(BandKind::SubDetail);
        // Falls back to the sub-report's own limit when there is no detail, its height is within
        // the tolerance, or it has a visibility condition.
        if (!detail || detail->height <= kEpsilon || m_bandVisible.contains(detail))
            return own;
        const double room = qMax(0.0, contentBottom() - L.margins.top());
        // E.g. 250 mm of room and 10 mm details give 25 + 2 = 27 rows per page; with 3 pages left,
        // at most 81 rows are read.
        const qsizetype perPage = qsizetype(room / detail->height) + 2;
        // Counts the current page as one still to fill.
        const qsizetype pagesLeft = LayoutLimits::maxPages - m_model.pages.size() + 1;
        const qsizetype rows = pagesLeft * perPage;
        // The smaller limit wins, and byPages records which one it was for the error message.
        return rows < own.rows ? SubReportRowLimit{rows, true} : own;
    }

    void placeSubReport(const Band& band, int row)
    {
        if (!visible(m_bandVisible, &band))
            return;
        MemoryTable* t = P.find(band.pipeline);
        if (!t)
            fail(QStringLiteral("%1: unknown pipeline \"%2\"")
                     .arg(where(band, nullptr), band.pipeline));
        // Sub-reports require the runQuery callback; without it the run fails at the first visible
        // one.
        if (!O.runQuery)
            fail(QStringLiteral("%1: sub-reports need a database").arg(where(band, nullptr)));
        // Error messages from here on name this sub-report.
        m_subPipeline = band.pipeline;
        // The sub-report's table is reused for every main row and emptied before each query.
        t->clear();
        const SubReportRowLimit limit = subReportRowLimit(band);
        // runQuery is given the row limit; a true result is treated as more rows than the limit.
        const bool more = O.runQuery(subReportSql(band, row), *t, limit.rows);
        t->clearChanges();
        if (more) {
            t->clear(); // the rows read so far are of no use
            if (limit.byPages)
                failPageLimit();
            fail(QStringLiteral("layout too large (sub-report \"%1\" has more than %2 rows for "
                                "one row of pipeline \"%3\")")
                     .arg(band.pipeline)
                     .arg(LayoutLimits::maxSubReportRows)
                     .arg(L.mainPipeline));
        }
        const int rows = t->rowCount();
        // An empty result makes no row current (-1), so fields in the header and footer read a
        // null value.
        S.setCurrentRecord(band.pipeline, rows > 0 ? 0 : -1);
        // Header, every detail row, then footer, each through place(), so they break pages like
        // main bands.
        if (const Band* header = band.subBand(BandKind::SubHeader))
            place(*header, Context{header, -1, 0, m_rows});
        if (const Band* detail = band.subBand(BandKind::SubDetail))
            for (int r = 0; r < rows; ++r) {
                S.setCurrentRecord(band.pipeline, r);
                place(*detail, Context{detail, -1, 0, m_rows});
            }
        if (const Band* footer = band.subBand(BandKind::SubFooter))
            place(*footer, Context{footer, -1, 0, m_rows});
    }

    void runBands()
    {
        startPage();
        if (m_rows > 0)
            S.setCurrentRecord(L.mainPipeline, 0);
        // Titles print on the first page above the page header, with the first main row current.
        for (const Band& b : L.bands)
            if (b.kind == BandKind::Title)
                placeRepeated(b);
        pageTop();
        // The title may have set m_bodyPlaced; clearing it lets the first body band stay on this
        // page whatever its height.
        m_bodyPlaced = false;

        for (int row = 0; row < m_rows; ++row) {
            // Row 0 opens every group level.
            if (row == 0) {
                S.setCurrentRecord(L.mainPipeline, 0);
                openGroups(0, 0);
            } else {
                const int level = changedLevel(row - 1, row);
                if (level >= 0) {
                    // Groups from the changed level inward close with the previous row current,
                    // then reopen with the new one.
                    closeGroups(level, row - 1);
                    S.setCurrentRecord(L.mainPipeline, row);
                    openGroups(level, row);
                } else {
                    S.setCurrentRecord(L.mainPipeline, row);
                }
            }
            if (m_detail) {
                const int pageBefore = m_pageNo;
                place(*m_detail, Context{m_detail, -1, 0, m_rows});
                // Set when the detail broke to a new page or is the page's first; since the detail
                // was resolved before this, its own page-scope aggregates do not include its row.
                if (m_pageNo != pageBefore || m_pageFirstRow < 0)
                    m_pageFirstRow = row; // the row printed on this page first
            }
            // Every sub-report band runs once per main row, after that row's detail, even if there
            // is no detail band.
            for (const Band& b : L.bands)
                if (b.kind == BandKind::SubReport)
                    placeSubReport(b, row);
            // m_rowsDone marks the exclusive end of page-scope ranges.
            m_rowsDone = row + 1;
        }
        // All open groups close at the end, with the last row current.
        if (m_rows > 0)
            closeGroups(0, m_rows - 1);

        for (const Band& b : L.bands) {
            if (b.kind != BandKind::Summary)
                continue;
            // A summary asking for a new page gets one only when the current page has body
            // content.
            if (b.newPage && m_bodyPlaced)
                newPage();
            placeRepeated(b);
        }
        // The last page gets its footer here; earlier pages get theirs from newPage.
        finishPage();
    }

    void runLabels()
    {
        const LabelGrid& g = *L.labels;
        const int cells = g.cellsPerPage();
        // The start cell comes from the options, else from the script's Report.startLabel, which
        // build() seeds from the layout; values outside 1 to cells mean 1.
        int start =
            O.startLabel
                ? *O.startLabel
                : S.global(QStringLiteral("Report")).property(QStringLiteral("startLabel")).toInt();
        if (start < 1 || start > cells)
            start = 1;
        // cell counts from 0 over the sheet's cells.
        int cell = start - 1;

        startPage();
        pageTop();
        // The grid starts below the page header.
        double gridTop = m_y;
        for (int row = 0; row < m_rows; ++row) {
            S.setCurrentRecord(L.mainPipeline, row);
            if (row > 0) {
                // Group bands do not print on labels, but a group header with newPage
                // still starts its group on a fresh sheet.
                const int level = changedLevel(row - 1, row);
                // Any header from the changed level inward with newPage forces a fresh sheet;
                // level -1 means no change and skips the loop.
                bool sheetBreak = false;
                for (int l = level; level >= 0 && l < m_groupFields.size(); ++l) {
                    const Band* header = groupBand(BandKind::GroupHeader, l);
                    sheetBreak = sheetBreak || (header && header->newPage);
                }
                // Setting cell to cells makes the check below start a new sheet before this row's
                // label; a sheet with no label yet is not left.
                if (sheetBreak && m_bodyPlaced)
                    cell = cells; // the group starts on a fresh sheet
            }
            // A hidden detail skips the row without using a cell.
            if (!m_detail || !visible(m_bandVisible, m_detail))
                continue;
            if (cell >= cells) {
                finishPage();
                startPage();
                pageTop();
                gridTop = m_y;
                cell = 0;
            }
            const int column = g.acrossFirst ? cell % g.columns : cell / g.rows;
            const int line = g.acrossFirst ? cell / g.columns : cell % g.rows;
            // Cells step by label size plus gap from the left margin and from the grid top.
            const double x = L.margins.left() + column * (g.width + g.columnGap);
            const double y = gridTop + line * (g.height + g.rowGap);
            if (m_pageFirstRow < 0)
                m_pageFirstRow = row;
            double h = 0;
            // Labels are resolved without page-break checks; a stretch detail can grow past its
            // cell.
            const QList<Primitive> items = resolve(*m_detail, Context{m_detail, -1, 0, m_rows}, h);
            appendPrimitives(items, x, y);
            m_bodyPlaced = true;
            m_rowsDone = row + 1;
            ++cell;
        }
        finishPage();
    }

    void resolvePageCounts()
    {
        // {page} is the page's index plus one and {count} the final page total; e.g. index 1 of 3
        // pages with the default template gives "2/3".
        const QString count = QString::number(m_model.pages.size());
        for (const PendingPageCount& p : std::as_const(m_pending)) {
            Primitive& prim = m_model.pages[p.page].items[p.index];
            prim.text = QString(p.format)
                            .replace(QStringLiteral("{page}"), QString::number(p.page + 1))
                            .replace(QStringLiteral("{count}"), count);
        }
    }

    // The layout, pipelines and script engine are borrowed for the run; the options are copied
    // because the constructor may fill in printTime.
    const ReportLayout& L;
    PipelineSet& P;
    ScriptEngine& S;
    BuildOptions O;
    MemoryTable* m_main = nullptr;
    // Row count of the main pipeline, 0 without one.
    int m_rows = 0;
    QStringList m_groupFields;
    // Column of each group field in the main pipeline, by level.
    QVector<int> m_groupColumns;
    // First main row of each level's current group, read by groupContext.
    QVector<int> m_groupStart;
    // Number of group levels currently open, outermost first; newPage repeats headers for these.
    int m_openGroups = 0;
    const Band* m_pageHeader = nullptr;
    const Band* m_pageFooter = nullptr;
    const Band* m_detail = nullptr;
    // Compiled condition ids keyed by band address; m_itemVisible does the same for items.
    QHash<const void*, int> m_bandVisible;
    QHash<const void*, int> m_itemVisible;
    QHash<const LayoutItem*, int> m_expressions;
    QHash<QString, int> m_barcodes; // symbology, error correction, value -> m_encodings
    QVector<Encoding> m_encodings;
    QString m_subPipeline; // the sub-report being printed, for error messages

    PageModel m_model;
    // Primitives appended so far in the whole run, checked against the limit.
    qsizetype m_primitives = 0;
    int m_pageNo = 0;
    // Top of the next band on the current page, in mm from the page's top edge.
    double m_y = 0;
    // True once a body band or label is on the current page; page headers, repeated group headers
    // and footers never set it.
    bool m_bodyPlaced = false;
    // First main row whose detail landed on the current page, -1 before one.
    int m_pageFirstRow = -1;
    int m_rowsDone = 0;
    // Page counts found while resolving one band, with band-relative indices, until
    // appendPrimitives adopts them or place discards them.
    QVector<PendingPageCount> m_pendingInBand;
    // Page counts with page-relative indices, patched by resolvePageCounts.
    QVector<PendingPageCount> m_pending;
};

} // namespace

PageModel Paginate(const ReportLayout& layout, PipelineSet& pipelines, ScriptEngine& script,
                   const BuildOptions& options)
{
    // Fitted sizes are remembered for one run: its labels repeat the same texts.
    ClearTextFitCache();
    PageModel model = PaginatorImpl(layout, pipelines, script, options).run();
    // Cleared again after a run returns, so its entries do not carry into the next run.
    ClearTextFitCache();
    return model;
}

ReportBuilder::ReportBuilder(const ReportLayout& layout, PipelineSet& pipelines)
    : m_layout(layout), m_pipelines(pipelines)
{
}

ReportBuilder::~ReportBuilder() = default;

PageModel ReportBuilder::build(const BuildOptions& buildOptions)
{
    BuildOptions options = buildOptions;
    // Only the first build creates the script engine, fixes the print time and runs the layout's
    // script; later builds reuse them.
    if (!m_script) {
        // The print time fixed here serves every later build, so PrintDate and Date items agree
        // across them.
        m_printTime = options.printTime.isValid() ? options.printTime : Now();
        auto script = std::make_unique<ScriptEngine>(m_layout.name, m_layout.scriptTimeLimitMs);
        script->setPipelines(&m_pipelines);
        script->setGlobal(QStringLiteral("PrintDate"), script->toScriptValue(m_printTime));
        // The layout's start label is only a default; the script run below may change
        // Report.startLabel.
        if (m_layout.labels)
            script->global(QStringLiteral("Report"))
                .setProperty(QStringLiteral("startLabel"), m_layout.labels->startAt);
        // prepareScript runs before the layout script, so that script can use what it sets up.
        if (options.prepareScript)
            options.prepareScript(*script);
        script->run(m_layout.script);
        m_script = std::move(script); // a script that failed is not kept
    } else {
        // The pipelines hold the next data: no row of theirs is current yet.
        m_script->setPipelines(&m_pipelines);
    }
    // Overrides any print time passed to later builds.
    options.printTime = m_printTime;
    ScriptEngine& script = *m_script;
    // beforeOpenData runs on every build, before the pipelines are bound again.
    script.callEventIfDefined(QStringLiteral("beforeOpenData"));
    // The event may have refilled pipelines: their script objects start afresh, each
    // with its first row current (like a data set just opened), so a band that does not
    // loop over a link pipeline still reads its first row.
    script.setPipelines(&m_pipelines);
    // Empty pipelines are left without a current row.
    for (const QString& name : m_pipelines.names())
        if (const MemoryTable* t = m_pipelines.find(name); t && t->rowCount() > 0)
            script.setCurrentRecord(name, 0);
    return Paginate(m_layout, m_pipelines, script, options);
}

PageModel BuildReport(const ReportLayout& layout, PipelineSet& pipelines,
                      const BuildOptions& options)
{
    // A one-off builder: its script engine is discarded after this report.
    return ReportBuilder(layout, pipelines).build(options);
}

} // namespace galloran
