#pragma once
// The kitchen's six diet count lines, in one table: which diet items
// (`nutrition_items_id`) each line counts, its caption, and which line is nothing by
// mouth. Everything that counts or names the lines is derived from it: the board's count
// statements and labels, the census statement and its grid, the NPO cells of the board
// and the NPO test of the change-only run. The report templates stored in the database
// (the printed census, the stickers) carry copies of their own.
#include <QList>
#include <QString>
#include <QStringList>

namespace galloran
{

struct DietLine {
    int number = 0;  // 1..6, the order of the board's count labels
    QString caption; // "1. อาหารธรรมดา"
    // The diet item codes the line counts; empty: every item no other line lists.
    QStringList items;
    bool npo = false; // nothing by mouth

    bool others() const { return items.isEmpty(); }
    // The census column of the line: "diet_1" .. "diet_6".
    QString field() const;
};

// The six lines in the order of their numbers.
const QList<DietLine>& DietLines();

// The items listed by the lines, in line order ("1","2","29","20","28"): what the
// "others" line leaves out.
QStringList ListedDietItems();

// The condition of a line on the diet item column `column` as the statements write it:
// `m.nutrition_items_id="1"`, `m.nutrition_items_id in("20","21")`, or for the others line
// `m.nutrition_items_id not in("1","2","29","20","28")`.
QString DietLineCondition(const DietLine& line, const QString& column);

// Whether a diet item means nothing by mouth: one of the items of the NPO line.
bool IsNpoItem(const QString& item);

} // namespace galloran
