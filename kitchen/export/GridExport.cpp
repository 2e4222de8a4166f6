/*
 * Exports what a DataGrid shows to an Excel file and opens it. GridSheet copies the visible
 * columns in header order with their captions, widths and money flag, and typedValue turns text
 * from the driver back into numbers and times. ExportSheetToExcel writes the sheet to one file in
 * the temporary folder, reports any failure in a message, and opens the file with the opener set
 * by SetFileOpener or with the desktop's association. InstallExportMenu adds this export as an
 * action to the grid's popup menu.
 */
#include "kitchen/export/GridExport.h"

#include "data/Notify.h"
#include "data/Workstation.h"
#include "ui/DataGrid.h"
#include "ui/Handler.h"

#include <QAction>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTime>

namespace galloran
{

namespace
{

FileOpener& opener()
{
    // A function-local static: the opener set by SetFileOpener is shared by every export.
    static SeamSlot<FileOpener> slot;
    return slot.get();
}

bool openFile(const QUrl& url)
{
    // When no opener is set, the desktop's file association opens the file.
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

// The driver hands some columns over as text: DECIMAL (to keep its digits) and TIME (which
// may exceed a day). Such cells still export as numbers and times of day.
QVariant typedValue(const QVariant& v, const MemoryTable& table, const QString& field)
{
    // Only non-null text belonging to a named field is converted; every other value passes through
    // unchanged.
    if (IsNullValue(v) || v.typeId() != QMetaType::QString || field.isEmpty())
        return v;
    const int i = table.columnIndex(field);
    if (i < 0)
        return v;
    const MemoryColumn& column = table.columns().at(i);
    if (column.isNumeric()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        // Text that does not parse as a number, such as "1,234.50" with its comma, stays text.
        return ok ? QVariant(d) : v;
    }
    constexpr int kMySqlTime = 11;
    if (column.nativeTypeId == kMySqlTime) {
        const QTime t = QTime::fromString(v.toString(), Qt::ISODateWithMs);
        // Text that is not a valid time of day, such as "25:00:00", stays text.
        return t.isValid() ? QVariant(t) : v;
    }
    return v;
}

} // namespace

SheetData GridSheet(const DataGrid& grid)
{
    SheetData sheet;
    const QTableView* view = grid.view();
    const GridModel* model = grid.model();
    const QHeaderView* header = view->horizontalHeader();

    QVector<int> shown; // logical column indexes in the order the header shows them
    // The loop walks visual positions, so the sheet follows any reordering the user made, and
    // hidden sections are left out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        shown.append(logical);
        const GridColumn& gc = model->gridColumns().at(logical);
        SheetColumn col;
        col.caption = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        col.money = gc.kind == GridColumn::Kind::Currency;
        col.widthPixels = view->columnWidth(logical);
        sheet.columns.append(col);
    }

    const MemoryTable& table = *model->table();
    sheet.rows.reserve(model->rowCount());
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        row.reserve(shown.size());
        for (int logical : shown)
            row.append(typedValue(model->exportValue(r, logical), table,
                                  model->gridColumns().at(logical).field));
        sheet.rows.append(row);
    }
    return sheet;
}

QString ExportFilePath()
{
    // Every export goes to this one file, replacing the one written before it.
    return GetTempDir() + QStringLiteral("export.xls");
}

FileOpener SetFileOpener(FileOpener f)
{
    FileOpener previous = std::move(opener());
    opener() = std::move(f);
    // The previous opener is returned so that a caller can put it back.
    return previous;
}

bool ExportGridToExcel(const DataGrid& grid)
{
    return ExportSheetToExcel(GridSheet(grid));
}

bool ExportSheetToExcel(const SheetData& sheet)
{
    QString path;
    try {
        path = ExportFilePath();
    } catch (const WorkstationError& e) {
        ShowMessage(QStringLiteral("ส่งออก Excel ไม่สำเร็จ: ") + e.message(), MessageKind::Error);
        return false;
    }
    const QString error = WriteExcelWorkbook(path, sheet);
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral("ส่งออก Excel ไม่สำเร็จ: บันทึกไฟล์ ") + path +
                        QStringLiteral(" ไม่ได้ (") + error + QStringLiteral(")"),
                    MessageKind::Error);
        return false;
    }
    // Where no program is associated with the file (a machine without a desktop), the
    // file stays written and the user learns where it is.
    if (!openFile(QUrl::fromLocalFile(path)))
        ShowMessage(QStringLiteral("บันทึกไฟล์ ") + path +
                        QStringLiteral(" แล้ว แต่ไม่มีโปรแกรมสำหรับเปิดไฟล์นี้"),
                    MessageKind::Warning);
    // Returns true once the file is written, even when no program could open it.
    return true;
}

QAction* InstallExportMenu(DataGrid* grid, const QString& menuName, const QString& actionName,
                           QWidget* owner)
{
    grid->popupMenu()->setObjectName(menuName);
    auto* action = new QAction(QStringLiteral("ส่งออก Excel"), owner);
    action->setObjectName(actionName);
    grid->popupMenu()->addAction(action);
    // The connection uses grid as its context, so it ends when the grid is destroyed; the action
    // itself belongs to owner.
    QObject::connect(action, &QAction::triggered, grid,
                     Handler([grid] { ExportGridToExcel(*grid); }));
    return action;
}

} // namespace galloran
