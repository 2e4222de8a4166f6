#pragma once
// An in-memory table: the "data packet" that queries return and windows show, and
// its change log (the "delta") that UpdateDelta applies back to the database.
//
// NULL is kept distinct from the empty text (an invalid/null QVariant vs QString()).
#include <QByteArray>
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
    bool isNumeric() const;       // any integer or floating/decimal column: IsNumericType(type)
};

// True for a value type that holds a number: every integer type (TINYINT arrives as a
// char type), float and double. The one decision of "is this a number" for grids,
// exports, report texts and scripts.
bool IsNumericType(int metaTypeId);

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

    // Columns a program derives and adds to a loaded table, outside the change log:
    // addColumn appends a column of NULLs to every row (or finds the one of that name);
    // fill puts a value in place (NULL for an empty one), without copying the row.
    int addColumn(const MemoryColumn& column);
    void fill(int row, int column, const QVariant& value);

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
    QByteArray savedBytes() const; // what saveToFile writes; empty when it cannot be made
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

} // namespace galloran
