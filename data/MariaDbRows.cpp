#include "data/MariaDbRows.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTime>
#include <algorithm>
#include <cstring>
#include <mysql.h>
#include <vector>

namespace galloran
{

namespace
{

// How a column's text becomes a value (the Qt MySQL driver's conversion per type).
enum class Kind { Text, Bytes, Int, UInt, Int64, UInt64, Double, Date, DateTime, Bits };

struct ColumnReader {
    Kind kind = Kind::Text;
    QMetaType::Type type = QMetaType::QString; // the column's type as the driver reports it
};

// The driver's type of a field, and how its values are converted; false for a field
// type whose conversion is not reproduced here (BIT).
bool readerOf(const MYSQL_FIELD& f, ColumnReader* r)
{
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        *r = isUnsigned ? ColumnReader{Kind::UInt, QMetaType::UChar}
                        : ColumnReader{Kind::Int, QMetaType::Char};
        return true;
    case MYSQL_TYPE_SHORT:
        *r = isUnsigned ? ColumnReader{Kind::UInt, QMetaType::UShort}
                        : ColumnReader{Kind::Int, QMetaType::Short};
        return true;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        *r = isUnsigned ? ColumnReader{Kind::UInt, QMetaType::UInt}
                        : ColumnReader{Kind::Int, QMetaType::Int};
        return true;
    case MYSQL_TYPE_YEAR:
        *r = {Kind::Int, QMetaType::Int};
        return true;
    case MYSQL_TYPE_LONGLONG:
        *r = isUnsigned ? ColumnReader{Kind::UInt64, QMetaType::ULongLong}
                        : ColumnReader{Kind::Int64, QMetaType::LongLong};
        return true;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        *r = {Kind::Double, QMetaType::Double};
        return true;
    case MYSQL_TYPE_DATE:
        *r = {Kind::Date, QMetaType::QDate};
        return true;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        *r = {Kind::DateTime, QMetaType::QDateTime};
        return true;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_GEOMETRY:
    case MYSQL_TYPE_JSON:
        *r = (f.flags & BINARY_FLAG) ? ColumnReader{Kind::Bytes, QMetaType::QByteArray}
                                     : ColumnReader{Kind::Text, QMetaType::QString};
        return true;
    case MYSQL_TYPE_BIT:
        return false;
    default: // TIME (its range exceeds QTime), ENUM, SET, NULL and the rest: text
        *r = {Kind::Text, QMetaType::QString};
        return true;
    }
}

inline bool digits(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9')
            return false;
    return true;
}

inline int number(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

QDate dateOf(const char* p, unsigned long len)
{
    // The server's form "yyyy-mm-dd" directly; anything else as the driver parses it.
    if (len == 10 && p[4] == '-' && p[7] == '-' && digits(p, 4) && digits(p + 5, 2) &&
        digits(p + 8, 2))
        return QDate(number(p, 4), number(p + 5, 2), number(p + 8, 2));
    const QString s = QString::fromUtf8(p, qsizetype(len));
    return s.isEmpty() ? QDate() : QDate::fromString(s, Qt::ISODate);
}

QDateTime dateTimeOf(const char* p, unsigned long len)
{
    QString s = QString::fromUtf8(p, qsizetype(len));
    if (s.isEmpty())
        return QDateTime();
    // A TIMESTAMP may come as "yyyyMMddhhmmss".
    if (s.size() == 14)
        s.insert(4, u'-').insert(7, u'-').insert(10, u'T').insert(13, u':').insert(16, u':');
    return QDateTime::fromString(s, Qt::ISODate);
}

} // namespace

QString TextFromServer(const char* p, qsizetype len)
{
    // A letter takes at least one byte: a text of up to this many bytes fits the buffer.
    // The hospital's texts (names, beds, diets, notes of a line) are far shorter.
    constexpr qsizetype kBuffer = 1024;
    if (len > kBuffer)
        return QString::fromUtf8(p, len);
    char16_t buffer[kBuffer];
    const auto* begin = reinterpret_cast<const unsigned char*>(p);
    const auto* end = begin + len;
    char16_t* o = buffer;
    for (const unsigned char* b = begin; b < end;) {
        const unsigned char c = *b;
        if (c < 0x80) {
            *o++ = c;
            ++b;
        } else if (c == 0xE0 && end - b >= 3 && (b[1] == 0xB8 || b[1] == 0xB9) &&
                   (b[2] & 0xC0) == 0x80) {
            *o++ = char16_t(((b[1] & 0x3F) << 6) | (b[2] & 0x3F)); // U+0E00..U+0E7F
            b += 3;
        } else {
            return QString::fromUtf8(p, len);
        }
    }
    // The empty text stays the empty text, not NULL (QString(buffer, 0) is empty).
    return QString(reinterpret_cast<const QChar*>(buffer), o - buffer);
}

namespace
{

QVariant valueOf(Kind kind, const char* p, unsigned long len)
{
    const QByteArrayView text(p, qsizetype(len));
    switch (kind) {
    case Kind::Text:
        return TextFromServer(p, qsizetype(len));
    case Kind::Bytes:
        return QByteArray(p, qsizetype(len));
    case Kind::Int:
        return text.toInt();
    case Kind::UInt:
        return text.toUInt();
    case Kind::Int64:
        return text.toLongLong();
    case Kind::UInt64:
        return text.toULongLong();
    case Kind::Double: {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case Kind::Date:
        return dateOf(p, len);
    case Kind::DateTime:
        return dateTimeOf(p, len);
    case Kind::Bits: {
        // The bytes of a BIT value, most significant first (as the driver decodes them).
        quint64 v = 0;
        for (unsigned long i = 0; i < len && i < 8; ++i)
            v = (v << 8) | static_cast<unsigned char>(p[i]);
        return QVariant::fromValue(v);
    }
    }
    return QVariant();
}

MYSQL_RES* storedResult(QSqlQuery& query)
{
    if (!query.isActive() || !query.isSelect() || query.at() != QSql::BeforeFirstRow)
        return nullptr;
    if (!query.driver() || query.driver()->dbmsType() != QSqlDriver::MySqlServer ||
        query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return nullptr;
    const QSqlResult* result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    // The driver declares the type as MYSQL_RES*; Qt names it by the struct behind it.
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (std::strcmp(type, "MYSQL_RES*") != 0 && std::strcmp(type, "st_mysql_res*") != 0))
        return nullptr;
    MYSQL_RES* res = *static_cast<MYSQL_RES* const*>(handle.constData());
    // A prepared statement hands out its metadata, which has no rows: its row count
    // differs from the query's size whenever there are rows to read.
    if (!res || mysql_num_rows(res) != my_ulonglong(qMax(0, query.size())))
        return nullptr;
    return res;
}

MYSQL* connectionHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver() || db.driver()->dbmsType() != QSqlDriver::MySqlServer)
        return nullptr;
    const QVariant handle = db.driver()->handle();
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    if (!type || (std::strcmp(type, "MYSQL*") != 0 && std::strcmp(type, "st_mysql*") != 0))
        return nullptr;
    return *static_cast<MYSQL* const*>(handle.constData());
}

// An error as the Qt driver reports it, so that callers read its code and text alike.
QSqlError clientError(MYSQL* mysql, const char* what)
{
    return QSqlError(QStringLiteral("QMYSQL: ") + QLatin1String(what),
                     QString::fromUtf8(mysql_error(mysql)), QSqlError::StatementError,
                     QString::number(mysql_errno(mysql)));
}

// Further result sets (a procedure's) must be read before the next statement.
void dropFurtherResults(MYSQL* mysql)
{
    while (mysql_next_result(mysql) == 0)
        if (MYSQL_RES* res = mysql_store_result(mysql))
            mysql_free_result(res);
}

// The in-memory table's column for a result column read by `reader`.
MemoryColumn memoryColumnOf(const MYSQL_FIELD& field, const ColumnReader& reader)
{
    MemoryColumn c;
    c.name = QString::fromUtf8(field.name);
    c.type = reader.type;
    c.nativeTypeId = int(field.type);
    c.length = int(field.length);
    return c;
}

// One fetched row as values, NULL kept distinct from the empty text.
QVariantList rowValues(MYSQL_ROW row, const unsigned long* lengths,
                       const QVector<ColumnReader>& readers)
{
    QVariantList values;
    values.reserve(readers.size());
    for (qsizetype i = 0; i < readers.size(); ++i)
        values.append(row[i] ? valueOf(readers.at(i).kind, row[i], lengths[i]) : QVariant());
    return values;
}

} // namespace

StreamedRead ReadRowsUpTo(const QSqlDatabase& db, const QString& text, qsizetype maxRows,
                          QVector<MemoryColumn>& columns, QVector<QVariantList>& rows, bool* more,
                          QSqlError* error)
{
    MYSQL* mysql = connectionHandle(db);
    if (!mysql)
        return StreamedRead::Unsupported;
    *more = false;
    columns.clear();
    rows.clear();
    const QByteArray query = text.toUtf8();
    if (mysql_real_query(mysql, query.constData(), static_cast<unsigned long>(query.size()))) {
        *error = clientError(mysql, "Unable to execute query");
        return StreamedRead::Failed;
    }
    MYSQL_RES* res = mysql_use_result(mysql);
    if (!res) {
        if (mysql_field_count(mysql) == 0) { // a statement without a result set
            dropFurtherResults(mysql);
            return StreamedRead::Done;
        }
        *error = clientError(mysql, "Unable to read the result");
        return StreamedRead::Failed;
    }
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    QVector<ColumnReader> readers(static_cast<qsizetype>(n));
    columns.resize(static_cast<qsizetype>(n));
    for (unsigned i = 0; i < n; ++i) {
        ColumnReader& r = readers[int(i)];
        if (!readerOf(fields[i], &r)) // BIT
            r = (fields[i].flags & UNSIGNED_FLAG) ? ColumnReader{Kind::Bits, QMetaType::ULongLong}
                                                  : ColumnReader{Kind::Bits, QMetaType::LongLong};
        columns[int(i)] = memoryColumnOf(fields[i], r);
    }
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (rows.size() >= maxRows) {
            *more = true;
            break;
        }
        rows.append(rowValues(row, mysql_fetch_lengths(res), readers));
    }
    // mysql_fetch_row gives NULL at the end and on a lost connection alike.
    const bool failed = !*more && mysql_errno(mysql) != 0;
    if (failed)
        *error = clientError(mysql, "Unable to fetch data");
    mysql_free_result(res); // reads and drops the rows not taken
    if (failed) {
        rows.clear();
        return StreamedRead::Failed;
    }
    dropFurtherResults(mysql);
    return StreamedRead::Done;
}

namespace
{

// Two values of a stored result, neither NULL: the same bytes.
bool sameBytes(const char* a, unsigned long aLength, const char* b, unsigned long bLength)
{
    return aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

// Hands every row of a stored result, from where its cursor is, to `f` with the row before
// (nullptr for the first) and both rows' lengths. The library's lengths belong to the
// current row, so the row before keeps a copy of its own; the row itself stays in the
// client's memory until the result is freed.
template <typename F>
void walkStoredRows(MYSQL_RES* res, F&& f)
{
    const unsigned n = mysql_num_fields(res);
    std::vector<unsigned long> previousLengths(n), lengths(n);
    MYSQL_ROW previous = nullptr;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* l = mysql_fetch_lengths(res);
        std::copy(l, l + n, lengths.begin());
        f(row, lengths.data(), previous, previousLengths.data());
        previous = row;
        std::swap(previousLengths, lengths);
    }
}

} // namespace

bool ResultRow::isNull(int column) const
{
    return m_row ? m_row->at(column).isNull() : m_values[column] == nullptr;
}

QString ResultRow::text(int column) const
{
    if (m_row)
        return ValueText(m_row->at(column));
    const char* p = m_values[column];
    return p ? TextFromServer(p, qsizetype(m_lengths[column])) : QString();
}

int ResultRow::number(int column) const
{
    if (m_row)
        return m_row->at(column).toInt();
    const char* p = m_values[column];
    return p ? QByteArrayView(p, qsizetype(m_lengths[column])).toInt() : 0;
}

bool ResultRow::sameAsPrevious(int column) const
{
    if (m_row)
        return m_previousRow && m_previousRow->at(column) == m_row->at(column);
    if (!m_previous)
        return false;
    const char* a = m_values[column];
    const char* b = m_previous[column];
    if (!a || !b)
        return a == b;
    return sameBytes(a, m_lengths[column], b, m_previousLengths[column]);
}

StreamedRead ForEachResultRow(const QSqlDatabase& db, const QString& text,
                              const std::function<void(const ResultRow&)>& each, QSqlError* error)
{
    MYSQL* mysql = connectionHandle(db);
    if (!mysql)
        return StreamedRead::Unsupported;
    const QByteArray query = text.toUtf8();
    if (mysql_real_query(mysql, query.constData(), static_cast<unsigned long>(query.size()))) {
        *error = clientError(mysql, "Unable to execute query");
        return StreamedRead::Failed;
    }
    // Stored, not streamed: every row stays in the client's memory until the result is
    // freed, so the row before is still there to compare with.
    MYSQL_RES* res = mysql_store_result(mysql);
    if (!res) {
        if (mysql_field_count(mysql) == 0) { // a statement without a result set
            dropFurtherResults(mysql);
            return StreamedRead::Done;
        }
        *error = clientError(mysql, "Unable to read the result");
        return StreamedRead::Failed;
    }
    const auto freeResult = qScopeGuard([&] {
        mysql_free_result(res);
        dropFurtherResults(mysql);
    });
    const auto rowCount = qsizetype(mysql_num_rows(res));
    walkStoredRows(res, [&](MYSQL_ROW row, const unsigned long* lengths, MYSQL_ROW previous,
                            const unsigned long* previousLengths) {
        each(ResultRow(row, lengths, previous, previousLengths, rowCount));
    });
    return StreamedRead::Done;
}

QByteArray QuotedServerText(const QSqlDatabase& db, const QString& text)
{
    MYSQL* mysql = connectionHandle(db);
    if (!mysql)
        return {};
    const QByteArray utf8 = text.toUtf8();
    QByteArray out(2 * utf8.size() + 3, Qt::Uninitialized);
    out[0] = '\'';
    const unsigned long n = mysql_real_escape_string(mysql, out.data() + 1, utf8.constData(),
                                                     static_cast<unsigned long>(utf8.size()));
    out[qsizetype(n) + 1] = '\'';
    out.resize(qsizetype(n) + 2);
    return out;
}

StreamedRead ExecUtf8Statement(const QSqlDatabase& db, const QByteArray& utf8, QSqlError* error)
{
    MYSQL* mysql = connectionHandle(db);
    if (!mysql)
        return StreamedRead::Unsupported;
    if (mysql_real_query(mysql, utf8.constData(), static_cast<unsigned long>(utf8.size()))) {
        *error = clientError(mysql, "Unable to execute query");
        return StreamedRead::Failed;
    }
    if (MYSQL_RES* res = mysql_store_result(mysql))
        mysql_free_result(res);
    dropFurtherResults(mysql);
    return StreamedRead::Done;
}

void ForEachQueryRow(QSqlQuery& query, const std::function<void(const ResultRow&)>& each)
{
    const int columns = query.record().count();
    QVariantList previous, row;
    bool first = true;
    while (query.next()) {
        row.clear();
        for (int i = 0; i < columns; ++i)
            row.append(query.isNull(i) ? QVariant() : query.value(i));
        each(ResultRow(&row, first ? nullptr : &previous));
        first = false;
        std::swap(previous, row);
    }
}

bool ReadStoredResult(QSqlQuery& query, QVector<MemoryColumn>& columns, QVector<QVariantList>& rows)
{
    MYSQL_RES* res = storedResult(query);
    if (!res)
        return false;
    const unsigned n = mysql_num_fields(res);
    const MYSQL_FIELD* fields = mysql_fetch_fields(res);
    QVector<ColumnReader> readers(static_cast<qsizetype>(n));
    QVector<MemoryColumn> cols(static_cast<qsizetype>(n));
    for (unsigned i = 0; i < n; ++i) {
        if (!readerOf(fields[i], &readers[int(i)]))
            return false;
        cols[int(i)] = memoryColumnOf(fields[i], readers.at(int(i)));
    }
    columns = std::move(cols);
    rows.clear();
    rows.reserve(qsizetype(mysql_num_rows(res)));
    mysql_data_seek(res, 0);
    // A value whose bytes are those of the row before (a sorted list repeats its ward,
    // meal, diet and dates row after row) is that row's value again: one shared string
    // or date instead of another made of the same bytes.
    walkStoredRows(res, [&](MYSQL_ROW row, const unsigned long* lengths, MYSQL_ROW previous,
                            const unsigned long* previousLengths) {
        QVariantList values;
        values.reserve(qsizetype(n));
        for (unsigned i = 0; i < n; ++i) {
            const char* p = row[i];
            if (!p)
                values.append(QVariant());
            else if (previous && previous[i] &&
                     sameBytes(p, lengths[i], previous[i], previousLengths[i]))
                values.append(rows.constLast().at(qsizetype(i)));
            else
                values.append(valueOf(readers.at(qsizetype(i)).kind, p, lengths[i]));
        }
        rows.append(std::move(values));
    });
    return true;
}

} // namespace galloran
