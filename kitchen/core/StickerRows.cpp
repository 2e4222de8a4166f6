#include "kitchen/core/StickerRows.h"

#include "kitchen/core/MealChanges.h"

#include <QHash>
#include <algorithm>

namespace galloran
{

namespace
{

QString textOf(const MemoryTable& rows, int r, int column)
{
    return column < 0 ? QString() : rows.text(r, column);
}

} // namespace

void FillOrderFingerprints(MemoryTable& rows)
{
    int fp = rows.columnIndex(QStringLiteral("order_fp"));
    if (fp < 0) {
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
    for (int r = 0; r < rows.rowCount(); ++r)
        rows.setValue(r, fp,
                      TrayFingerprint(textOf(rows, r, ward), textOf(rows, r, bed),
                                      textOf(rows, r, diet), textOf(rows, r, remark)));
}

QList<PrintedTray> TraysOfRows(const MemoryTable& rows)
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
    const int order = rows.columnIndex(QStringLiteral("ipt_food_menu_id"));
    QList<PrintedTray> out;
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
        t.npo = IsNpoDiet(t.diet);
        out << p;
    }
    // An admission's orders for a meal numbered as the change scan numbers them: by the
    // order's id when the rows give it, otherwise in row order.
    QHash<QString, QList<int>> byTray;
    for (int i = 0; i < out.size(); ++i)
        byTray[out[i].meal + u'\x1f' + out[i].tray.an] << i;
    for (QList<int>& list : byTray) {
        if (order >= 0)
            std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
                return rows.value(a, order).toLongLong() < rows.value(b, order).toLongLong();
            });
        int n = 0;
        for (int i : list)
            out[i].tray.orderNo = ++n;
    }
    return out;
}

} // namespace galloran
