#pragma once
// A report layout: page, optional label grid, bands and their items, and script code.
// Layouts are stored as JSON (docs/report-layouts.md); every length is in millimetres,
// font sizes in points. ReportLayout::fromJson() reads and checks a stored layout.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace galloran
{

struct FontSpec {
    QString family = QStringLiteral("Loma");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const FontSpec&) const = default;
};

struct BorderSpec {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
};

enum class ItemKind { Text, Field, Expression, System, Aggregate, Line, Rect, Image, Barcode };

struct LayoutItem {
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect; // mm, relative to the band's (or label's) top-left corner

    // Text-like items (Text, Field, Expression, System, Aggregate).
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool shrinkToFit = false; // lowers the font size until the text fits the box
    BorderSpec border;
    QColor background;  // invalid: transparent
    double padding = 0; // mm between the box and its text

    QString text;       // Text: the text; others: prefix-free fixed text is not used
    QString pipeline;   // Field, Aggregate, Image: pipeline name (default: main pipeline)
    QString field;      // Field, Aggregate, Image: column name
    QString format;     // display format (numbers, dates) or countBy line template
    QString expression; // Expression: a JavaScript expression
    QString system;     // System: PageNo, PageCount, PageNoOfCount, Date, DateTime
    QString function;   // Aggregate: count, sum, avg, min, max, countBy
    QString scope;      // Aggregate: group, page, report (default from the band)

    // Line and Rect.
    double lineWidth = 0.2; // mm
    QColor lineColor = Qt::black;

    // Image: embedded bytes, a file, or a blob column (pipeline/field).
    QImage image;
    QString imageFile;
    bool keepAspect = true;

    // Barcode: the value comes from `field` (and `pipeline`), `expression` or `text`.
    QString symbology;          // "code128", "qr", "datamatrix"
    int quietZone = -1;         // modules of white on each side; -1: the symbology's own
    bool humanReadable = false; // the value printed under the symbol
    QString errorCorrection;    // QR: "L", "M", "Q", "H"
    double moduleSize = 0;      // mm per module; 0: the largest that fits the box

    QString visibleIf; // JavaScript expression; the item prints when it is true
};

enum class BandKind {
    Title,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
    SubReport, // the rows of a link pipeline for each row of the main pipeline
    SubHeader, // the bands of a sub-report
    SubDetail,
    SubFooter
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;    // mm
    QString group;        // GroupHeader/GroupFooter: the main pipeline's column that groups
    bool newPage = false; // GroupHeader, Summary: start on a new page
    bool reprintOnNewPage = false; // GroupHeader: repeat at the top of a continued page
    bool printOnFirstPage = true;  // PageHeader, PageFooter
    bool stretch = false;          // grows to fit word-wrapped text items
    QString pipeline;              // Title, Summary: print once per row of this pipeline;
                                   // SubReport: the link pipeline it fills and prints
    QString visibleIf;             // JavaScript expression
    QVector<LayoutItem> items;

    // SubReport: the SQL text that fills its pipeline for each row of the main pipeline,
    // with {column} places for the main row's values, and its header, detail and footer
    // bands (SubHeader, SubDetail, SubFooter), each optional but the detail.
    QString sql;
    std::vector<Band> subBands;
    const Band* subBand(BandKind kind) const;
};

struct LabelGrid {
    int columns = 1;
    int rows = 1;
    double width = 0;  // mm of one label
    double height = 0; // mm
    double columnGap = 0;
    double rowGap = 0;
    int startAt = 1;         // first label used on the first sheet, from 1
    bool acrossFirst = true; // fill a row before the next row ("across") or columns ("down")
    int cellsPerPage() const { return columns * rows; }
};

// Bounds that keep a malformed or hostile layout from taking the program's memory and
// time: a layout beyond them stops the print with "layout too large" before any work.
// Real layouts stay far below them (a sticker has a dozen items, a list a few dozen).
struct LayoutLimits {
    static constexpr qsizetype maxBytes = 8 * 1024 * 1024; // the stored layout, pictures included
    static constexpr qsizetype maxText = 20000;            // characters of one text or expression
    static constexpr qsizetype maxScript = 1000000;        // characters of the layout's script
    static constexpr int maxItems = 5000;                  // items of all bands together
    static constexpr int maxLabels = 1000;                 // labels on one sheet
    static constexpr int maxPages = 2000;                  // pages of one print
    static constexpr qsizetype maxPrimitives = 1000000;    // things drawn in one print
    // Rows of a sub-report for one main row; fewer when the pages left cannot hold more.
    static constexpr qsizetype maxSubReportRows = 100000;
};

struct ReportLayout {
    QString name;
    QSizeF pageSize{210, 297}; // mm, orientation applied
    bool landscape = false;
    QMarginsF margins{6.35, 6.35, 6.35, 6.35};
    std::optional<LabelGrid> labels;
    QString mainPipeline = QStringLiteral("DBPipeline");
    QString script; // JavaScript run before the data is read
    int scriptTimeLimitMs = 10000;
    FontSpec defaultFont;
    QVector<Band> bands;

    const Band* band(BandKind kind) const; // first band of that kind, or null
    QStringList groupFields() const;       // outermost first, in order of appearance

    // Reads a JSON layout; `name` names the layout in error messages (the report name).
    // Throws ReportError on malformed JSON or an invalid layout.
    static ReportLayout fromJson(const QByteArray& json, const QString& name);
};

// Known page sizes in mm, portrait: "A4", "A5", "A3", "Letter", "Legal".
std::optional<QSizeF> NamedPageSize(const QString& name);

} // namespace galloran
