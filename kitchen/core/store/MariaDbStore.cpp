// The MariaDB back end: a schema of Galloran's own on the hospital's server (a single
// server, a replicated one, or any node of a Galera cluster), shared by the kitchen's PCs.
#include "kitchen/core/store/SqlStore.h"

#include "data/DSDM.h"

namespace galloran
{

namespace
{

class MariaDbKitchenStore final : public SqlKitchenStore
{
public:
    explicit MariaDbKitchenStore(const StoreSettings& settings)
        : SqlKitchenStore(QStringLiteral("QMYSQL")), m_settings(settings)
    {
        open();
    }

    QString where() const override
    {
        return QStringLiteral("MariaDB schema %1 on %2:%3")
            .arg(m_settings.schema, m_settings.server)
            .arg(m_settings.port);
    }

protected:
    void configure(QSqlDatabase d, const QString& database) const
    {
        d.setHostName(m_settings.server);
        d.setPort(m_settings.port);
        d.setUserName(m_settings.user);
        d.setPassword(m_settings.password);
        d.setDatabaseName(database);
        // The ledger's statements are short: a server that does not answer within these
        // seconds ends the run with a message rather than holding it.
        d.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=20;"
                                           "MYSQL_OPT_WRITE_TIMEOUT=20")
                                .arg(m_settings.connectTimeout));
    }

    void open() override
    {
        QSqlDatabase d = db();
        if (d.isOpen())
            d.close();
        configure(d, m_settings.schema);
        ConnectFailure failure;
        if (!OpenDatabaseConnection(d, m_settings.connectTimeout, &failure)) {
            const QString code = d.lastError().nativeErrorCode();
            if (code == u"1044") // no right on the schema (or it does not exist)
                throw StoreError(QStringLiteral("kitchen store (%1): %2%3")
                                     .arg(where(), failure.text, migrationHint()));
            if (code != u"1049") // unknown database
                throw StoreError(
                    QStringLiteral("kitchen store (%1): %2").arg(where(), failure.text));
            createSchema();
            if (!OpenDatabaseConnection(d, m_settings.connectTimeout, &failure))
                throw StoreError(
                    QStringLiteral("kitchen store (%1): %2").arg(where(), failure.text));
        }
        QSqlQuery q(d);
        // A row lock held by another PC's claim lasts milliseconds: a longer wait is a
        // stuck transaction, reported (after the store's own retries) instead of waited.
        q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 2"));
        // On a Galera node: reads wait until the node has applied what the cluster
        // committed before them, so a PC sees the claims other nodes took. A server
        // without Galera does not know the variable; nothing is lost then.
        q.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    }

    // The schema of its own, created by the kitchen user when it may (otherwise the
    // administrator's SQL file creates it).
    void createSchema()
    {
        const QString name = connectionName() + QStringLiteral("-create");
        QString error;
        {
            QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            configure(d, QString());
            ConnectFailure failure;
            if (!OpenDatabaseConnection(d, m_settings.connectTimeout, &failure)) {
                d = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                throw StoreError(
                    QStringLiteral("kitchen store (%1): %2").arg(where(), failure.text));
            }
            QSqlQuery q(d);
            // The name was checked to be letters, digits and "_" (ReadStoreSettings).
            if (!q.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1` CHARACTER SET utf8mb4 "
                                       "COLLATE utf8mb4_bin")
                            .arg(m_settings.schema)))
                error = q.lastError().text();
            q.finish();
            d.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!error.isEmpty())
            throw StoreError(QStringLiteral("kitchen store (%1): the schema does not exist and "
                                            "cannot be created: %2%3")
                                 .arg(where(), error, migrationHint()));
    }

    Failure classify(const QSqlError& error) const override
    {
        const int code = error.nativeErrorCode().toInt();
        switch (code) {
        case 1062: // duplicate key
        case 1213: // deadlock; on Galera also the certification failure of a conflicting
                   // write on another node
            return Failure::Conflict;
        case 1205: // lock wait timeout
        case 1047: // Galera: the node is not ready (joining, or not in the primary part)
        case 1180: // Galera: the commit failed while the node left the cluster
            return Failure::Busy;
        case 2002:
        case 2003:
        case 2006:
        case 2013:
        case 2055:
            return Failure::Lost;
        default:
            return Failure::Other;
        }
    }

    bool hasTable(const QString& name) override
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("select 1 from information_schema.tables where table_schema = "
                                 "database() and table_name = ?"));
        q.addBindValue(name);
        if (!q.exec())
            throw SqlFailure{q.lastError()};
        return q.next();
    }

    bool transactionalDdl() const override { return false; }
    bool bindsValues() const override { return false; }
    bool isMariaDb() const override { return true; }

    QString migrationHint() const override
    {
        return QStringLiteral(
            "\nWhere the kitchen user may not create the store's schema and tables, the "
            "administrator runs the SQL file kitchen-store.sql once and grants the kitchen "
            "user its rights on the schema (README, \"Several kitchen PCs\").");
    }

private:
    StoreSettings m_settings;
};

} // namespace

std::unique_ptr<KitchenStore> OpenMariaDbStore(const StoreSettings& settings)
{
    auto store = std::make_unique<MariaDbKitchenStore>(settings);
    store->migrate();
    return store;
}

} // namespace galloran
