#include "data/QueryHelpers.h"

#include "data/BoundedQuery.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/MariaDbRows.h"
#include "data/Notify.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <mutex>

namespace galloran
{

namespace
{

// Held by GetSQLData for its whole run. Recursive: the message pump at the start of a
// helper can run a timer or click handler that calls GetSQLData again on this thread.
std::recursive_mutex& sqlLock()
{
    static std::recursive_mutex m;
    return m;
}

// Client errors after which the connection is gone: server has gone away (2006), lost
// connection during the query (2013, 2055), and the server's own shutdown and kill
// notices (1053, 1927).
bool connectionDropped(const QSqlError& e)
{
    static const QStringList codes{QStringLiteral("2006"), QStringLiteral("2013"),
                                   QStringLiteral("2055"), QStringLiteral("1053"),
                                   QStringLiteral("1927")};
    return codes.contains(e.nativeErrorCode());
}

// The main connection, opened before the statement when it is closed: a connect that
// failed at start-up, or one that an earlier statement found dropped (the driver keeps
// reporting a dropped connection as open, so dropConnection closes it). A failure to
// connect is thrown as ConnectError (where it went, from which settings file, and the
// server's message) and tried again at the next statement.
QSqlDatabase mainConnection()
{
    TDSDM* dm = &TDSDM::require();
    QSqlDatabase db = dm->DSDBConnection();
    if (!db.isOpen()) {
        if (!dm->isConfigured())
            throw DbError(QStringLiteral("The database is not connected: no connection "
                                         "settings have been applied."));
        const ConnectionSettings s = dm->currentSettings();
        ConnectFailure failure;
        if (!OpenDatabaseConnection(db, s.connectTimeout, &failure))
            throw ConnectError(TargetOf(s), failure.text, failure.code, failure.timedOut);
    }
    return db;
}

void dropConnection(QSqlDatabase db)
{
    db.close();
}

// The message of a statement that lost its connection after waiting the read timeout:
// the server did not answer (frozen, overloaded, or the network is gone).
QString withTimeoutNote(const QSqlError& e, qint64 elapsedMs)
{
    const TDSDM* dm = TDSDM::instance();
    const int limit = dm ? dm->currentSettings().readTimeout : 0;
    if (limit > 0 && e.nativeErrorCode() == u"2013" && elapsedMs >= limit * 1000 - 250)
        return QStringLiteral("The database server did not answer within %1 s (read timeout); "
                              "the statement was stopped.\n")
                   .arg(limit) +
               DbErrorText(e);
    return DbErrorText(e);
}

PickupProvider& pickupProvider()
{
    static SeamSlot<PickupProvider> p;
    return p.get();
}

} // namespace

QStringView TrimBlanksAndControls(QStringView text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.sliced(b, e - b);
}

bool IsCommandText(const QString& sql)
{
    // Only the first six characters can decide (the longest command word has six):
    // upper-casing a character never gives fewer characters, so the upper-cased head is
    // the head of the upper-cased text, without converting a long statement whole.
    const QStringView trimmed = TrimBlanksAndControls(sql);
    const QString head = trimmed.left(6).toString().toUpper();
    static const char* const commands[] = {"UPDATE", "DROP", "CREATE", "ALTER", "DELETE", "INSERT"};
    for (const char* c : commands)
        if (head.startsWith(QLatin1String(c)))
            return true;
    return false;
}

namespace
{
// Runs a converted text; false with the error when it fails.
bool runText(const QSqlDatabase& db, const QString& text, bool command, MemoryTable& packet,
             QSqlError* error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(text)) {
        *error = query.lastError();
        return false;
    }
    if (!command)
        packet.loadFrom(query);
    return true;
}
} // namespace

namespace
{

// Runs a converted text on the main connection through `run`, sending it once more on a
// new connection when the old one was found closed before the text reached the server.
void runOnMainConnection(const std::function<bool(const QSqlDatabase&, QSqlError*)>& run)
{
    QSqlError error;
    QSqlDatabase db = mainConnection();
    QElapsedTimer clock;
    clock.start();
    if (run(db, &error))
        return;
    const qint64 elapsed = clock.elapsed();
    if (connectionDropped(error)) {
        dropConnection(db);
        // "Server has gone away" comes from the client library when it found the
        // connection closed before sending: the statement never reached the server, so
        // it is sent once more on a new connection. After any other loss the statement
        // may have run; it is not repeated and the next statement connects again.
        if (error.nativeErrorCode() == u"2006") {
            db = mainConnection();
            if (run(db, &error))
                return;
            if (connectionDropped(error))
                dropConnection(db);
        }
    }
    throw DbError(withTimeoutNote(error, elapsed));
}

} // namespace

void GetSQLData(const QString& sql, MemoryTable& packet)
{
    ProcessMessages();
    std::lock_guard<std::recursive_mutex> lock(sqlLock());
    const bool command = IsCommandText(sql);
    const QString text = ConvertSQLQuotes(sql);
    runOnMainConnection([&](const QSqlDatabase& db, QSqlError* error) {
        return runText(db, text, command, packet, error);
    });
}

void ForEachSQLRow(const QString& sql, const std::function<void(const ResultRow&)>& each)
{
    ProcessMessages();
    std::lock_guard<std::recursive_mutex> lock(sqlLock());
    const QString text = ConvertSQLQuotes(sql);
    runOnMainConnection([&](const QSqlDatabase& db, QSqlError* error) {
        switch (ForEachResultRow(db, text, each, error)) {
        case StreamedRead::Failed:
            return false;
        case StreamedRead::Done:
            return true;
        case StreamedRead::Unsupported:
            break;
        }
        // Another driver: its rows one by one through the query.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(text)) {
            *error = query.lastError();
            return false;
        }
        ForEachQueryRow(query, each);
        return true;
    });
}

bool GetSQLDataUpTo(const QString& sql, MemoryTable& packet, qsizetype maxRows)
{
    ProcessMessages();
    std::lock_guard<std::recursive_mutex> lock(sqlLock());
    const bool command = IsCommandText(sql);
    const QString text = ConvertSQLQuotes(sql);
    bool more = false;
    runOnMainConnection([&](const QSqlDatabase& db, QSqlError* error) {
        if (command)
            return runText(db, text, command, packet, error);
        QVector<MemoryColumn> columns;
        QVector<QVariantList> rows;
        switch (ReadRowsUpTo(db, text, maxRows, columns, rows, &more, error)) {
        case StreamedRead::Failed:
            return false;
        case StreamedRead::Done:
            break;
        case StreamedRead::Unsupported: {
            // Another driver: its rows one by one through the query.
            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.exec(text)) {
                *error = query.lastError();
                return false;
            }
            const QSqlRecord rec = query.record();
            for (int i = 0; i < rec.count(); ++i) {
                const QSqlField f = rec.field(i);
                columns.append(MemoryColumn{f.name(),
                                            static_cast<QMetaType::Type>(f.metaType().id()),
                                            f.typeID(), int(f.length())});
            }
            while (query.next()) {
                if (rows.size() >= maxRows) {
                    more = true;
                    break;
                }
                QVariantList row;
                for (int i = 0; i < columns.size(); ++i)
                    row.append(query.isNull(i) ? QVariant() : query.value(i));
                rows.append(row);
            }
            break;
        }
        }
        packet.setColumns(std::move(columns));
        for (const QVariantList& row : std::as_const(rows))
            packet.appendRow(row);
        packet.clearChanges();
        return true;
    });
    return more;
}

// ---------------------------------------------------------------------------------------
// UpdateDelta

namespace
{

// The table a "select ... from T ..." text names: the first name after FROM, with an
// optional database part and back quotes removed.
QString tableOfStatement(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral(R"(\bfrom\s+(`[^`]+`|[\w$]+)(?:\s*\.\s*(`[^`]+`|[\w$]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return QString();
    auto unquote = [](QString s) {
        if (s.startsWith(u'`') && s.endsWith(u'`'))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    const QString first = unquote(m.captured(1));
    const QString second = unquote(m.captured(2));
    return second.isEmpty() ? first : first + u'.' + second;
}

struct DeltaTarget {
    QString table;           // as written in the statement
    QString quotedTable;     // escaped for statement texts
    QVector<int> columns;    // delta columns that belong to the table
    QVector<int> keyColumns; // delta columns of the table's primary key
    QStringList quotedNames; // escaped name per delta column (empty when not the table's)
};

enum class Locate { ByKey, ByAllOldValues };

// Applies one change; true when exactly the intended row was written.
bool applyChange(QSqlDatabase& db, const DeltaTarget& t, const MemoryTable::Change& c,
                 Locate locate)
{
    QSqlQuery q(db);
    QVariantList binds;
    QString where;
    auto locator = [&]() -> bool {
        const QVector<int>& cols = locate == Locate::ByKey ? t.keyColumns : t.columns;
        if (cols.isEmpty())
            return false;
        QStringList parts;
        for (int col : cols) {
            const QVariant& old = c.oldValues.at(col);
            if (IsNullValue(old)) {
                parts << t.quotedNames.at(col) + QStringLiteral(" is null");
            } else {
                parts << t.quotedNames.at(col) + QStringLiteral(" = ?");
                binds << old;
            }
        }
        where = QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
        // Locating by values may match twins: change one row only.
        if (locate == Locate::ByAllOldValues)
            where += QStringLiteral(" limit 1");
        return true;
    };

    QString sql;
    switch (c.kind) {
    case MemoryTable::ChangeKind::Inserted: {
        // NULL values are left out so the server's column defaults apply.
        QStringList names, marks;
        for (int col : t.columns) {
            const QVariant& v = c.newValues.at(col);
            if (IsNullValue(v))
                continue;
            names << t.quotedNames.at(col);
            marks << QStringLiteral("?");
            binds << v;
        }
        sql = QStringLiteral("insert into ") + t.quotedTable + QStringLiteral(" (") +
              names.join(u',') + QStringLiteral(") values (") + marks.join(u',') + u')';
        break;
    }
    case MemoryTable::ChangeKind::Modified: {
        QStringList sets;
        for (int col : t.columns) {
            const QVariant& v = c.newValues.at(col);
            if (SameValue(v, c.oldValues.at(col)))
                continue;
            sets << t.quotedNames.at(col) + QStringLiteral(" = ?");
            binds << (IsNullValue(v) ? QVariant(QMetaType::fromType<QString>()) : v);
        }
        if (sets.isEmpty())
            return true; // nothing of the table's own columns changed
        if (!locator())
            return false;
        sql = QStringLiteral("update ") + t.quotedTable + QStringLiteral(" set ") +
              sets.join(u',') + where;
        break;
    }
    case MemoryTable::ChangeKind::Deleted:
        if (!locator())
            return false;
        sql = QStringLiteral("delete from ") + t.quotedTable + where;
        break;
    }

    if (!q.prepare(sql))
        return false;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec())
        return false;
    if (c.kind == MemoryTable::ChangeKind::Inserted)
        return true;
    // The connection reports matched rows (CLIENT_FOUND_ROWS), so an update that sets
    // the same values still counts its row.
    return q.numRowsAffected() == 1;
}

} // namespace

int UpdateDelta(MemoryTable& table, const QString& sql)
{
    QSqlDatabase db = mainConnection();
    ProcessMessages();
    // Double quotes and "^^" both end as single quotes here.
    QString text = ReplaceStr(sql, QStringLiteral("\""), QStringLiteral("'"));
    text = ReplaceStr(text, QStringLiteral("^^"), QStringLiteral("\""));
    text = ConvertSQLQuotes(text);

    // Open the statement as the provider does: a wrong text fails here.
    {
        QSqlQuery probe(db);
        probe.setForwardOnly(true);
        if (!probe.exec(text)) {
            const QSqlError error = probe.lastError();
            if (connectionDropped(error)) {
                probe.finish();
                dropConnection(db);
            }
            throw DbError(DbErrorText(error));
        }
    }

    DeltaTarget t;
    t.table = tableOfStatement(text);
    if (t.table.isEmpty())
        throw DbError(QStringLiteral("Unable to resolve the table of: ") + text);
    QSqlDriver* driver = db.driver();
    t.quotedTable = driver->escapeIdentifier(t.table, QSqlDriver::TableName);
    const QSqlRecord tableRecord = db.record(t.table);
    if (tableRecord.isEmpty())
        throw DbError(QStringLiteral("Table '%1' doesn't exist").arg(t.table));
    const QSqlIndex key = db.primaryIndex(t.table);

    const QVector<MemoryColumn>& cols = table.columns();
    for (int i = 0; i < cols.size(); ++i) {
        // Columns of the statement that are not the table's (expressions, joins) are
        // carried in the table but never written.
        const int ti = tableRecord.indexOf(cols.at(i).name);
        if (ti < 0) {
            t.quotedNames << QString();
            continue;
        }
        t.columns << i;
        t.quotedNames << driver->escapeIdentifier(tableRecord.fieldName(ti), QSqlDriver::FieldName);
    }
    if (!key.isEmpty()) {
        for (int k = 0; k < key.count(); ++k) {
            const int i = table.columnIndex(key.fieldName(k));
            if (i < 0 || t.quotedNames.at(i).isEmpty()) {
                t.keyColumns.clear(); // the key is not in the table: locate by values only
                break;
            }
            t.keyColumns << i;
        }
    }

    const QVector<MemoryTable::Change> changes = table.changes();
    QVector<int> applied, failed;
    ProcessMessages();
    for (int i = 0; i < changes.size(); ++i)
        (applyChange(db, t, changes.at(i), Locate::ByKey) ? applied : failed) << i;

    // Second pass for the rows that failed only; rows already written are not sent again.
    QVector<int> stillFailed;
    for (int i : failed)
        (applyChange(db, t, changes.at(i), Locate::ByAllOldValues) ? applied : stillFailed) << i;

    table.removeChanges(applied);
    return stillFailed.size();
}

// ---------------------------------------------------------------------------------------

QVariant GetSQLVariantData(const QString& sql)
{
    MemoryTable t;
    GetSQLData(sql, t);
    if (t.rowCount() < 1 || t.columnCount() < 1)
        return QVariant();
    const QVariant v = t.value(0, 0);
    return IsNullValue(v) ? QVariant() : v;
}

QString GetSQLSubQueryData(const QString& sql)
{
    MemoryTable t;
    GetSQLData(sql, t);
    const bool numeric = t.columnCount() > 0 && t.columns().at(0).isInteger16or32();
    QStringList parts;
    for (int r = 0; r < t.rowCount(); ++r) {
        const QString v = t.text(r, 0);
        if (numeric) {
            parts << (v.trimmed().isEmpty() ? QStringLiteral("-1") : v);
        } else {
            QString s = v;
            s.remove(u'"');
            s.remove(u'\'');
            parts << u'\'' + s + u'\'';
        }
    }
    if (parts.isEmpty())
        return numeric ? QStringLiteral("-999") : QStringLiteral("\"\"");
    return parts.join(u',').trimmed();
}

QString GetSQLLiteralList(const QString& sql)
{
    MemoryTable t;
    GetSQLData(sql, t);
    QStringList values;
    for (int r = 0; r < t.rowCount(); ++r)
        values << t.text(r, 0);
    return values.isEmpty() ? QStringLiteral("\"\"") : SqlLiteralList(values);
}

QString SqlLiteralList(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& v : values)
        quoted << SqlQuoted(v);
    return quoted.join(u',');
}

QStringList GetSQLStringList(const QString& sql)
{
    static QStringList shared;
    shared.clear();
    MemoryTable t;
    GetSQLData(sql, t);
    for (int r = 0; r < t.rowCount(); ++r)
        shared << t.text(r, 0);
    return shared;
}

QString LookupFieldValue(const QString& keyColumn, const QString& keyValue, const QString& field,
                         const QString& table)
{
    const ScratchTable fcds;
    QString selectList = field, readBack = field;
    if (field.contains(u':')) {
        selectList = GetColonPart(field, 1) + QStringLiteral(" as ") + GetColonPart(field, 2);
        readBack = GetColonPart(field, 2);
    }
    GetSQLData(QStringLiteral("select ") + selectList + QStringLiteral(" from ") + table +
                   QStringLiteral(" where ") + keyColumn + QStringLiteral(" = ") + keyValue,
               *fcds);
    QString result;
    try {
        if (fcds->rowCount() > 0)
            result = fcds->text(0, readBack).trimmed();
        else
            fcds->value(0, readBack); // an unknown column fails also without rows
    } catch (const DbError& e) {
        ShowMessage(QStringLiteral("Error while get string ") + e.message());
        result.clear();
    }
    return result;
}

QString GetPickupList(const QString& sql)
{
    const QStringList items = GetSQLStringList(sql);
    const PickupProvider& p = pickupProvider();
    if (!p)
        return QString();
    const std::optional<QString> picked = p(items);
    return picked ? *picked : QString();
}

void SetPickupProvider(PickupProvider provider)
{
    pickupProvider() = std::move(provider);
}

// ---------------------------------------------------------------------------------------
// Text helpers

QString ReplaceStr(const QString& text, const QString& search, const QString& replacement)
{
    if (search.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(search, from);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        out += replacement;
        from = at + search.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString ConvertSQLQuotes(const QString& text)
{
    return ReplaceStr(ReplaceStr(text, QStringLiteral("\""), QStringLiteral("'")),
                      QStringLiteral("^^"), QStringLiteral("\""));
}

QString EscapeMySQLString(const QString& text)
{
    QString s = ReplaceStr(text, QStringLiteral("\\"), QStringLiteral("\\\\"));
    s = ReplaceStr(s, QStringLiteral("'"), QStringLiteral("\\'"));
    return ReplaceStr(s, QStringLiteral("\""), QStringLiteral("\\\""));
}

QString SqlQuoted(const QString& value)
{
    return u'"' + SqlText(value) + u'"';
}

QString SqlText(const QString& value)
{
    // Written for the text before ConvertSQLQuotes: a double quote of the value is
    // written as \^^ (it becomes \" there), and every ^ as \^ so that no "^^" of the
    // value can turn into a quote; the server reads \^ as ^.
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\'':
            out += QStringLiteral("\\'");
            break;
        case u'"':
            out += QStringLiteral("\\^^");
            break;
        case u'^':
            out += QStringLiteral("\\^");
            break;
        // Control characters are written as escapes, as the client library's own
        // escaping does: a value never carries a line break into the statement text
        // (texts that are later cut into lines, like a report's SQL text, stay whole).
        case u'\0':
            out += QStringLiteral("\\0");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case 0x1a:
            out += QStringLiteral("\\Z");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

namespace
{
QString colonPart(const QString& text, int part, int maxParts)
{
    const QString blank = QStringLiteral(" ");
    if (text.isEmpty() || part < 1 || part > maxParts || part >= text.size())
        return blank;
    if (text.count(u':') < part - 1)
        return blank;
    QString rest = text.startsWith(u':') ? text.mid(1) : text;
    const QStringList parts = rest.split(u':');
    // Only the first maxParts parts are kept; the ones asked for lie within them.
    return part <= parts.size() ? parts.at(part - 1) : blank;
}
} // namespace

QString GetColonPart(const QString& text, int part)
{
    return colonPart(text, part, 10);
}

QString GetColonPartEx(const QString& text, int part)
{
    if (!text.contains(u':'))
        return part == 1 ? text : QString(QStringLiteral(""));
    return colonPart(text, part, 20);
}

QString PadZeroLeft(const QString& text, int length)
{
    QString s = text;
    while (s.size() < length)
        s.prepend(u'0');
    return s;
}

QChar BoolToYN(bool value)
{
    return value ? u'Y' : u'N';
}

} // namespace galloran
