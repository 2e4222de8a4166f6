#include "kitchen/core/MealRun.h"

#include "data/QueryHelpers.h"
#include "reports/ReportPrint.h"

#include <QHash>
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

// The separator of a ward: a label cell or a page with the ward's name in large type.
QList<Primitive> separatorItems(const QRectF& cell, const WardEntry& ward, const QString& detail)
{
    Primitive frame;
    frame.kind = Primitive::Kind::Rect;
    frame.itemName = QStringLiteral("separator");
    frame.rect = cell.adjusted(1.5, 1.5, -1.5, -1.5);
    frame.lineWidth = 0.8;

    // A label carries the name in two lines at most; a page in large type.
    const bool label = cell.height() < 100;
    const double nameHeight = label ? cell.height() * 0.5 : 40;
    Primitive name;
    name.kind = Primitive::Kind::Text;
    name.itemName = QStringLiteral("separator_ward");
    name.text = ward.name.isEmpty() ? ward.ward : ward.name;
    name.font.family = QStringLiteral("Garuda");
    name.font.size = label ? 14 : 30;
    name.font.bold = true;
    name.align = Qt::AlignCenter;
    name.wordWrap = true;
    name.rect = QRectF(cell.left() + 3, cell.top() + 3, cell.width() - 6, nameHeight);

    Primitive more = name;
    more.itemName = QStringLiteral("separator_detail");
    more.text = QStringLiteral("หอผู้ป่วย ") + ward.ward + QStringLiteral("  ") + detail;
    more.font.size = label ? 10 : 18;
    more.font.bold = false;
    more.wordWrap = false;
    more.rect = QRectF(cell.left() + 3, name.rect.bottom() + 1, cell.width() - 6, label ? 6 : 12);
    return {frame, name, more};
}

void addWardPages(PageModel& out, const BuiltReport& built, const WardEntry& ward,
                  const QString& detail)
{
    QList<Page> pages = built.pages.pages;
    if (pages.isEmpty())
        return;
    if (built.layout.labels) {
        // Built from the second label: the first label of the ward's first sheet names it.
        const LabelGrid& g = *built.layout.labels;
        const QRectF cell(built.layout.margins.left(), built.layout.margins.top(), g.width,
                          g.height);
        pages.first().items.append(separatorItems(cell, ward, detail));
    } else {
        Page separator;
        separator.size = pages.first().size;
        const QRectF sheet(QPointF(0, 0), separator.size);
        separator.items = separatorItems(
            sheet.adjusted(15, sheet.height() / 3, -15, -sheet.height() / 3), ward, detail);
        pages.prepend(separator);
    }
    if (out.pages.isEmpty())
        out.landscape = built.pages.landscape;
    out.pages.append(pages);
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
    return QStringLiteral(
               "select w.ward, w.name as ward_name, "
               "count(case when m.nutrition_items_id=\"1\" then 1 end) as diet_1, "
               "count(case when m.nutrition_items_id=\"2\" then 1 end) as diet_2, "
               "count(case when m.nutrition_items_id not in(\"1\",\"2\",\"29\",\"20\",\"28\") then "
               "1 end) as diet_3, "
               "count(case when m.nutrition_items_id=\"29\" then 1 end) as diet_4, "
               "count(case when m.nutrition_items_id=\"20\" then 1 end) as diet_5, "
               "count(case when m.nutrition_items_id=\"28\" then 1 end) as diet_6, "
               "(select count(*) from ipt x where x.ward = w.ward and x.dchstts is null and ") +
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
    MemoryTable orders;
    GetSQLData(QStringLiteral(
                   "select m.an, s.name, m.nutrition_items_id, m.food_remark from ipt_food_menu m "
                   "join ipt i on i.an = m.an left join nutrition_items s on "
                   "s.nutrition_items_id = m.nutrition_items_id where i.ward = \"") +
                   SqlText(ward) + QStringLiteral("\" and i.dchstts is null and m.meal = \"") +
                   SqlText(meal) + QStringLiteral("\" and m.date_id = \"") + SqlText(weekday) +
                   QStringLiteral("\" order by m.an, m.ipt_food_menu_id"),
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
        if (orders.text(r, 2) == u"29")
            o.npo = true;
        const QString remark = orders.text(r, 3).trimmed();
        if (!remark.isEmpty() && !o.remarks.contains(remark))
            o.remarks << remark;
    }

    static const QStringList added{QStringLiteral("meal_diet"), QStringLiteral("meal_npo"),
                                   QStringLiteral("meal_remark")};
    QVector<MemoryColumn> columns;
    QList<int> kept;
    for (int c = 0; c < board.columnCount(); ++c) {
        if (added.contains(board.columns().at(c).name))
            continue;
        columns << board.columns().at(c);
        kept << c;
    }
    for (const QString& name : added) {
        MemoryColumn c;
        c.name = name;
        columns << c;
    }
    const int an = board.columnIndex(QStringLiteral("an"));
    QList<QVariantList> rows;
    for (int r = 0; r < board.rowCount(); ++r) {
        QVariantList row;
        for (int c : kept)
            row << board.value(r, c);
        const auto it = an < 0 ? byAn.constEnd() : byAn.constFind(board.text(r, an));
        if (it == byAn.constEnd()) {
            row << QVariant() << QVariant() << QVariant();
        } else {
            row << (it->diets.isEmpty() ? QVariant()
                                        : QVariant(it->diets.join(QStringLiteral(" + "))))
                << (it->npo ? QVariant(QStringLiteral("Y")) : QVariant())
                << (it->remarks.isEmpty() ? QVariant()
                                          : QVariant(it->remarks.join(QStringLiteral("; "))));
        }
        rows << row;
    }
    board.setColumns(columns);
    for (const QVariantList& row : rows)
        board.appendRow(row);
    board.clearChanges();
}

QString NoOrderStatement(const QString& meal, const QString& weekday, const QStringList& wards)
{
    return QStringLiteral(
               "select i.ward, w.name as ward_name, ia.bedno, "
               "concat(coalesce(p.pname, \"\"), coalesce(p.fname, \"\"), \" \", coalesce(p.lname, "
               "\"\")) as ptname, "
               "i.hn, i.an "
               "from ipt i left join iptadm ia on ia.an = i.an left join patient p on p.hn = i.hn "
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
        const BuiltReport built =
            BuildReportWithParam(name, {meal, weekday, QuotedWardList(r.wards)});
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
    if (r.kind == MealRunKind::Stickers)
        options.prepareRows = FillOrderFingerprints;
    // The template is prepared once for the run (its row, declarations, working files,
    // layout and script engine); each ward builds it with its own values and rows.
    std::unique_ptr<PreparedReport> prepared;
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
        addWardPages(result.pages, built, w,
                     QStringLiteral("%1 %2")
                         .arg(built.rows)
                         .arg(r.kind == MealRunKind::Stickers ? QStringLiteral("ที่")
                                                              : QStringLiteral("รายการ")));
        result.printedWards << w.ward;
        if (r.kind == MealRunKind::Stickers)
            result.trays << TraysOfRows(built.data);
        say(head + QStringLiteral("%1 rows, %2 pages")
                       .arg(built.rows)
                       .arg(result.pages.pages.size() - before));
    }
    return result;
}

} // namespace galloran
