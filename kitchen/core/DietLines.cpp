/*
 * Turns the diet line table into SQL conditions and item lookups. DietLines builds the table once,
 * as a function-local static, and every other function reads it. ListedDietItems flattens the item
 * codes in line order; DietLineCondition picks equality, an in-list, or, for the others line, a
 * not-in over every listed code.
 */
#include "kitchen/core/DietLines.h"

namespace galloran
{

namespace
{

// The item codes between double quotes, joined by commas: "1","2".
QString quotedItems(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << u'"' + item + u'"';
    return quoted.join(u',');
}

} // namespace

QString DietLine::field() const
{
    return QStringLiteral("diet_%1").arg(number);
}

const QList<DietLine>& DietLines()
{
    // The codes are the hospital system's diet items; line 3 counts every other item.
    static const QList<DietLine> lines{
        {1, QStringLiteral("1. อาหารธรรมดา"), {QStringLiteral("1")}, false},
        {2, QStringLiteral("2. อาหารอ่อน"), {QStringLiteral("2")}, false},
        {3, QStringLiteral("3. อาหารอื่นๆ"), {}, false},
        {4, QStringLiteral("4. งดอาหาร NPO"), {QStringLiteral("29")}, true},
        {5, QStringLiteral("5. อาหารธรรมดา-เบาหวาน"), {QStringLiteral("20")}, false},
        {6, QStringLiteral("6. อาหารธรรมดา-เบาหวาน-จืด"), {QStringLiteral("28")}, false},
    };
    return lines;
}

QStringList ListedDietItems()
{
    QStringList out;
    // The others line has no items and adds nothing here, so the result is the codes of the five
    // other lines.
    for (const DietLine& line : DietLines())
        out << line.items;
    return out;
}

QString DietLineCondition(const DietLine& line, const QString& column)
{
    // The others line excludes every listed code, so it counts whatever no other line claims. A
    // line with one code gives `m.x="1"`; a line with two codes gives `m.x in("a","b")`.
    if (line.others())
        return column + QStringLiteral(" not in(") + quotedItems(ListedDietItems()) + u')';
    if (line.items.size() == 1)
        return column + QStringLiteral("=") + quotedItems(line.items);
    return column + QStringLiteral(" in(") + quotedItems(line.items) + u')';
}

bool IsNpoItem(const QString& item)
{
    // An item of a line without the npo flag gives false, and so does an item no line lists.
    for (const DietLine& line : DietLines())
        if (line.npo && line.items.contains(item))
            return true;
    return false;
}

} // namespace galloran
