#pragma once
// Small helpers of the report engine's tests: a table from literal rows, the texts an item
// printed, the message of a report error.
#include "data/MemoryTable.h"
#include "reports/engine/PageModel.h"
#include "reports/engine/ReportError.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace enginetest
{

// A table with the given columns and rows, with no changes logged.
inline galloran::MemoryTable makeTable(const QStringList& columns, const QList<QVariantList>& rows)
{
    galloran::MemoryTable t;
    QVector<galloran::MemoryColumn> cols;
    for (const QString& c : columns)
        cols.append(galloran::MemoryColumn{c});
    t.setColumns(cols);
    for (const QVariantList& r : rows)
        t.appendRow(r);
    t.clearChanges();
    return t;
}

// Texts of the primitives of one item on a page, top to bottom.
inline QStringList texts(const galloran::Page& page, const QString& item)
{
    QStringList list;
    for (const galloran::Primitive* p : page.itemsNamed(item))
        list << p->text;
    return list;
}

// ... on every page, in page order.
inline QStringList texts(const galloran::PageModel& model, const QString& item)
{
    QStringList list;
    for (const galloran::Page& page : model.pages)
        list << texts(page, item);
    return list;
}

// The message of the ReportError `f` throws; "<no error>" when it throws none.
inline QString reportErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const galloran::ReportError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace enginetest
