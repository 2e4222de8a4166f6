#pragma once
// An in-memory table: the "data packet" that queries return and windows show, and
// its change log (the "delta") that UpdateDelta applies back to the database.
//
// NULL is kept distinct from the empty text (an invalid/null QVariant vs QString()).
#include <QAbstractTableModel>
#include <QHash>
#include <QMetaType>
#include <QVariant>
#include <QVector>
#include <memory>

class QSqlQuery;
class QDataStream;

namespace galloran
{

struct MemoryColumn {
    QString name;
    QMetaType::Type type = QMetaType::QString; // the driver's type for the field
    int nativeTypeId = -1;                     // the server's type code (246 = DECIMAL)
    int length = -1;
    bool isInteger16or32() const; // SMALLINT/MEDIUMINT/INT (not BIGINT)
    bool isNumeric() const;       // any integer or floating/decimal column
};

// True for a NULL value (an invalid or null QVariant); the empty text is not NULL.
bool IsNullValue(const QVariant& v);
// Equality that keeps NULL apart from every value (NULL equals only NULL).
bool SameValue(const QVariant& a, const QVariant& b);
// A value as text: NULL gives the empty text, dates "yyyy-MM-dd", times "hh:mm:ss",
// date-times "yyyy-MM-dd hh:mm:ss", numbers in the C locale.
QString ValueText(const QVariant& v);

class MemoryTable
{
public:
    enum class ChangeKind { Inserted, Modified, Deleted };
    struct Change {
        ChangeKind kind;
        QVariantList oldValues; // values before the change (empty for Inserted)
        QVariantList newValues; // values after the change (empty for Deleted)
    };

    MemoryTable() = default;

    // Loads every row of an executed, active query (replaces columns, rows, change log).
    // A QMYSQL result is read straight from the client library (data/MariaDbRows.h).
    void loadFrom(QSqlQuery& query);

    const QVector<MemoryColumn>& columns() const { return m_columns; }
    void setColumns(QVector<MemoryColumn> columns); // empties rows and change log
    int columnCount() const { return m_columns.size(); }
    int columnIndex(const QString& name) const; // case-insensitive; -1 when absent
    int rowCount() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const; // throws DbError on unknown column
    QString text(int row, const QString& column) const;   // ValueText(): NULL gives ""
    QString text(int row, int column) const;
    bool isNull(int row, const QString& column) const;
    const QVariantList& row(int r) const { return m_rows.at(r); }

    // Editing records the change log. setValue ignores a value equal to the current one.
    bool setValue(int row, int column, const QVariant& value);
    int appendRow(const QVariantList& values = {}); // missing values are NULL
    void deleteRow(int row);

    const QVector<Change>& changes() const { return m_changes; }
    bool hasChanges() const { return !m_changes.isEmpty(); }
    void clearChanges();
    // Drops the given entries of the change log (UpdateDelta: the applied ones).
    void removeChanges(const QVector<int>& changeIndexes);
    void clear(); // no columns, no rows, no changes

    // The table's own binary form ("report.cds"): columns, rows, no change log.
    void save(QDataStream& out) const;
    bool load(QDataStream& in);
    bool saveToFile(const QString& path) const;
    bool loadFromFile(const QString& path);

private:
    QVector<MemoryColumn> m_columns;
    QVector<QVariantList> m_rows;
    QVector<Change> m_changes;
    // Index of the pending change of each row (for inserted/modified rows), so a second
    // edit of the same row updates its change instead of adding another one.
    QVector<int> m_rowChange;
};

// A read/write item model over a MemoryTable for the grids. Captions per column may be
// set; a NULL shows as an empty cell. Owns nothing: the table must outlive the model,
// and after replacing the table's contents call reset().
class MemoryTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MemoryTableModel(MemoryTable* table, QObject* parent = nullptr);

    MemoryTable* table() const { return m_table; }
    void reset(); // the table's contents were replaced

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void setEditable(bool editable) { m_editable = editable; }
    // Header caption of a column (the column's name when none is set).
    void setCaption(int column, const QString& caption);
    void setCaption(const QString& columnName, const QString& caption);

    // Row edits that keep attached views in step (recorded in the table's change log).
    int appendRow(const QVariantList& values = {});
    void deleteRow(int row);

private:
    MemoryTable* m_table;
    bool m_editable = false;
    QHash<int, QString> m_captions;
};

} // namespace galloran
