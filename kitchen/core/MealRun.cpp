#include "kitchen/core/MealRun.h"

#include "data/QueryHelpers.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "reports/core/ReportBuild.h"
#include "thai/ThaiDate.h"

#include <QHash>
#include <QLocale>
#include <memory>

namespace galloran
{

namespace
{

QString wardCondition(const QString& column, const QStringList& wards)
{
    if (wards.isEmpty())
        return {};
    return QStringLiteral(" and ") + column + QStringLiteral(" in (") + SqlLiteralList(wards) +
           QStringLiteral(")");
}

// No order of the admission `an` for the meal and weekday.
QString noOrderCondition(const QString& an, const QString& meal, const QString& weekday)
{
    return QStringLiteral("not exists (select 1 from ipt_food_menu f where f.an = ") + an +
           QStringLiteral(" and f.meal = \"") + SqlText(meal) +
           QStringLiteral("\" and f.date_id = \"") + SqlText(weekday) + QStringLiteral("\")");
}

QList<WardEntry> wardsOf(const MemoryTable& t)
{
    QList<WardEntry> out;
    for (int r = 0; r < t.rowCount(); ++r)
        out.append({t.text(r, 0), t.text(r, 1)});
    return out;
}

// What a ward's separator names besides the ward: the meal and its day, and how much
// the ward's pages hold.
struct SeparatorText {
    QString meal;  // "มื้อกลางวัน  วันพุธ 12 มิ.ย. 67"
    QString count; // "30 ที่"
};

// A label printer cannot print the outer 3 to 4 mm of a label: the separator's frame and
// texts stay at least this far inside its cell, as the sticker layouts' own items do.
constexpr double kLabelSafeMm = 4.0;

// The separator label of a ward: its name in large type in a frame, the meal and day, the
// ward code and the number of stickers, all inside the label's printable area.
// `scale` enlarges type and lines for a separator page.
QList<Primitive> separatorItems(const QRectF& cell, const WardEntry& ward,
                                const SeparatorText& text, double scale = 1)
{
    Primitive frame;
    frame.kind = Primitive::Kind::Rect;
    frame.itemName = QStringLiteral("separator");
    frame.lineWidth = 0.8;
    // The outer edge of the line on the safe margin.
    const double inset = kLabelSafeMm + frame.lineWidth / 2;
    frame.rect = cell.adjusted(inset, inset, -inset, -inset);

    const QRectF inner = frame.rect.adjusted(scale, scale, -scale, -scale);
    Primitive name;
    name.kind = Primitive::Kind::Text;
    name.itemName = QStringLiteral("separator_ward");
    name.text = ward.name.isEmpty() ? ward.ward : ward.name;
    name.font.family = QStringLiteral("Garuda");
    name.font.size = 14 * scale;
    name.font.bold = true;
    name.align = Qt::AlignCenter;
    name.wordWrap = true; // two lines at most
    name.rect = QRectF(inner.left(), inner.top(), inner.width(), inner.height() - 10.5 * scale);

    Primitive meal = name;
    meal.itemName = QStringLiteral("separator_meal");
    meal.text = text.meal;
    meal.font.size = 10 * scale;
    meal.wordWrap = false;
    meal.rect = QRectF(inner.left(), name.rect.bottom(), inner.width(), 5.5 * scale);

    Primitive detail = meal;
    detail.itemName = QStringLiteral("separator_detail");
    detail.text = QStringLiteral("หอผู้ป่วย ") + ward.ward + QStringLiteral("  ") + text.count;
    detail.font.size = 9 * scale;
    detail.font.bold = false;
    detail.rect = QRectF(inner.left(), meal.rect.bottom(), inner.width(), 5 * scale);
    return {frame, name, meal, detail};
}

// A ward's pages in the run. On a label sheet the first label (left free by the build)
// is the ward's separator. A list of pages needs no sheet of its own: its first page's
// heading names the ward; only a layout whose first page does not name it gets a
// separator page in front.
void addWardPages(PageModel& out, const BuiltReport& built, const WardEntry& ward,
                  const SeparatorText& text)
{
    QList<Page> pages = built.pages.pages;
    if (pages.isEmpty())
        return;
    if (built.layout.labels) {
        const LabelGrid& g = *built.layout.labels;
        const QRectF cell(built.layout.margins.left(), built.layout.margins.top(), g.width,
                          g.height);
        pages.first().items.append(separatorItems(cell, ward, text));
    } else if (!pages.first().text().contains(ward.name.isEmpty() ? ward.ward : ward.name)) {
        Page separator;
        separator.size = pages.first().size;
        const QRectF sheet(QPointF(0, 0), separator.size);
        separator.items = separatorItems(
            sheet.adjusted(15, sheet.height() / 3, -15, -sheet.height() / 3), ward, text, 2);
        pages.prepend(separator);
    }
    if (out.pages.isEmpty())
        out.landscape = built.pages.landscape;
    out.pages.append(pages);
}

// "มื้อกลางวัน  วันพุธ 12 มิ.ย. 67": the meal's name and its day (the weekday alone when
// the run has no date).
QString mealAndDay(const QString& meal, const QString& weekday, const QDate& date)
{
    const QVariant name = GetSQLVariantData(QStringLiteral("select name from meal where meal=\"") +
                                            SqlText(meal) + QStringLiteral("\""));
    const QLocale thai(QLocale::Thai, QLocale::Thailand);
    QString day;
    if (date.isValid())
        day = thai.dayName(date.dayOfWeek()) + u' ' +
              FormatThaiDate(QStringLiteral("d mmm yy"), QDateTime(date, QTime(0, 0)));
    else if (const int n = weekday.toInt(); n >= 1 && n <= 7)
        day = thai.dayName(n);
    return QStringLiteral("มื้อ") + (name.isNull() ? meal : name.toString()) + QStringLiteral("  ") +
           day;
}

QString kindText(MealRunKind kind)
{
    switch (kind) {
    case MealRunKind::Stickers:
        return QStringLiteral("stickers");
    case MealRunKind::FoodList:
        return QStringLiteral("food list");
    case MealRunKind::Census:
        return QStringLiteral("census");
    case MealRunKind::NoOrder:
        return QStringLiteral("no-order list");
    }
    return {};
}

} // namespace

QList<WardEntry> AllWards()
{
    MemoryTable t;
    GetSQLData(QStringLiteral("select ward, name from ward order by ward"), t);
    return wardsOf(t);
}

QList<WardEntry> WardsByCode(const QStringList& codes)
{
    QList<WardEntry> out;
    if (codes.isEmpty())
        return out;
    MemoryTable t;
    GetSQLData(QStringLiteral("select ward, name from ward where 1=1") +
                   wardCondition(QStringLiteral("ward"), codes) + QStringLiteral(" order by ward"),
               t);
    out = wardsOf(t);
    for (const QString& code : codes) {
        const bool known = std::any_of(out.cbegin(), out.cend(),
                                       [&](const WardEntry& w) { return w.ward == code; });
        if (!known)
            throw MealRunError(QStringLiteral("unknown ward \"%1\"").arg(code));
    }
    return out;
}

QString CensusStatement(const QString& meal, const QString& weekday, const QStringList& wards)
{
    const QString M = SqlText(meal);
    const QString WD = SqlText(weekday);
    QString counts; // one column per diet line, as the board counts it
    for (const DietLine& line : DietLines())
        counts += QStringLiteral("count(case when ") +
                  DietLineCondition(line, QStringLiteral("m.nutrition_items_id")) +
                  QStringLiteral(" then 1 end) as ") + line.field() + QStringLiteral(", ");
    return QStringLiteral("select w.ward, w.name as ward_name, ") + counts +
           QStringLiteral("(select count(*) from ipt x where x.ward = w.ward and x.dchstts is null "
                          "and ") +
           noOrderCondition(QStringLiteral("x.an"), meal, weekday) +
           QStringLiteral(") as no_order, "
                          "count(m.an) as total "
                          "from ward w "
                          "left join ipt i on i.ward = w.ward and i.dchstts is null "
                          "left join ipt_food_menu m on m.an = i.an and m.meal = \"") +
           M + QStringLiteral("\" and m.date_id = \"") + WD + QStringLiteral("\" where 1=1") +
           wardCondition(QStringLiteral("w.ward"), wards) +
           QStringLiteral(" group by w.ward, w.name order by w.ward");
}

void LoadCensus(const QString& meal, const QString& weekday, const QStringList& wards,
                MemoryTable& census)
{
    GetSQLData(CensusStatement(meal, weekday, wards), census);
}

void AppendCensusTotals(MemoryTable& census)
{
    QVariantList totals(census.columnCount());
    for (int c = 0; c < census.columnCount(); ++c) {
        const QString name = census.columns().at(c).name;
        if (name == u"ward")
            totals[c] = QString();
        else if (name == u"ward_name")
            totals[c] = QStringLiteral("รวม");
        else {
            qlonglong sum = 0;
            for (int r = 0; r < census.rowCount(); ++r)
                sum += census.value(r, c).toLongLong();
            totals[c] = sum;
        }
    }
    census.appendRow(totals);
    census.clearChanges();
}

void AddMealOrderColumns(MemoryTable& board, const QString& ward, const QString& meal,
                         const QString& weekday)
{
    // The remark and the order of entry where the database keeps them.
    const OrderColumns optional = OptionalOrderColumns();
    MemoryTable orders;
    GetSQLData(QStringLiteral("select m.an, s.name, m.nutrition_items_id, ") +
                   optional.remarkOf(QStringLiteral("m")) +
                   QStringLiteral(" from ipt_food_menu m "
                                  "join ipt i on i.an = m.an left join nutrition_items s on "
                                  "s.nutrition_items_id = m.nutrition_items_id where i.ward = \"") +
                   SqlText(ward) + QStringLiteral("\" and i.dchstts is null and m.meal = \"") +
                   SqlText(meal) + QStringLiteral("\" and m.date_id = \"") + SqlText(weekday) +
                   QStringLiteral("\" order by m.an, ") +
                   optional.entryOrderOf(QStringLiteral("m")),
               orders);
    struct Order {
        QStringList diets, remarks;
        bool npo = false;
    };
    QHash<QString, Order> byAn;
    for (int r = 0; r < orders.rowCount(); ++r) {
        Order& o = byAn[orders.text(r, 0)];
        if (!orders.isNull(r, QStringLiteral("name")))
            o.diets << orders.text(r, 1);
        if (IsNpoItem(orders.text(r, 2)))
            o.npo = true;
        const QString remark = orders.text(r, 3).trimmed();
        if (!remark.isEmpty() && !o.remarks.contains(remark))
            o.remarks << remark;
    }

    // The three columns are filled in place: the board keeps its rows (a copy of a
    // 2,000-patient ward's table was the peak of the window's memory).
    const QStringList added = MealOrderFields();
    int column[3];
    for (int i = 0; i < 3; ++i) {
        MemoryColumn c;
        c.name = added.at(i);
        column[i] = board.addColumn(c);
    }
    const int an = board.columnIndex(QStringLiteral("an"));
    const Order none;
    for (int r = 0; r < board.rowCount(); ++r) {
        const auto it = an < 0 ? byAn.constEnd() : byAn.constFind(board.text(r, an));
        const Order& o = it == byAn.constEnd() ? none : *it;
        // An admission without an order, or without a diet or a remark, gets NULL.
        board.fill(r, column[0],
                   o.diets.isEmpty() ? QVariant() : QVariant(o.diets.join(QStringLiteral(" + "))));
        board.fill(r, column[1], o.npo ? QVariant(QStringLiteral("Y")) : QVariant());
        board.fill(r, column[2],
                   o.remarks.isEmpty() ? QVariant() : QVariant(o.remarks.join(QStringLiteral("; "))));
    }
    board.clearChanges();
}

QStringList MealOrderFields()
{
    return {QStringLiteral("meal_diet"), QStringLiteral("meal_npo"), QStringLiteral("meal_remark")};
}

void ClearMealOrderColumns(MemoryTable& board)
{
    for (const QString& name : MealOrderFields()) {
        const int c = board.columnIndex(name);
        for (int r = 0; c >= 0 && r < board.rowCount(); ++r)
            board.fill(r, c, QVariant());
    }
    board.clearChanges();
}

QString NoOrderStatement(const QString& meal, const QString& weekday, const QStringList& wards)
{
    return QStringLiteral(
               "select i.ward, w.name as ward_name, ia.bedno, "
               "concat(coalesce(p.pname, \"\"), coalesce(p.fname, \"\"), \" \", coalesce(p.lname, "
               "\"\")) as ptname, "
               "i.hn, i.an from ") +
           AdmittedIn(QStringLiteral("i"), wards) +
           QStringLiteral(
               " left join iptadm ia on ia.an = i.an left join patient p on p.hn = i.hn "
               "left join ward w on w.ward = i.ward "
               "where i.dchstts is null and ") +
           noOrderCondition(QStringLiteral("i.an"), meal, weekday) +
           wardCondition(QStringLiteral("i.ward"), wards) +
           QStringLiteral(" order by i.ward, lpad(ia.bedno, 5, \"0\"), i.an");
}

void LoadNoOrder(const QString& meal, const QString& weekday, const QStringList& wards,
                 MemoryTable& list)
{
    GetSQLData(NoOrderStatement(meal, weekday, wards), list);
}

QString MealRunTemplate(MealRunKind kind)
{
    switch (kind) {
    case MealRunKind::Stickers:
        return QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan");
    case MealRunKind::FoodList:
        return QStringLiteral("IPD-Nutrition-List-Summary-1-korvan");
    case MealRunKind::Census:
        return QStringLiteral("IPD-Meal-Census-1-korvan");
    case MealRunKind::NoOrder:
        return QStringLiteral("IPD-Meal-No-Order-1-korvan");
    }
    return {};
}

QString QuotedWardList(const QList<WardEntry>& wards)
{
    QStringList codes;
    for (const WardEntry& w : wards)
        codes << w.ward;
    return SqlLiteralList(codes);
}

MealRunResult BuildMealRun(const MealRunRequest& r, const MealRunProgress& progress)
{
    auto say = [&](const QString& line) {
        if (progress)
            progress(line);
    };
    const QString name = MealRunTemplate(r.kind);
    // The templates splice their values between double quotes: codes go in their
    // SqlText() form, as the print buttons pass them.
    const QString meal = SqlText(r.meal);
    const QString weekday = SqlText(r.weekday);
    MealRunResult result;
    result.pages.layoutName = name;

    if (r.kind == MealRunKind::Census || r.kind == MealRunKind::NoOrder) {
        if (r.wards.isEmpty())
            throw MealRunError(QStringLiteral("no ward chosen"));
        // The sixth value is the meal's day (yyyy-mm-dd), as for the other templates.
        const BuiltReport built = BuildReportWithParam(
            name, {meal, weekday, QuotedWardList(r.wards), QString(), QString(),
                   r.date.isValid() ? r.date.toString(Qt::ISODate) : QString()});
        result.pages = built.pages;
        for (const WardEntry& w : r.wards)
            result.printedWards << w.ward;
        say(QStringLiteral("%1: %2 wards, %3 rows, %4 pages")
                .arg(kindText(r.kind))
                .arg(r.wards.size())
                .arg(built.rows)
                .arg(built.pages.pages.size()));
        return result;
    }

    BuildOptions options;
    options.startLabel = 2; // label layouts: the first label names the ward
    if (r.kind == MealRunKind::Stickers) {
        options.prepareRows = [&](MemoryTable& rows) {
            FillOrderFingerprints(rows);
            if (r.check)
                ApplyTrayCheck(rows, *r.check, r.date, &result.unmapped);
        };
    }
    // The template is prepared once for the run (its row, declarations, working files,
    // layout and script engine); each ward builds it with its own values and rows.
    std::unique_ptr<PreparedReport> prepared;
    QString separatorMeal; // asked once, for the first ward with pages
    int n = 0;
    for (const WardEntry& w : r.wards) {
        ++n;
        const QString ward = SqlText(w.ward);
        // The sixth value is the meal's day (yyyy-mm-dd), as the board passes it.
        const QString day = r.date.isValid() ? r.date.toString(Qt::ISODate) : QString();
        const QStringList values =
            r.kind == MealRunKind::Stickers
                ? QStringList{meal, weekday, ward, QStringLiteral("%"), QString(), day}
                : QStringList{ward, meal, weekday, ward, QStringLiteral("%"), day};
        if (!prepared)
            prepared = std::make_unique<PreparedReport>(name, values);
        const BuiltReport built = prepared->build(values, options);
        const QString head =
            QStringLiteral("[%1/%2] ward %3 %4: ").arg(n).arg(r.wards.size()).arg(w.ward, w.name);
        if (built.rows == 0) {
            result.emptyWards << w.ward;
            say(head + QStringLiteral("no orders, nothing printed"));
            continue;
        }
        const int before = int(result.pages.pages.size());
        if (separatorMeal.isEmpty())
            separatorMeal = mealAndDay(r.meal, r.weekday, r.date);
        addWardPages(
            result.pages, built, w,
            {separatorMeal, QStringLiteral("%1 %2")
                                .arg(built.rows)
                                .arg(r.kind == MealRunKind::Stickers ? QStringLiteral("ที่")
                                                                     : QStringLiteral("รายการ"))});
        result.printedWards << w.ward;
        if (r.kind == MealRunKind::Stickers)
            result.trays << TraysOfRows(built.data, r.date);
        say(head + QStringLiteral("%1 rows, %2 pages")
                       .arg(built.rows)
                       .arg(result.pages.pages.size() - before));
    }
    return result;
}

} // namespace galloran
