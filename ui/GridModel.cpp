/*
 * Adapts a MemoryTable to Qt's item-model interface for the grids. Each grid column is matched to
 * a table column by field name through a per-column cache. data() turns that column's raw value
 * into text, alignment, check state, background or tooltip according to the role and the column
 * kind. Row edits and in-place value changes go through the model, so begin/end notifications
 * bracket each table change and attached views stay in step. When no columns are given, the column
 * list is rebuilt from the table at construction and at each reset(), with captions taken from
 * m_captions.
 */
#include "ui/GridModel.h"

#include "thai/ThaiDate.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace galloran
{

QString FormatCurrency(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    return QLocale(QLocale::English).toString(d, 'f', 2) + QStringLiteral(" ฿");
}

// m_allColumns is decided once, from whether the caller passed any columns. It then governs the
// rebuild in reset() and the shortcut in fieldIndex().
GridModel::GridModel(MemoryTable* table, QVector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns)),
      m_allColumns(m_columns.isEmpty())
{
    if (m_allColumns)
        takeTableColumns();
}

// Captions come from m_captions, so a setCaption() made before a reload survives the rebuild.
void GridModel::takeTableColumns()
{
    m_columns.clear();
    for (const MemoryColumn& mc : m_table->columns()) {
        GridColumn c;
        c.objectName = mc.name;
        c.field = mc.name;
        c.caption = m_captions.value(mc.name);
        m_columns.append(c);
    }
}

void GridModel::reset()
{
    // The rebuild runs between begin and end, so views re-read both the row count and the column
    // count afterwards.
    beginResetModel();
    if (m_allColumns)
        takeTableColumns();
    endResetModel();
}

void GridModel::fieldsChanged(const QStringList& fields)
{
    // The emitted range runs from the first to the last matching column, so unmatched columns
    // between them repaint too: matches at columns 1 and 4 repaint columns 1 to 4.
    int first = -1, last = -1;
    for (int c = 0; c < m_columns.size(); ++c) {
        if (!fields.contains(m_columns.at(c).field))
            continue;
        if (first < 0)
            first = c;
        last = c;
    }
    // Nothing is emitted when no column shows a listed field or the table has no rows, since
    // index(0, …) would be invalid with no rows.
    if (first >= 0 && rowCount() > 0)
        emit dataChanged(index(0, first), index(rowCount() - 1, last));
}

void GridModel::setCaption(const QString& field, const QString& caption)
{
    // The caption is stored even when no current column shows the field, so columns rebuilt by a
    // later reset() pick it up.
    m_captions.insert(field, caption);
    for (int i = 0; i < m_columns.size(); ++i) {
        // Names compare here without case, and every matching column is updated and announced.
        if (m_columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0) {
            m_columns[i].caption = caption;
            emit headerDataChanged(Qt::Horizontal, i, i);
        }
    }
}

int GridModel::appendRow(const QVariantList& values)
{
    // The new row's index is the old row count, announced before the table grows as Qt's insert
    // protocol requires.
    const int r = m_table->rowCount();
    beginInsertRows(QModelIndex(), r, r);
    m_table->appendRow(values);
    endInsertRows();
    return r;
}

void GridModel::deleteRow(int row)
{
    // Rows out of range are ignored, with no notification.
    if (row < 0 || row >= m_table->rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_table->deleteRow(row);
    endRemoveRows();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table->rowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

int GridModel::fieldIndex(int column) const
{
    // With the table's own columns, the grid column index is the table column index; a column past
    // the table's count gives -1.
    if (m_allColumns)
        return column < m_table->columnCount() ? column : -1;
    const auto& c = m_columns.at(column);
    if (c.field.isEmpty())
        return -1;
    // Every cell of every paint asks this: the name search over the table's columns
    // runs when the table's columns changed, not on each call.
    if (m_fieldCache.size() != m_columns.size())
        m_fieldCache.fill(-1, m_columns.size());
    // A cached index is trusted only while it is in range and its table column still carries the
    // field's name. Otherwise columnIndex() searches again and the result is stored; a stored -1
    // forces a new search on the next call.
    int& cached = m_fieldCache[column];
    if (cached >= 0 && cached < m_table->columnCount() &&
        m_table->columns().at(cached).name.compare(c.field, Qt::CaseInsensitive) == 0)
        return cached;
    cached = m_table->columnIndex(c.field);
    return cached;
}

// Unlike data(), values keep their type. A row number is a 1-based integer, a check column gives a
// tick mark or an empty string, and an unresolved field gives an invalid QVariant.
QVariant GridModel::exportValue(int row, int column) const
{
    const auto& c = m_columns.at(column);
    if (c.kind == GridColumn::Kind::RowNumber)
        return row + 1;
    const int f = fieldIndex(column);
    if (f < 0)
        return {};
    const QVariant v = m_table->value(row, f);
    if (c.kind == GridColumn::Kind::Check)
        return v.toString() == c.checkedValue ? QStringLiteral("✓") : QString();
    return v;
}

void GridModel::setRowMarker(std::function<QColor(int row)> marker,
                             std::function<QString(int row)> tip)
{
    // Only the rows whose mark or tip changes are repainted (none when the marks are the
    // same, as on most meal changes).
    const auto markOf = [this](int row) {
        return std::make_pair(m_marker ? m_marker(row) : QColor(),
                              m_markerTip ? m_markerTip(row) : QString());
    };
    const int rows = rowCount();
    // The old marks are taken only when an old function exists. With none, before stays empty and
    // each row is compared against an invalid colour and an empty tip, so only rows the new
    // functions actually mark are repainted.
    QList<std::pair<QColor, QString>> before;
    before.reserve(rows);
    for (int r = 0; r < rows && (m_marker || m_markerTip); ++r)
        before << markOf(r);
    m_marker = std::move(marker);
    m_markerTip = std::move(tip);
    int first = -1, last = -1;
    // Every row is compared before and after the swap. The repainted range runs from the first to
    // the last differing row, across all columns.
    for (int r = 0; r < rows; ++r) {
        const auto was = before.isEmpty() ? std::make_pair(QColor(), QString()) : before.at(r);
        if (markOf(r) == was)
            continue;
        if (first < 0)
            first = r;
        last = r;
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1),
                         {Qt::BackgroundRole, Qt::ToolTipRole});
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_table->rowCount())
        return {};
    // The marker's colour and tip take precedence over any column kind, but only when they are a
    // valid colour or a non-empty text. Otherwise the role falls through to the column's own
    // handling.
    if (m_marker && role == Qt::BackgroundRole) {
        const QColor colour = m_marker(index.row());
        if (colour.isValid())
            return colour;
    }
    if (m_markerTip && role == Qt::ToolTipRole) {
        const QString tip = m_markerTip(index.row());
        if (!tip.isEmpty())
            return tip;
    }
    const auto& c = m_columns.at(index.column());
    // Row-number columns need no field: they show the 1-based row, right-aligned.
    if (c.kind == GridColumn::Kind::RowNumber) {
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    const int f = fieldIndex(index.column());
    if (f < 0)
        return {};
    const QVariant v = m_table->value(index.row(), f);
    // Check columns show no text. The box is ticked only when the value's text equals checkedValue
    // exactly; any other value, NULL included, shows unticked.
    if (c.kind == GridColumn::Kind::Check) {
        if (role == Qt::CheckStateRole)
            return v.toString() == c.checkedValue ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (role == Qt::DisplayRole) {
        // A NULL shows blank before any formatting applies, for every kind of column.
        if (IsNullValue(v))
            return {};
        if (c.kind == GridColumn::Kind::Currency)
            return FormatCurrency(v);
        if (v.typeId() == QMetaType::QDate)
            return ThaiShownDate(v.toDate());
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("HH:mm:ss"));
        // TINYINT arrives as a char type: its number, not a character.
        if (v.typeId() == QMetaType::Char || v.typeId() == QMetaType::SChar ||
            v.typeId() == QMetaType::UChar)
            return ValueText(v);
        return v;
    }
    // Editors get the raw value rather than the formatted text, so dates and numbers are edited as
    // their own types.
    if (role == Qt::EditRole)
        return v;
    if (role == Qt::TextAlignmentRole) {
        if (IsNumericType(v.typeId()) || c.kind == GridColumn::Kind::Currency)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const auto& c = m_columns.at(index.column());
    // There are two paths: a text edit to a plain or currency cell when editing is on, and a check
    // toggle on a check column. Each emits only when the table accepts the value, so a rejected
    // setValue() leaves views untouched.
    if (role == Qt::EditRole && m_editable && c.kind != GridColumn::Kind::Check &&
        c.kind != GridColumn::Kind::RowNumber) {
        const int f = fieldIndex(index.column());
        if (f < 0 || !m_table->setValue(index.row(), f, value))
            return false;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    if (role != Qt::CheckStateRole)
        return false;
    if (c.kind != GridColumn::Kind::Check)
        return false;
    const int f = fieldIndex(index.column());
    if (f < 0)
        return false;
    // Only Qt::Checked ticks; a partially checked state writes the unticked value.
    const bool ticked = value.toInt() == Qt::Checked;
    if (!m_table->setValue(index.row(), f, ticked ? c.checkedValue : c.uncheckedValue))
        return false;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns.at(section).headerText();
    // Vertical headers number rows from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn::Kind kind = m_columns.at(index.column()).kind;
    // Check columns are user-checkable whatever m_editable says, since ticks take setData's check
    // path. Other columns, except row numbers, become editable only when editing is on.
    if (kind == GridColumn::Kind::Check)
        fl |= Qt::ItemIsUserCheckable;
    else if (m_editable && kind != GridColumn::Kind::RowNumber)
        fl |= Qt::ItemIsEditable;
    return fl;
}

} // namespace galloran
