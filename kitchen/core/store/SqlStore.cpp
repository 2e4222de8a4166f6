#include "kitchen/core/store/SqlStore.h"

#include "data/DateTimeFormat.h"
#include "data/MariaDbRows.h"
#include "data/Notify.h"
#include "data/SqliteRows.h"
#include "data/Workstation.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDriver>
#include <QSqlField>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <string>
#include <type_traits>

namespace galloran
{

namespace
{

const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

constexpr const char* kColumns =
    "meal_date, meal, an, order_no, seq, status, kind, cause, fingerprint, hn, ptname, ward, "
    "ward_name, bed, diet, remark, npo, served, run_id, pc, printer, claimed_at, confirmed_at, tray_check";
constexpr int kColumnCount = 24;
// Rows per insert statement: 24 values each stays under SQLite's oldest limit of 999
// bound values, and a whole-hospital run goes in a few statements.
constexpr int kRowsPerInsert = 40;
// Rows per text statement (a server's engine): a few hundred kB, well under any
// max_allowed_packet.
constexpr int kTextRowsPerInsert = 500;

QString timeText(const QDateTime& t)
{
    if (!t.isValid())
        return {};
    // The rows of a run share their claim's stamp: the last one written is kept.
    thread_local QDateTime lastTime;
    thread_local QString lastText;
    if (t != lastTime || t.timeSpec() != lastTime.timeSpec() || lastText.isNull()) {
        lastText = IsoStampText(t);
        lastTime = t;
    }
    return lastText;
}

// A letter a text literal may hold as it is under any sql_mode: no quote, backslash,
// double quote or control character (which the server may read as an escape, depending
// on its mode), and no half of a letter outside the BMP.
bool plainLetter(char16_t u)
{
    return u >= 0x20 && u != u'\\' && u != u'\'' && u != u'"' && u != 0x7F &&
           !QChar::isSurrogate(u);
}

// A text that is not plain, quoted and escaped by the client library for the connection's
// character set and sql_mode (by the driver's formatValue where there is no such library).
QByteArray escapedText(const QSqlDatabase& db, const QString& text, QSqlField& field)
{
    const QByteArray quoted = QuotedServerText(db, text);
    if (!quoted.isNull())
        return quoted;
    field.setMetaType(QMetaType::fromType<QString>());
    field.setValue(text);
    return db.driver()->formatValue(field).toUtf8();
}

// Appends `v` to a text statement as a literal: a plain text between single quotes as it
// is, any other text through escapedText, numbers as numbers, NULL as NULL.
void appendLiteral(QString& sql, const QVariant& v, const QSqlDatabase& db, QSqlField& field)
{
    if (v.isNull()) {
        sql += QLatin1String("NULL");
        return;
    }
    if (v.metaType().id() == QMetaType::Int) {
        sql += QString::number(v.toInt());
        return;
    }
    if (v.metaType().id() == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(v.constData());
        if (std::all_of(text.cbegin(), text.cend(),
                        [](QChar c) { return plainLetter(c.unicode()); })) {
            sql += u'\'';
            sql += text;
            sql += u'\'';
        } else {
            sql += QString::fromUtf8(escapedText(db, text, field));
        }
        return;
    }
    field.setMetaType(v.metaType());
    field.setValue(v);
    sql += db.driver()->formatValue(field);
}

// Appends a plain text between single quotes in UTF-8 to a statement; false, appending
// nothing, for any other text (see plainLetter).
bool appendPlainText(std::string& sql, const QString& text)
{
    const std::size_t mark = sql.size();
    // Room for the quotes and three bytes a letter, written through a pointer.
    sql.resize(mark + 2 + 3 * std::size_t(text.size()));
    char* const begin = sql.data();
    char* p = begin + mark;
    *p++ = '\'';
    for (const QChar qc : text) {
        const char16_t u = qc.unicode();
        if (!plainLetter(u)) {
            sql.resize(mark);
            return false;
        }
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    *p++ = '\'';
    sql.resize(std::size_t(p - begin));
    return true;
}

// A stamp as timeText writes it ("2024-06-12 10:30:05.123"), read without Qt's general
// date parser, which costs tens of thousands of instructions a value: a whole-hospital
// ledger holds two stamps per tray, and the trays of one run share theirs, so the last
// one read is kept. Anything not in that exact form goes to the general parser.
QDateTime timeOf(const QString& text)
{
    if (text.isNull())
        return {};
    thread_local QString lastText;
    thread_local QDateTime lastTime;
    if (text == lastText)
        return lastTime;
    QDateTime parsed;
    const auto number = [&text](int at, int len) {
        int n = 0;
        for (int i = at; i < at + len; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    if (text.size() == 23 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
        text.at(13) == u':' && text.at(16) == u':' && text.at(19) == u'.') {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (date.isValid() && time.isValid())
            parsed = QDateTime(date, time);
    }
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    lastText = text;
    lastTime = parsed;
    return parsed;
}

LedgerStatus statusOf(const QString& text)
{
    if (text == u"printed")
        return LedgerStatus::Printed;
    if (text == u"released")
        return LedgerStatus::Released;
    return LedgerStatus::Claimed;
}

LedgerKind kindOf(const QString& text)
{
    if (text == u"slip")
        return LedgerKind::Slip;
    if (text == u"none")
        return LedgerKind::None;
    return LedgerKind::Sticker;
}

// A text column: NULL stays distinct from "" only where the ledger needs it (nowhere):
// an absent value is stored as "", as the sticker prints it.
QVariant text(const QString& s)
{
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// One ledger row of a result in kColumns' order. The rows come sorted by admission, and
// the texts a run shares (the day, the meal, the run, the PC, the stamps, often the ward)
// take the row before's strings where the bytes are the same.
LedgerRow rowOf(const ResultRow& row, const LedgerRow* before)
{
    const auto text = [&](int column, const QString& previous) {
        return before && row.sameAsPrevious(column) ? previous : row.text(column);
    };
    LedgerRow r;
    r.date = before && row.sameAsPrevious(0) ? before->date
                                             : QDate::fromString(row.text(0), Qt::ISODate);
    r.meal = text(1, before ? before->meal : QString());
    r.tray.an = row.text(2);
    r.tray.orderNo = row.number(3);
    r.seq = row.number(4);
    r.status = statusOf(row.text(5));
    r.kind = kindOf(row.text(6));
    r.cause = text(7, before ? before->cause : QString());
    r.fingerprint = row.text(8);
    r.tray.hn = text(9, before ? before->tray.hn : QString());
    r.tray.ptname = text(10, before ? before->tray.ptname : QString());
    r.tray.ward = text(11, before ? before->tray.ward : QString());
    r.tray.wardName = text(12, before ? before->tray.wardName : QString());
    r.tray.bed = text(13, before ? before->tray.bed : QString());
    r.tray.diet = text(14, before ? before->tray.diet : QString());
    r.tray.remark = text(15, before ? before->tray.remark : QString());
    r.tray.npo = row.number(16) != 0;
    r.tray.served = row.number(17) != 0;
    r.runId = text(18, before ? before->runId : QString());
    r.pc = text(19, before ? before->pc : QString());
    r.printer = text(20, before ? before->printer : QString());
    r.claimedAt = before && row.sameAsPrevious(21) ? before->claimedAt : timeOf(row.text(21));
    r.confirmedAt = before && row.sameAsPrevious(22) ? before->confirmedAt : timeOf(row.text(22));
    r.tray.printedAt = r.confirmedAt.isValid() ? r.confirmedAt : r.claimedAt;
    // NULL: printed before the tray check existed (unknown), kept apart from "" (clear).
    if (!row.isNull(23)) {
        r.tray.check = row.text(23);
        if (r.tray.check.isNull())
            r.tray.check = QLatin1String("");
    }
    return r;
}

// Every value of a ledger row in kColumns' order, handed to `put` as an int or a
// QString: a null QString is SQL NULL (the two columns that keep it), any other text
// column writes an absent value as "".
template <class Put> void putValues(const LedgerRow& r, Put&& put)
{
    const auto text = [](const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; };
    put(IsoDateText(r.date));
    put(text(r.meal));
    put(text(r.tray.an));
    put(r.tray.orderNo);
    put(r.seq);
    put(LedgerStatusText(r.status));
    put(LedgerKindText(r.kind));
    put(text(r.cause));
    put(r.fingerprint.isEmpty() ? TrayFingerprint(r.tray) : r.fingerprint);
    put(text(r.tray.hn));
    put(text(r.tray.ptname));
    put(text(r.tray.ward));
    put(text(r.tray.wardName));
    put(text(r.tray.bed));
    put(text(r.tray.diet));
    put(text(r.tray.remark));
    put(r.tray.npo ? 1 : 0);
    put(r.tray.served ? 1 : 0);
    put(text(r.runId));
    put(text(r.pc));
    put(text(r.printer));
    put(timeText(r.claimedAt.isValid() ? r.claimedAt : QDateTime::currentDateTime()));
    put(r.confirmedAt.isValid() ? timeText(r.confirmedAt) : QString());
    put(r.tray.check.isNull() ? QString() : text(r.tray.check));
}

QVariantList valuesOf(const LedgerRow& r)
{
    QVariantList out;
    out.reserve(kColumnCount);
    putValues(r, [&out](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
            out << (v.isNull() ? QVariant() : QVariant(v));
        else
            out << QVariant(v);
    });
    return out;
}

// One ledger row as a tuple of literals, "(v1, v2, ...)", onto a UTF-8 statement: plain
// texts encoded straight into it, any other text escaped by the client library (the
// connection's character set and sql_mode).
void appendTuple(std::string& sql, const LedgerRow& r, const QSqlDatabase& db, QSqlField& field)
{
    sql += '(';
    bool first = true;
    putValues(r, [&](const auto& v) {
        if (!first)
            sql += ", ";
        first = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
            if (v.isNull()) {
                sql += "NULL";
            } else if (!appendPlainText(sql, v)) {
                const QByteArray quoted = escapedText(db, v, field);
                sql.append(quoted.constData(), std::size_t(quoted.size()));
            }
        } else {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
            sql.append(digits, end);
        }
    });
    sql += ')';
}

// The version table: one row per migration applied.
const char* const kVersionTable =
    "create table if not exists kitchen_schema (\n"
    "    version    integer      not null primary key,\n"
    "    name       varchar(200) not null,\n"
    "    applied_at char(23)     not null\n"
    ") /*M! ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin */";

} // namespace

QString LedgerStatusText(LedgerStatus status)
{
    switch (status) {
    case LedgerStatus::Claimed:
        return QStringLiteral("claimed");
    case LedgerStatus::Printed:
        return QStringLiteral("printed");
    case LedgerStatus::Released:
        return QStringLiteral("released");
    }
    return {};
}

QString LedgerKindText(LedgerKind kind)
{
    switch (kind) {
    case LedgerKind::Sticker:
        return QStringLiteral("sticker");
    case LedgerKind::Slip:
        return QStringLiteral("slip");
    case LedgerKind::None:
        return QStringLiteral("none");
    }
    return {};
}

QString StoreVersionTableSql()
{
    return QLatin1String(kVersionTable);
}

SqlKitchenStore::SqlKitchenStore(const QString& driver)
{
    static std::atomic<int> counter{0};
    m_connection = QStringLiteral("galloran-kitchen-store-%1").arg(++counter);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw StoreError(
            driver == u"QSQLITE"
                ? QStringLiteral("the SQLite driver of Qt (package libqt6sql6-sqlite) is not "
                                 "installed")
                : QStringLiteral("the MySQL/MariaDB driver of Qt (package libqt6sql6-mysql) is "
                                 "not installed"));
    QSqlDatabase::addDatabase(driver, m_connection);
}

SqlKitchenStore::~SqlKitchenStore()
{
    {
        QSqlDatabase d = QSqlDatabase::database(m_connection, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase SqlKitchenStore::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QString SqlKitchenStore::failureText(const QString& what, const QSqlError& error) const
{
    QString detail = error.text().trimmed();
    if (detail.isEmpty())
        detail = QStringLiteral("unknown error");
    return QStringLiteral("kitchen store (%1): %2: %3").arg(where(), what, detail);
}

void SqlKitchenStore::exec(QSqlQuery& q) const
{
    if (!q.exec())
        throw SqlFailure{q.lastError()};
}

void SqlKitchenStore::exec(const QString& sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw SqlFailure{q.lastError()};
}

void SqlKitchenStore::begin()
{
    if (!db().transaction())
        throw SqlFailure{db().lastError()};
    m_inTransaction = true;
}

void SqlKitchenStore::commit()
{
    if (!db().commit())
        throw SqlFailure{db().lastError()};
    m_inTransaction = false;
}

void SqlKitchenStore::rollback()
{
    if (m_inTransaction) {
        db().rollback();
        m_inTransaction = false;
    }
}

void SqlKitchenStore::run(const QString& what, Work mode, const std::function<void()>& work)
{
    QElapsedTimer waited;
    waited.start();
    bool reconnected = false;
    for (;;) {
        try {
            if (!db().isOpen())
                open();
            work();
            return;
        } catch (const SqlFailure& f) {
            rollback();
            Failure kind = classify(f.error);
            if (kind == Failure::Conflict) {
                if (mode == Work::Claim)
                    throw StoreConflict(failureText(what, f.error));
                kind = Failure::Busy;
            }
            if (kind == Failure::Lost && mode != Work::Claim && !reconnected) {
                // One new connection (a server restarted, a connection timed out); a
                // write whose commit may have happened is not repeated.
                reconnected = true;
                db().close();
                continue;
            }
            if (kind != Failure::Busy || waited.elapsed() > kBusyWaitMs) {
                if (kind == Failure::Busy)
                    throw StoreError(
                        failureText(what, f.error) +
                        QStringLiteral(" (still busy after %1 s: another program holds the "
                                       "store)")
                            .arg(kBusyWaitMs / 1000));
                throw StoreError(failureText(what, f.error));
            }
            // Busy: wait a little, keeping the window painted, and try again.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 50) {
                ProcessMessages();
                QThread::msleep(10);
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
}

void SqlKitchenStore::readData(const QString& what,
                               const std::function<void(const StoreSql&)>& work)
{
    run(what, Work::Read, [&] { work(StoreSql(db(), isMariaDb())); });
}

void SqlKitchenStore::writeData(const QString& what,
                                const std::function<void(const StoreSql&)>& work)
{
    run(what, Work::Claim, [&] {
        begin();
        const StoreSql sql(db(), isMariaDb());
        work(sql);
        // This PC's count of changes, in the same transaction (see dataVersion).
        static const QString pc = GetLocalComputerName().left(100);
        sql.exec(isMariaDb() ? QStringLiteral("insert into kitchen_data_version (pc, version) "
                                              "values (?, 1) on duplicate key update version = "
                                              "version + 1")
                             : QStringLiteral("insert into kitchen_data_version (pc, version) "
                                              "values (?, 1) on conflict (pc) do update set "
                                              "version = version + 1"),
                 {StoreSql::text(pc)});
        commit();
    });
}

std::optional<QString> SqlKitchenStore::dataVersion()
{
    QString version;
    run(QStringLiteral("reading the store's version"), Work::Read, [&] {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("select count(*), sum(version) from kitchen_data_version")))
            throw SqlFailure{q.lastError()};
        version = q.next() ? q.value(0).toString() + u'/' + q.value(1).toString() : QString();
    });
    return version;
}

void SqlKitchenStore::forEachRow(const QString& sql, const QVariantList& values,
                                 const std::function<void(const ResultRow&)>& each)
{
    // The rows read where the client library keeps them, not each value of each row made
    // into a QVariant by the driver: true when done, false when the driver must read them.
    const auto readDirectly = [](StreamedRead read, const QSqlError& error) {
        if (read == StreamedRead::Failed)
            throw SqlFailure{error};
        return read == StreamedRead::Done;
    };
    QSqlError error;
    if (!bindsValues()) {
        // A server: one text statement (the values written as insert writes them).
        const QSqlDatabase connection = db();
        QString text;
        QSqlField field;
        qsizetype next = 0;
        for (const QChar c : sql) {
            if (c == u'?' && next < values.size())
                appendLiteral(text, values.at(next++), connection, field);
            else
                text += c;
        }
        if (readDirectly(ForEachResultRow(db(), text, each, &error), error))
            return;
    } else if (readDirectly(ForEachSqliteRow(db(), sql, values, each, &error), error)) {
        return; // SQLite: its UTF-8 texts, not the driver's UTF-16 copies
    }
    QSqlQuery q(db());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    exec(q);
    ForEachQueryRow(q, each);
}

QList<LedgerRow> SqlKitchenStore::select(const QString& where, const QVariantList& values)
{
    QList<LedgerRow> out;
    const QString sql = QStringLiteral("select %1 from kitchen_ledger where %2 "
                                       "order by meal_date, meal, an, order_no, seq")
                            .arg(QLatin1String(kColumns), where);
    const auto each = [&out](const ResultRow& row) {
        if (row.first()) {
            out.clear();
            out.reserve(std::max<qsizetype>(row.rowCount(), 0));
        }
        out << rowOf(row, out.isEmpty() ? nullptr : &out.constLast());
    };
    run(QStringLiteral("reading the ledger"), Work::Read, [&] {
        out.clear();
        forEachRow(sql, values, each);
        addRunConfirmations(out);
    });
    return out;
}

void SqlKitchenStore::addRunConfirmations(QList<LedgerRow>& rows)
{
    // The runs whose printed rows carry no confirmation of their own.
    QSet<QString> unconfirmed;
    for (const LedgerRow& r : rows)
        if (r.status == LedgerStatus::Printed && !r.confirmedAt.isValid())
            unconfirmed.insert(r.runId);
    if (unconfirmed.isEmpty())
        return;
    const QStringList runs(unconfirmed.cbegin(), unconfirmed.cend());
    struct Confirmation {
        QString printer;
        QDateTime at;
    };
    QHash<QString, Confirmation> byRun;
    // Under SQLite's oldest limit of 999 bound values.
    constexpr qsizetype kRunsPerStatement = 400;
    for (qsizetype start = 0; start < runs.size(); start += kRunsPerStatement) {
        const QStringList part = runs.mid(start, kRunsPerStatement);
        QString sql = QStringLiteral("select run_id, printer, confirmed_at from "
                                     "kitchen_run_confirmation where run_id in (");
        QVariantList values;
        values.reserve(part.size());
        for (const QString& run : part) {
            sql += values.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
            values << run;
        }
        sql += u')';
        forEachRow(sql, values, [&byRun](const ResultRow& row) {
            byRun.insert(row.text(0), Confirmation{row.text(1), timeOf(row.text(2))});
        });
    }
    for (LedgerRow& r : rows) {
        if (r.status != LedgerStatus::Printed || r.confirmedAt.isValid())
            continue;
        const auto found = byRun.constFind(r.runId);
        if (found == byRun.constEnd())
            continue;
        r.printer = found->printer;
        r.confirmedAt = found->at;
        r.tray.printedAt = found->at;
    }
}

QList<LedgerRow> SqlKitchenStore::ledger(const QString& meal, const QDate& date)
{
    return select(QStringLiteral("meal_date = ? and meal = ?"),
                  {date.toString(Qt::ISODate), meal});
}

QList<LedgerRow> SqlKitchenStore::ledgerOf(const QString& an, const QString& meal,
                                           const QDate& date)
{
    return select(QStringLiteral("an = ? and meal = ? and meal_date = ?"),
                  {an, meal, date.toString(Qt::ISODate)});
}

std::optional<LedgerRow> SqlKitchenStore::printedWith(const QString& an, const QString& meal,
                                                      const QDate& date,
                                                      const QString& fingerprint)
{
    const QList<LedgerRow> rows =
        select(QStringLiteral("an = ? and meal = ? and meal_date = ? and fingerprint = ? and "
                              "status <> 'released' and kind = 'sticker'"),
               {an, meal, date.toString(Qt::ISODate), fingerprint});
    if (rows.isEmpty())
        return std::nullopt;
    // The latest claim of that fingerprint.
    const LedgerRow* last = &rows.first();
    for (const LedgerRow& r : rows)
        if (r.claimedAt >= last->claimedAt)
            last = &r;
    return *last;
}

void SqlKitchenStore::insert(const QList<LedgerRow>& rows)
{
    if (rows.isEmpty())
        return;
    run(QStringLiteral("writing the ledger"), Work::Claim, [&] {
        begin();
        QSqlQuery q(db());
        if (bindsValues()) {
            QString oneRow = QStringLiteral("(");
            for (int c = 0; c < kColumnCount; ++c)
                oneRow += c == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
            oneRow += u')';
            int prepared = -1;
            for (qsizetype start = 0; start < rows.size(); start += kRowsPerInsert) {
                const int n = int(std::min<qsizetype>(kRowsPerInsert, rows.size() - start));
                if (n != prepared) {
                    QStringList tuples;
                    for (int i = 0; i < n; ++i)
                        tuples << oneRow;
                    q.prepare(QStringLiteral("insert into kitchen_ledger (%1) values %2")
                                  .arg(QLatin1String(kColumns), tuples.join(QStringLiteral(", "))));
                    prepared = n;
                }
                for (int i = 0; i < n; ++i)
                    for (const QVariant& v : valuesOf(rows.at(start + i)))
                        q.addBindValue(v);
                exec(q);
            }
        } else {
            // The values written as literals (plain texts as they are, any other through the
            // client library's escaping, which follows the connection's character set and
            // sql_mode): one text statement of many rows is one round trip, where a
            // prepared statement of as many values costs the server and the driver more.
            // The statement is made as UTF-8 bytes and sent as it is.
            const QSqlDatabase connection = db();
            QSqlField field;
            const std::string head =
                std::string("insert into kitchen_ledger (") + kColumns + ") values ";
            std::string text;
            for (qsizetype start = 0; start < rows.size(); start += kTextRowsPerInsert) {
                const qsizetype end = std::min<qsizetype>(start + kTextRowsPerInsert, rows.size());
                text.clear();
                text.reserve(head.size() + std::size_t(end - start) * 768);
                text += head;
                for (qsizetype i = start; i < end; ++i) {
                    if (i != start)
                        text += ", ";
                    appendTuple(text, rows.at(i), connection, field);
                }
                const QByteArray sql = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
                QSqlError error;
                switch (ExecUtf8Statement(db(), sql, &error)) {
                case StreamedRead::Done:
                    break;
                case StreamedRead::Failed:
                    throw SqlFailure{error};
                case StreamedRead::Unsupported:
                    if (!q.exec(QString::fromUtf8(sql)))
                        throw SqlFailure{q.lastError()};
                    break;
                }
            }
        }
        commit();
    });
}

void SqlKitchenStore::confirm(const QString& runId, const QString& printer, const QDateTime& at)
{
    run(QStringLiteral("confirming the printed claims"), Work::Update, [&] {
        begin();
        // The status is rewritten in place; the printer and the time go into one row of
        // the run (readers join them to its printed rows).
        QSqlQuery q(db());
        q.prepare(QStringLiteral("update kitchen_ledger set status = 'printed' "
                                 "where run_id = ? and status = 'claimed'"));
        q.addBindValue(runId);
        exec(q);
        // Nothing claimed any more (released, or this confirmation committed before a lost
        // connection made it run again): the run's row is written once, or not at all.
        if (q.numRowsAffected() > 0) {
            QSqlQuery c(db());
            c.prepare(QStringLiteral("insert into kitchen_run_confirmation (run_id, printer, "
                                     "confirmed_at) values (?, ?, ?)"));
            c.addBindValue(runId);
            c.addBindValue(text(printer));
            c.addBindValue(timeText(at));
            exec(c);
        }
        commit();
    });
}

void SqlKitchenStore::release(const QString& runId)
{
    run(QStringLiteral("releasing the claims"), Work::Update, [&] {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("update kitchen_ledger set status = 'released' "
                                 "where run_id = ? and status = 'claimed'"));
        q.addBindValue(runId);
        exec(q);
    });
}

int SqlKitchenStore::schemaVersion()
{
    int version = 0;
    run(QStringLiteral("reading the schema version"), Work::Read, [&] {
        version = 0;
        if (!hasTable(QStringLiteral("kitchen_schema")))
            return;
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("select max(version) from kitchen_schema")))
            throw SqlFailure{q.lastError()};
        if (q.next())
            version = q.value(0).toInt();
    });
    return version;
}

void SqlKitchenStore::migrate()
{
    const int known = StoreSchemaVersion();
    const int have = schemaVersion();
    if (have > known)
        throw StoreError(
            QStringLiteral("kitchen store (%1): its schema version is %2, this Galloran knows "
                           "versions up to %3. A newer Galloran on another PC has changed it: "
                           "install that version here too. Nothing was written.")
                .arg(where())
                .arg(have)
                .arg(known));
    // Every known version the store has not applied, in order: also one numbered below the
    // store's highest (a store made by a build that had a later migration but not this one).
    QSet<int> applied;
    run(QStringLiteral("reading the schema versions"), Work::Read, [&] {
        applied.clear();
        if (!hasTable(QStringLiteral("kitchen_schema")))
            return;
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("select version from kitchen_schema")))
            throw SqlFailure{q.lastError()};
        while (q.next())
            applied.insert(q.value(0).toInt());
    });
    for (const StoreMigration& m : StoreMigrations()) {
        if (applied.contains(m.version))
            continue;
        const QString what =
            QStringLiteral("creating schema version %1 (%2)").arg(m.version).arg(m.name);
        try {
            try {
            run(what, Work::Claim, [&] {
                if (transactionalDdl())
                    begin();
                exec(QLatin1String(kVersionTable));
                for (const QString& statement : m.statements)
                    exec(statement);
                QSqlQuery q(db());
                // A duplicate key: another PC applied the same version at the same moment.
                q.prepare(QStringLiteral(
                    "insert into kitchen_schema (version, name, applied_at) values (?, ?, ?)"));
                q.addBindValue(m.version);
                q.addBindValue(m.name);
                q.addBindValue(timeText(QDateTime::currentDateTime()));
                exec(q);
                if (transactionalDdl())
                    commit();
            });
            } catch (const StoreConflict&) {
                throw;
            } catch (const StoreError& e) {
                throw StoreError(e.message() + migrationHint());
            }
        } catch (const StoreConflict&) {
        }
    }
}

} // namespace galloran
