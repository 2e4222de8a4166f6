// The SQLite back end: one file on the PC's own disk (WAL needs a local disk: never a
// network share), private to the kitchen account.
#include "kitchen/core/store/SqlStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace galloran
{

namespace
{

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolderOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The file holds names, HNs and diets: readable by its owner only, with its journal
// files (SQLite gives them the file's mode). A file of an earlier version, made 0644, is
// closed to others when it is opened.
void makePrivate(const QString& file)
{
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        QFile q(f);
        if (q.exists() && (q.permissions() & kOthers))
            q.setPermissions(kOwnerOnly);
    }
}

class SqliteKitchenStore final : public SqlKitchenStore
{
public:
    explicit SqliteKitchenStore(const QString& file)
        : SqlKitchenStore(QStringLiteral("QSQLITE")), m_file(file)
    {
        if (file.trimmed().isEmpty())
            throw StoreError(QStringLiteral("kitchen store: no file named"));
        const QFileInfo info(file);
        const QString folder = info.absolutePath();
        if (!QFileInfo::exists(folder)) {
            // The program's own folder: made private, as the file in it.
            if (!QDir().mkpath(folder))
                throw StoreError(
                    QStringLiteral("kitchen store: cannot create the folder %1").arg(folder));
            QFile::setPermissions(folder, kFolderOwnerOnly);
        } else if (!info.dir().exists() || !QFileInfo(folder).isDir()) {
            throw StoreError(QStringLiteral("kitchen store: %1 is no folder").arg(folder));
        } else if (QFileInfo(folder).fileName() == u"galloran" &&
                   QFileInfo(folder).ownerId() == QFileInfo(QDir::homePath()).ownerId() &&
                   (QFile::permissions(folder) & kOthers)) {
            // The program's data folder of an earlier version (0755): closed to others.
            QFile::setPermissions(folder, kFolderOwnerOnly);
        }
        if (!info.exists()) {
            QFile create(file);
            if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) &&
                !create.exists())
                throw StoreError(QStringLiteral("kitchen store: cannot create %1: %2")
                                     .arg(file, create.errorString()));
        }
        makePrivate(file);
        // Opened as any work is done: a file another program is setting up (two runs
        // started at once on a new store) is waited for, not reported as locked.
        readData(QStringLiteral("opening"), [](const StoreSql&) {});
    }

    QString where() const override { return QStringLiteral("SQLite file %1").arg(m_file); }

protected:
    void open() override
    {
        QSqlDatabase d = db();
        d.setDatabaseName(m_file);
        // A busy file is waited for in short steps (SqlKitchenStore::run), not in one
        // long wait inside SQLite that would freeze a window.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        if (!d.open())
            throw StoreError(failureText(QStringLiteral("opening"), d.lastError()));
        QSqlQuery q(d);
        if (!q.exec(QStringLiteral("pragma journal_mode=wal"))) {
            // Locked while another program changes the file: closed again, so that the
            // next try opens it afresh; the caller waits when it is busy.
            const QSqlError error = q.lastError();
            q = QSqlQuery();
            d.close();
            throw SqlFailure{error};
        }
        makePrivate(m_file);
    }

    Failure classify(const QSqlError& error) const override
    {
        // The driver reports SQLite's result code (extended or primary).
        const int code = error.nativeErrorCode().toInt();
        const int primary = code & 0xff;
        if (primary == 19) // SQLITE_CONSTRAINT
            return Failure::Conflict;
        if (primary == 5 || primary == 6) // SQLITE_BUSY, SQLITE_LOCKED
            return Failure::Busy;
        if (error.text().contains(QStringLiteral("database is locked")))
            return Failure::Busy;
        return Failure::Other;
    }

    bool hasTable(const QString& name) override
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = ?"));
        q.addBindValue(name);
        if (!q.exec())
            throw SqlFailure{q.lastError()};
        return q.next();
    }

    bool transactionalDdl() const override { return true; }

private:
    QString m_file;
};

} // namespace

std::unique_ptr<KitchenStore> OpenSqliteStore(const QString& file)
{
    auto store = std::make_unique<SqliteKitchenStore>(file);
    store->migrate();
    return store;
}

} // namespace galloran
