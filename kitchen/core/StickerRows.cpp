/*
 * Prepares sticker report rows for the ledger. FillOrderFingerprints gives each row an order_fp
 * value from its ward, bed, diet and remark, adding that column when the table lacks it.
 * TraysOfRows turns the rows into PrintedTray entries and numbers the orders of each admission and
 * meal. It numbers them first in row order, then, for admissions with several rows, as
 * CurrentTrays numbers them, so that an unchanged order keeps its number. Columns that are absent
 * read as null text, and a table without an "an" column yields no trays.
 */
#include "kitchen/core/StickerRows.h"

#include "kitchen/core/DietLines.h"
#include "kitchen/core/MealChanges.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace galloran
{

namespace
{

QString textOf(const MemoryTable& rows, int r, int column)
{
    // A negative index means the column is absent, and it reads as a null string.
    return column < 0 ? QString() : rows.text(r, column);
}

} // namespace

void FillOrderFingerprints(MemoryTable& rows)
{
    int fp = rows.columnIndex(QStringLiteral("order_fp"));
    if (fp < 0) {
        // The rows are copied out first, then appended again after setColumns with a null value
        // for the new column.
        QVector<MemoryColumn> columns = rows.columns();
        MemoryColumn c;
        c.name = QStringLiteral("order_fp");
        columns << c;
        QList<QVariantList> data;
        for (int r = 0; r < rows.rowCount(); ++r) {
            QVariantList row;
            for (int col = 0; col < rows.columnCount(); ++col)
                row << rows.value(r, col);
            row << QVariant();
            data << row;
        }
        rows.setColumns(columns);
        for (const QVariantList& row : data)
            rows.appendRow(row);
        fp = rows.columnIndex(QStringLiteral("order_fp"));
    }
    const int ward = rows.columnIndex(QStringLiteral("ward"));
    const int bed = rows.columnIndex(QStringLiteral("bedno"));
    const int diet = rows.columnIndex(QStringLiteral("diet"));
    const int remark = rows.columnIndex(QStringLiteral("food_remark"));
    // Every row is filled, even when order_fp already existed.
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.setValue(r, fp,
                      TrayFingerprint(textOf(rows, r, ward), textOf(rows, r, bed),
                                      textOf(rows, r, diet), textOf(rows, r, remark)));
}

QList<PrintedTray> TraysOfRows(const MemoryTable& rows, const QDate& date)
{
    const int an = rows.columnIndex(QStringLiteral("an"));
    const int hn = rows.columnIndex(QStringLiteral("hn"));
    const int ptname = rows.columnIndex(QStringLiteral("ptname"));
    const int ward = rows.columnIndex(QStringLiteral("ward"));
    const int wardName = rows.columnIndex(QStringLiteral("ward_name"));
    const int bed = rows.columnIndex(QStringLiteral("bedno"));
    const int diet = rows.columnIndex(QStringLiteral("diet"));
    const int remark = rows.columnIndex(QStringLiteral("food_remark"));
    const int meal = rows.columnIndex(QStringLiteral("meal"));
    const int item = rows.columnIndex(QStringLiteral("nutrition_items_id"));
    const int check = rows.columnIndex(QStringLiteral("check_code"));
    QList<PrintedTray> out;
    // Without an AN column no tray can be keyed, so nothing is returned.
    if (an < 0)
        return out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        PrintedTray p;
        p.meal = textOf(rows, r, meal);
        TrayState& t = p.tray;
        t.an = rows.text(r, an);
        t.hn = textOf(rows, r, hn);
        t.ptname = textOf(rows, r, ptname);
        t.ward = textOf(rows, r, ward);
        t.wardName = textOf(rows, r, wardName);
        t.bed = textOf(rows, r, bed);
        t.diet = textOf(rows, r, diet);
        t.remark = textOf(rows, r, remark);
        // Nothing by mouth as the diet lines define it (the item's code).
        t.dietItem = textOf(rows, r, item);
        // npo is false when the item column is absent.
        t.npo = item >= 0 && IsNpoItem(t.dietItem);
        // What the tray check put on the paper (rows built without it: unknown).
        if (check >= 0) {
            t.check = rows.text(r, check);
            // A present column with a null value becomes an empty, non-null string; only an absent
            // column leaves check null, meaning unknown.
            if (t.check.isNull())
                t.check = QLatin1String("");
        }
        out << p;
    }
    // Rows of one admission and meal, in row order: numbered 1, 2, ... first.
    QHash<QString, QList<int>> byTray;
    // The key is meal, a unit separator, then AN; three lunch rows for AN A get orderNo 1, 2 and
    // 3.
    for (int i = 0; i < out.size(); ++i)
        byTray[out[i].meal + u'\x1f' + out[i].tray.an] << i;
    QHash<QString, QStringList> several; // meal -> ANs with several rows
    QHash<QString, QStringList> wardsOf; // meal -> their wards
    for (auto it = byTray.cbegin(); it != byTray.cend(); ++it) {
        int n = 0;
        for (int i : *it)
            out[i].tray.orderNo = ++n;
        // Only admissions with more than one row are renumbered below, and their wards limit the
        // CurrentTrays query.
        if (it->size() > 1) {
            const TrayState& t = out[it->first()].tray;
            several[out[it->first()].meal] << t.an;
            if (!wardsOf[out[it->first()].meal].contains(t.ward))
                wardsOf[out[it->first()].meal] << t.ward;
        }
    }
    // Then as the change scan numbers those admissions' orders.
    for (auto m = several.cbegin(); m != several.cend(); ++m) {
        QHash<QString, QList<TrayState>> now;
        // One CurrentTrays call per meal, keeping only the admissions collected in several.
        for (const TrayState& t : CurrentTrays(m.key(), date, wardsOf.value(m.key())))
            if (m->contains(t.an))
                now[t.an] << t;
        for (const QString& an : *m) {
            QList<TrayState> free = now.value(an);
            QList<int> unmatched;
            QSet<int> taken;
            for (int i : byTray.value(m.key() + u'\x1f' + an)) {
                // A row takes the first current tray with the same diet and remark, and each
                // current tray is used at most once.
                const auto it = std::find_if(free.begin(), free.end(), [&](const TrayState& t) {
                    return t.diet == out[i].tray.diet && t.remark == out[i].tray.remark;
                });
                if (it == free.end()) {
                    unmatched << i;
                    continue;
                }
                out[i].tray.orderNo = it->orderNo;
                taken.insert(it->orderNo);
                free.erase(it);
            }
            // Rows whose order changed since: the numbers left, in row order.
            int next = 0;
            // Unmatched rows take the smallest numbers not yet taken: if the matched rows took 2,
            // two unmatched rows get 1 and 3.
            for (int i : unmatched) {
                do
                    ++next;
                while (taken.contains(next));
                out[i].tray.orderNo = next;
                taken.insert(next);
            }
        }
    }
    return out;
}

} // namespace galloran
