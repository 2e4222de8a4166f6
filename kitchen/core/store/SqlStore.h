#pragma once
// The part of the two back ends that is the same SQL on both: the ledger's statements,
// the migrations, waiting while the store is busy. Each back end opens its connection and
// says what an engine's error means.
#include "kitchen/core/store/KitchenStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace galloran
{

class ResultRow;

class SqlKitchenStore : public KitchenStore
{
public:
    ~SqlKitchenStore() override;

    int schemaVersion() override;
    QList<LedgerRow> ledger(const QString& meal, const QDate& date) override;
    QList<LedgerRow> ledgerOf(const QString& an, const QString& meal, const QDate& date) override;
    std::optional<LedgerRow> printedWith(const QString& an, const QString& meal, const QDate& date,
                                         const QString& fingerprint) override;
    void insert(const QList<LedgerRow>& rows) override;
    void confirm(const QString& runId, const QString& printer, const QDateTime& at) override;
    void release(const QString& runId) override;
    void readData(const QString& what, const std::function<void(const StoreSql&)>& work) override;
    void writeData(const QString& what, const std::function<void(const StoreSql&)>& work) override;
    std::optional<QString> dataVersion() override;

    // Brings the schema to the program's version (see KitchenStore.h). Throws StoreError.
    void migrate();

    // How long a statement waits for a busy store (another process's transaction, a
    // Galera node that is not ready) before the run stops with a message.
    static constexpr int kBusyWaitMs = 20000;

protected:
    explicit SqlKitchenStore(const QString& driver);
    QSqlDatabase db() const;
    const QString& connectionName() const { return m_connection; }

    enum class Failure {
        Conflict, // the key is taken, or Galera's certification failed (1213)
        Busy,     // locked by another transaction, node not ready: try again shortly
        Lost,     // the connection is gone
        Other,
    };
    virtual Failure classify(const QSqlError& error) const = 0;
    // (Re)opens the connection. Throws StoreError.
    virtual void open() = 0;
    virtual bool hasTable(const QString& name) = 0;
    // True when a migration's statements run in one transaction (SQLite); MariaDB commits
    // each DDL statement by itself, so its migrations are written to run again safely.
    virtual bool transactionalDdl() const = 0;
    // True: the ledger's rows go in as bound values (an embedded engine); false: as one
    // text statement of many rows with the driver's escaping (a server a round trip away).
    virtual bool bindsValues() const { return true; }
    // True for the MariaDB back end (StoreSql::isMariaDb).
    virtual bool isMariaDb() const { return false; }
    // Appended to the message of a migration that failed (what an administrator does).
    virtual QString migrationHint() const { return {}; }
    // The text of a failure of the store, for the user.
    QString failureText(const QString& what, const QSqlError& error) const;

    // A failed statement inside run(): classified there.
    using SqlFailure = StoreSqlFailure;

private:
    // What a unit of work does: a claim's conflict means another run has the tray; a
    // conflict of a read or of an update of the run's own rows (Galera's certification
    // failure, a deadlock) is tried again, as is a lost connection.
    enum class Work { Read, Claim, Update };
    // Runs one unit of work (one transaction at most), again while the store is busy, for
    // up to kBusyWaitMs. Events are processed while it waits, so a window stays painted.
    void run(const QString& what, Work kind, const std::function<void()>& work);
    void exec(QSqlQuery& q) const;
    void exec(const QString& sql) const;
    QList<LedgerRow> select(const QString& where, const QVariantList& values);
    // Runs one statement with `values` for its "?" and hands each row to `each`.
    void forEachRow(const QString& sql, const QVariantList& values,
                    const std::function<void(const ResultRow&)>& each);
    // Gives printed rows without a confirmation of their own their run's printer and time.
    void addRunConfirmations(QList<LedgerRow>& rows);
    void begin();
    void commit();
    void rollback();

    QString m_connection;
    bool m_inTransaction = false;
};

} // namespace galloran
