#pragma once
// The grids' view of an in-memory table: a chosen set of columns in a chosen order,
// each with a caption and a kind (plain, check box, currency, row number).
#include "data/MemoryTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QVector>
#include <functional>

namespace galloran
{

struct GridColumn {
    enum class Kind { Text, Check, Currency, RowNumber };
    QString objectName; // the column's name in the window
    QString field;      // the table column it shows (empty for the row number)
    QString caption;    // the header text; the field name when empty
    Kind kind = Kind::Text;
    QString checkedValue = QStringLiteral("N");   // check box: the ticked value
    QString uncheckedValue = QStringLiteral("Y"); // check box: the unticked value
    QString headerText() const { return caption.isEmpty() ? field : caption; }
};

// The one item model over an in-memory table, for every grid of the program. Owns
// nothing: the table must outlive the model, and after replacing the table's contents
// call reset(). A NULL shows as an empty cell.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // With no columns given, the model shows every column of the table in its order, under
    // its name or the caption set for it, and follows the table's columns at each reset().
    GridModel(MemoryTable* table, QVector<GridColumn> columns = {}, QObject* parent = nullptr);

    MemoryTable* table() const { return m_table; }
    const QVector<GridColumn>& gridColumns() const { return m_columns; }
    void reset(); // the table was reloaded
    // The values of `fields` changed in place (same rows, same order): only the cells of
    // the columns that show them are repainted, not the whole grid.
    void fieldsChanged(const QStringList& fields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The header caption of the column that shows `field` (its field name when empty).
    void setCaption(const QString& field, const QString& caption);
    // Cells that are not check boxes or row numbers may be edited (recorded in the
    // table's change log); an edit to the value a cell already holds changes nothing.
    void setEditable(bool editable) { m_editable = editable; }
    // Row edits that keep attached views in step (recorded in the table's change log).
    int appendRow(const QVariantList& values = {});
    void deleteRow(int row);

    // Marks rows: a row for which `marker` gives a valid colour is painted in it, with
    // the tooltip `tip` gives. An empty function marks nothing.
    void setRowMarker(std::function<QColor(int row)> marker,
                      std::function<QString(int row)> tip = {});

    // The value a cell holds for export: numbers stay numbers, dates stay dates.
    QVariant exportValue(int row, int column) const;

private:
    int fieldIndex(int column) const;
    void takeTableColumns(); // every column of the table (no columns given)
    MemoryTable* m_table;
    QVector<GridColumn> m_columns;
    bool m_allColumns = false;
    bool m_editable = false;
    QHash<QString, QString> m_captions; // field -> caption, kept across reset()
    std::function<QColor(int)> m_marker;
    std::function<QString(int)> m_markerTip;
    // Per grid column, the table column of its field as last found: checked by name on
    // each use (one comparison) and looked up again when the table's columns changed.
    mutable QVector<int> m_fieldCache;
};

// "1,234.50" style amount used for currency columns.
QString FormatCurrency(const QVariant& value);

} // namespace galloran
