/*
 * Keeps a per-PC SQLite table of printed tray states, opened on a connection whose name carries a
 * fresh UUID so that two RunRecord objects never share one. The constructor opens the file,
 * switches it to WAL and creates the table and index. last and printedWith select kColumns, and
 * trayOf decodes them by position. write inserts one run's rows and begins its own immediate
 * transaction unless a Lock already holds one, which m_inLock tells it. Lock begins the write
 * transaction, and either commit() or the Lock's destructor ends it.
 */
#include "kitchen/core/RunRecord.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace galloran
{

namespace
{

// The column order shared by both selects and by the insert; trayOf reads by position, so its
// indexes 0 to 10 must follow this list.
constexpr const char* kColumns =
    "an, hn, ptname, ward, ward_name, bed, diet, remark, npo, served, printed_at";

TrayState trayOf(const QSqlQuery& q)
{
    TrayState t;
    t.an = q.value(0).toString();
    t.hn = q.value(1).toString();
    t.ptname = q.value(2).toString();
    t.ward = q.value(3).toString();
    t.wardName = q.value(4).toString();
    t.bed = q.value(5).toString();
    t.diet = q.value(6).toString();
    t.remark = q.value(7).toString();
    t.npo = q.value(8).toInt() != 0;
    t.served = q.value(9).toInt() != 0;
    // write stores this as ISO text with milliseconds; text that does not parse gives an invalid
    // QDateTime.
    t.printedAt = QDateTime::fromString(q.value(10).toString(), Qt::ISODateWithMs);
    return t;
}

} // namespace

RunRecord::RunRecord(const QString& file)
    : m_file(file), m_connection(QStringLiteral("galloran-run-record-") +
                                 QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // Checking the driver before addDatabase gives a message naming the missing package instead of
    // a bare open failure.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw RunRecordError(
            QStringLiteral("the SQLite driver of Qt (package libqt6sql6-sqlite) is not installed"));
    // A folder that cannot be created shows up as open()'s failure to open the file.
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        open();
    } catch (...) {
        QSqlDatabase::removeDatabase(m_connection); // the destructor does not run
        throw;
    }
}

void RunRecord::open()
{
    {
        // The handle lives only in this scope; exec and the readers fetch the connection again by
        // name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_file);
        // A run waiting for another's write lock waits, rather than failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        if (!db.open())
            throw RunRecordError(QStringLiteral("cannot open the run record %1: %2")
                                     .arg(m_file, db.lastError().text()));
    }
    // WAL lets readers go on while another connection writes; the mode is stored in the file
    // itself.
    exec(QStringLiteral("pragma journal_mode=wal"));
    // The autoincrement id orders the writes, and last takes the largest id per admission as its
    // latest state.
    exec(QStringLiteral("create table if not exists printed ("
                        " id integer primary key autoincrement,"
                        " run text not null,"
                        " meal text not null,"
                        " meal_date text not null," // yyyy-mm-dd
                        " an text not null,"
                        " hn text, ptname text, ward text, ward_name text, bed text,"
                        " diet text, remark text,"
                        " npo integer not null,"
                        " served integer not null,"
                        " fingerprint text not null,"
                        " printed_at text not null)"));
    // The index serves last's correlated max(id) lookup by meal, date and AN.
    exec(QStringLiteral(
        "create index if not exists printed_meal on printed (meal, meal_date, an, id)"));
}

RunRecord::~RunRecord()
{
    {
        // The handle is released in its own scope before removeDatabase, since Qt warns when a
        // connection is removed while a QSqlDatabase still refers to it.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void RunRecord::exec(const QString& sql) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(sql))
        throw RunRecordError(QStringLiteral("run record %1: %2").arg(m_file, q.lastError().text()));
}

QHash<QString, TrayState> RunRecord::last(const QString& meal, const QDate& date) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Per AN, only the row with the largest id for this meal and date: if AN A was written with
    // ids 3 and 9, only row 9 comes back.
    q.prepare(QStringLiteral("select %1 from printed p where meal = ? and meal_date = ? and id = "
                             "(select max(id) from printed x where x.meal = p.meal and "
                             "x.meal_date = p.meal_date and x.an = p.an)")
                  .arg(QLatin1String(kColumns)));
    q.addBindValue(meal);
    q.addBindValue(date.toString(Qt::ISODate));
    if (!q.exec())
        throw RunRecordError(QStringLiteral("run record %1: %2").arg(m_file, q.lastError().text()));
    QHash<QString, TrayState> out;
    while (q.next()) {
        TrayState t = trayOf(q);
        out.insert(t.an, t);
    }
    return out;
}

std::optional<TrayState> RunRecord::printedWith(const QString& an, const QString& meal,
                                                const QDate& date, const QString& fingerprint) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Only served rows match, and of those the newest by id wins.
    q.prepare(
        QStringLiteral("select %1 from printed where an = ? and meal = ? and meal_date = ? and "
                       "fingerprint = ? and served = 1 order by id desc limit 1")
            .arg(QLatin1String(kColumns)));
    q.addBindValue(an);
    q.addBindValue(meal);
    q.addBindValue(date.toString(Qt::ISODate));
    q.addBindValue(fingerprint);
    if (!q.exec())
        throw RunRecordError(QStringLiteral("run record %1: %2").arg(m_file, q.lastError().text()));
    if (!q.next())
        return std::nullopt;
    return trayOf(q);
}

void RunRecord::write(const QString& meal, const QDate& date, const QList<TrayState>& trays)
{
    // Inside a Lock the transaction is the Lock's, so write neither begins, commits nor rolls
    // back; an error is thrown to the Lock's holder, whose destructor rolls back.
    const bool own = !m_inLock;
    if (own)
        exec(QStringLiteral("begin immediate"));
    try {
        // One run id and one timestamp are shared by every row of this call.
        const QString run = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // Four leading columns plus the eleven of kColumns make the fifteen placeholders.
        q.prepare(QStringLiteral("insert into printed (run, meal, meal_date, fingerprint, %1) "
                                 "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(kColumns)));
        for (const TrayState& t : trays) {
            // The bind order follows the placeholders: run, meal, meal_date, fingerprint, then
            // kColumns in their order.
            for (const QVariant& v :
                 QVariantList{run, meal, date.toString(Qt::ISODate), TrayFingerprint(t), t.an, t.hn,
                              t.ptname, t.ward, t.wardName, t.bed, t.diet, t.remark, t.npo ? 1 : 0,
                              t.served ? 1 : 0, now})
                q.addBindValue(v);
            if (!q.exec())
                throw RunRecordError(
                    QStringLiteral("run record %1: %2").arg(m_file, q.lastError().text()));
        }
        // An empty list commits an empty transaction.
        if (own)
            exec(QStringLiteral("commit"));
    } catch (...) {
        if (own)
            QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("rollback"));
        throw;
    }
}

RunRecord::Lock::Lock(RunRecord& record) : m_record(record)
{
    // Only one Lock per record at a time; SQLite cannot begin a transaction inside another.
    if (m_record.m_inLock)
        throw RunRecordError(QStringLiteral("run record %1: already locked").arg(record.m_file));
    // begin immediate takes the write lock now; another writer waits on it up to the busy timeout
    // of 60000 ms.
    m_record.exec(QStringLiteral("begin immediate"));
    m_record.m_inLock = true;
}

RunRecord::Lock::~Lock()
{
    if (m_open)
        QSqlQuery(QSqlDatabase::database(m_record.m_connection, false))
            .exec(QStringLiteral("rollback"));
    m_record.m_inLock = false;
}

void RunRecord::Lock::commit()
{
    // If commit throws, m_open stays true and the destructor still rolls back.
    m_record.exec(QStringLiteral("commit"));
    m_open = false;
    m_record.m_inLock = false;
}

} // namespace galloran
