/*
 * Holds a query's result as columns and rows of QVariants, with NULL kept as an invalid QVariant,
 * and logs edits so they can be written back. loadFrom fills the table through ReadStoredResult
 * when it can, otherwise field by field through QSqlQuery. setValue, appendRow and deleteRow add
 * or update entries in m_changes. m_rowChange maps each current row to its pending entry or -1, so
 * it must stay as long as m_rows; removeChanges and clearChanges remap or reset it. save and load
 * write the columns and rows to a QDataStream behind a magic and version check, leaving the change
 * log out.
 */
#include "data/MemoryTable.h"

#include "data/DbError.h"
#include "data/MariaDbRows.h"
#include "data/Workstation.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>

namespace galloran
{

bool MemoryColumn::isInteger16or32() const
{
    switch (type) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return true;
    default:
        return false;
    }
}

bool MemoryColumn::isNumeric() const
{
    return IsNumericType(type);
}

bool IsNumericType(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // NULL is settled first so it never matches an empty text or a zero: (invalid, "") gives
    // false, (invalid, null QString) gives true.
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn;
    // Equal values match at once; otherwise only values of differing types fall back to their
    // text, so int 5 and text "5" both give "5" and count as equal, while two different texts stay
    // unequal.
    if (a == b)
        return true;
    // A grid edit hands back text for a numeric cell: compare what the server would store.
    return a.metaType() != b.metaType() && ValueText(a) == ValueText(b);
}

QString ValueText(const QVariant& v)
{
    // Most cells are texts: handed back as they are (a NULL text is the null string).
    if (v.typeId() == QMetaType::QString)
        return v.isNull() ? QString() : *static_cast<const QString*>(v.constData());
    // Checked after the text fast path, so a null QString still comes back as the null string.
    if (IsNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Char:
    case QMetaType::SChar:
        // TINYINT arrives as a char type; show its number, not a character.
        return QString::number(v.toInt());
    case QMetaType::UChar:
        return QString::number(v.toUInt());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits: 0.1 gives "0.1" rather than a long binary tail, and 1e20
        // gives "1e+20".
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------------------------------

void MemoryTable::loadFrom(QSqlQuery& query)
{
    clear();
    // The fast path fills columns and rows itself; m_rowChange still needs one -1 per row.
    if (ReadStoredResult(query, m_columns, m_rows)) {
        m_rowChange.fill(-1, m_rows.size());
        return;
    }
    const QSqlRecord rec = query.record();
    m_columns.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        MemoryColumn c;
        c.name = f.name();
        // The fallback keeps the driver's type, the server's type code and the length of each
        // field.
        c.type = static_cast<QMetaType::Type>(f.metaType().id());
        c.nativeTypeId = f.typeID();
        c.length = f.length();
        m_columns.append(c);
    }
    // A statement without a result set leaves the table with no columns and no rows.
    if (!query.isSelect() && rec.isEmpty())
        return;
    const int n = m_columns.size();
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(query.isNull(i) ? QVariant() : query.value(i));
        m_rows.append(row);
    }
    m_rowChange.fill(-1, m_rows.size());
}

void MemoryTable::setColumns(QVector<MemoryColumn> columns)
{
    clear();
    m_columns = std::move(columns);
}

int MemoryTable::columnIndex(const QString& name) const
{
    // Linear, case-insensitive search; with two columns differing only in case, the first wins.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryTable::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

QVariant MemoryTable::value(int row, const QString& column) const
{
    const int c = columnIndex(column);
    // Unlike the index overload, which returns an invalid QVariant, an unknown name throws.
    if (c < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(column));
    return value(row, c);
}

QString MemoryTable::text(int row, const QString& column) const
{
    return ValueText(value(row, column));
}

QString MemoryTable::text(int row, int column) const
{
    return ValueText(value(row, column));
}

bool MemoryTable::isNull(int row, const QString& column) const
{
    return IsNullValue(value(row, column));
}

int MemoryTable::addColumn(const MemoryColumn& column)
{
    // A duplicate name returns the existing column unchanged, whatever type the new one has.
    const int existing = columnIndex(column.name);
    if (existing >= 0)
        return existing;
    m_columns.append(column);
    // Each row gets a NULL so every row stays as wide as m_columns.
    for (QVariantList& r : m_rows)
        r.append(QVariant());
    return m_columns.size() - 1;
}

void MemoryTable::fill(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return;
    // No change log entry and no touch of m_rowChange, so filled values are never written back.
    m_rows[row][column] = IsNullValue(value) ? QVariant() : value;
}

bool MemoryTable::setValue(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return false;
    QVariantList& r = m_rows[row];
    // A no-op edit records nothing and returns false, including "5" over an int 5.
    if (SameValue(r.at(column), value))
        return false;
    const QVariant stored = IsNullValue(value) ? QVariant() : value;
    const int ci = m_rowChange.at(row);
    // A row with a pending entry only refreshes newValues: oldValues keep the row as it was before
    // its first edit, and an Inserted entry stays Inserted.
    if (ci >= 0) {
        r[column] = stored;
        m_changes[ci].newValues = r;
    } else {
        // oldValues are taken before the cell is written.
        Change c{ChangeKind::Modified, r, {}};
        r[column] = stored;
        c.newValues = r;
        m_changes.append(c);
        m_rowChange[row] = m_changes.size() - 1;
    }
    return true;
}

int MemoryTable::appendRow(const QVariantList& values)
{
    QVariantList row;
    row.reserve(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        // Missing values become NULL and extra ones are ignored: two values for three columns give
        // [v0, v1, NULL].
        const QVariant v = i < values.size() ? values.at(i) : QVariant();
        row.append(IsNullValue(v) ? QVariant() : v);
    }
    m_rows.append(row);
    m_changes.append(Change{ChangeKind::Inserted, {}, row});
    m_rowChange.append(m_changes.size() - 1);
    return m_rows.size() - 1;
}

void MemoryTable::deleteRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const int ci = m_rowChange.at(row);
    // An inserted row simply leaves the log; a modified row turns into Deleted, keeping the
    // oldValues of its first edit.
    if (ci >= 0 && m_changes.at(ci).kind == ChangeKind::Inserted) {
        // A row that never reached the database leaves no trace in the log.
        removeChanges({ci});
    } else if (ci >= 0) {
        Change& c = m_changes[ci];
        c.kind = ChangeKind::Deleted;
        c.newValues.clear();
    } else {
        // An unedited row logs its current values as oldValues.
        m_changes.append(Change{ChangeKind::Deleted, m_rows.at(row), {}});
    }
    // Both vectors lose the same index so m_rowChange stays aligned with m_rows.
    m_rows.removeAt(row);
    m_rowChange.removeAt(row);
}

void MemoryTable::clearChanges()
{
    m_changes.clear();
    m_rowChange.fill(-1, m_rows.size());
}

void MemoryTable::removeChanges(const QVector<int>& changeIndexes)
{
    if (changeIndexes.isEmpty())
        return;
    // With three entries and {1} removed, newIndex is [0, -1, 1]: a row pointing at entry 1 drops
    // to -1 and one at entry 2 moves to 1.
    QVector<int> newIndex(m_changes.size(), -1);
    QVector<Change> kept;
    for (int i = 0; i < m_changes.size(); ++i) {
        if (changeIndexes.contains(i))
            continue;
        newIndex[i] = kept.size();
        kept.append(m_changes.at(i));
    }
    m_changes = std::move(kept);
    for (int& ci : m_rowChange)
        if (ci >= 0)
            ci = newIndex.at(ci);
}

void MemoryTable::clear()
{
    m_columns.clear();
    m_rows.clear();
    m_changes.clear();
    m_rowChange.clear();
}

// ---------------------------------------------------------------------------------------
// Binary form: magic, version, columns, rows. The change log is not kept.

namespace
{
constexpr quint32 kMagic = 0x474D5442; // "GMTB"
constexpr quint16 kVersion = 1;
} // namespace

void MemoryTable::save(QDataStream& out) const
{
    // Columns as a name and three qint32, then the row count and every row's values in column
    // order with no per-row length, so load relies on ncols.
    out << kMagic << kVersion << qint32(m_columns.size());
    for (const MemoryColumn& c : m_columns)
        out << c.name << qint32(c.type) << qint32(c.nativeTypeId) << qint32(c.length);
    out << qint32(m_rows.size());
    for (const QVariantList& r : m_rows)
        for (const QVariant& v : r)
            out << v;
}

bool MemoryTable::load(QDataStream& in)
{
    clear();
    quint32 magic = 0;
    quint16 version = 0;
    qint32 ncols = 0;
    in >> magic >> version >> ncols;
    // A failed stream, a wrong magic or version, or a negative count is rejected before any column
    // is read.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || ncols < 0)
        return false;
    for (qint32 i = 0; i < ncols; ++i) {
        MemoryColumn c;
        qint32 type = 0, native = 0, length = 0;
        in >> c.name >> type >> native >> length;
        c.type = static_cast<QMetaType::Type>(type);
        c.nativeTypeId = native;
        c.length = length;
        m_columns.append(c);
    }
    qint32 nrows = 0;
    in >> nrows;
    // Column reads are only checked here, together with the row count; on failure the columns
    // already appended are discarded.
    if (in.status() != QDataStream::Ok || nrows < 0) {
        clear();
        return false;
    }
    for (qint32 r = 0; r < nrows; ++r) {
        QVariantList row;
        for (qint32 c = 0; c < ncols; ++c) {
            QVariant v;
            in >> v;
            row.append(IsNullValue(v) ? QVariant() : v);
        }
        // Checked per row, so a truncated stream stops at the first incomplete row and leaves the
        // table empty.
        if (in.status() != QDataStream::Ok) {
            clear();
            return false;
        }
        m_rows.append(row);
    }
    m_rowChange.fill(-1, m_rows.size());
    return true;
}

QByteArray MemoryTable::savedBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The same fixed stream version is set in loadFromFile, so QVariant encoding matches on both
    // sides.
    out.setVersion(QDataStream::Qt_6_0);
    save(out);
    // A failed write gives an empty array; a good one is never empty because the header is always
    // written.
    if (out.status() != QDataStream::Ok)
        return {};
    return bytes;
}

bool MemoryTable::saveToFile(const QString& path) const
{
    const QByteArray bytes = savedBytes();
    return !bytes.isEmpty() && WriteFileReplacing(path, bytes);
}

bool MemoryTable::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // An unopenable file empties the table just as a failed load does.
        clear();
        return false;
    }
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_0);
    return load(in);
}

} // namespace galloran
