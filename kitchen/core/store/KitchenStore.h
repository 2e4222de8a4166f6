#pragma once
// The kitchen's own data, one store for every kitchen PC: the ledger of the printed
// stickers and slips (and, later, the kitchen's menus, dishes and dictionaries).
//
// Two back ends behind this one interface, chosen in the settings file
// (section "KITCHEN", key STORE):
//   sqlite   (default) an SQLite file in the program's data folder: one PC, one account,
//            nothing to set up;
//   mariadb  a schema of Galloran's own (STORE_SCHEMA, default "galloran_kitchen") on the
//            hospital's MariaDB server, reached with the connection settings of section
//            SECURITY; the PCs of a kitchen share it. Galloran writes nothing into the
//            hospital's own tables.
//
// The schema is versioned: a version table and numbered migration files
// (kitchen/core/store/migrations/NNNN_name.sql, one file set for both back ends), applied
// in order when the store opens. A store whose schema is newer than the program knows is
// refused before anything is written.
//
// Exactly-once across PCs rests on the ledger's primary key, never on locks (a Galera
// cluster's locks are local to one node): a run claims each tray it is about to print by
// inserting the tray's next row (its sequence number one past the last) in one
// transaction. A second run that claims the same tray meets the key: a duplicate key, or
// the certification failure Galera reports as a deadlock (1213). The run then reads the
// ledger again and leaves that tray to the other PC.
#include "data/Error.h"
#include "kitchen/core/store/Tray.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace galloran
{

// A failure of the kitchen store: it cannot be opened, read or written.
class StoreError : public Error
{
public:
    using Error::Error;
};

// A claim met a row another run wrote first (a duplicate key, Galera's certification
// failure): another PC has that tray.
class StoreConflict : public StoreError
{
public:
    using StoreError::StoreError;
};

enum class LedgerStatus {
    Claimed,  // about to be printed; unconfirmed
    Printed,  // the print was accepted
    Released, // not printed after all (the preview was closed, the print failed)
};

enum class LedgerKind {
    Sticker, // a food sticker
    Slip,    // a pull slip ("งดส่งถาด")
    None,    // nothing printed: the tray's state only (a whole-ward run left it out)
};

// One row of the ledger: what one run printed (or is about to print) for one tray.
struct LedgerRow {
    QDate date;
    QString meal;
    TrayState tray;
    int seq = 1; // 1, 2, ... per tray (meal, date, AN, order)
    LedgerStatus status = LedgerStatus::Claimed;
    LedgerKind kind = LedgerKind::Sticker;
    // Why it was printed: "run", "new", "changed", "moved", "pull", "reprint", "left-out",
    // "import".
    QString cause;
    QString fingerprint; // TrayFingerprint(tray)
    QString runId;
    QString pc;
    QString printer;
    QDateTime claimedAt;
    QDateTime confirmedAt; // invalid until confirmed
};

QString LedgerStatusText(LedgerStatus status); // "claimed", "printed", "released"
QString LedgerKindText(LedgerKind kind);       // "sticker", "slip", "none"

enum class StoreEngine { Sqlite, MariaDb };

// Where the store is. Read from the settings file with ReadStoreSettings().
struct StoreSettings {
    StoreEngine engine = StoreEngine::Sqlite;
    QString file;                                  // sqlite: the file
    QString schema = QStringLiteral("galloran_kitchen"); // mariadb: the schema
    // mariadb: the server, as in section SECURITY (database is ignored).
    QString server = QStringLiteral("127.0.0.1");
    int port = 3306;
    QString user;
    QString password;
    int connectTimeout = 10;
};

// "<data folder>/kitchen.sqlite": $XDG_DATA_HOME/galloran/ (default
// ~/.local/share/galloran/).
QString DefaultStoreFile();
// The run record of earlier versions, "<data folder>/meal-runs.sqlite": a new SQLite
// store at the default place takes its rows over once (ImportRunRecord).
QString DefaultRunRecordFile();

// Section KITCHEN of the settings file: STORE (sqlite or mariadb; default sqlite),
// STORE_FILE (sqlite; default DefaultStoreFile()), STORE_SCHEMA (mariadb; default
// galloran_kitchen); the server and user of section SECURITY. Throws StoreError for an
// unknown STORE or a schema name that is not letters, digits and "_".
StoreSettings ReadStoreSettings(const QString& iniFile);

// The migrations the program knows, in order: version, name and statements.
struct StoreMigration {
    int version = 0;
    QString name;
    QStringList statements;
};
const QList<StoreMigration>& StoreMigrations();
int StoreSchemaVersion(); // the highest version known

// The SQL an administrator runs where the kitchen user may not create tables: the
// schema, its tables at the program's version and the version rows (MariaDB).
QString StoreAdministratorSql(const QString& schema);

// A statement of the store that failed; thrown out of StoreSql::exec and classified by
// the store's unit of work (busy: tried again; a taken key: StoreConflict; else
// StoreError).
struct StoreSqlFailure {
    QSqlError error;
};

// The kitchen's data other than the ledger (dictionaries, menus, dishes, web tokens) is
// read and written by its own module with portable SQL (plain types, "?" placeholders,
// the same text for SQLite and MariaDB) through this handle, inside one unit of work of
// the store (KitchenStore::readData / writeData).
class StoreSql
{
public:
    explicit StoreSql(const QSqlDatabase& db, bool mariaDb) : m_db(db), m_mariaDb(mariaDb) {}
    // Prepares `sql`, binds `values` in order and executes it, forward only. Throws
    // StoreSqlFailure.
    QSqlQuery exec(const QString& sql, const QVariantList& values = {}) const
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw StoreSqlFailure{q.lastError()};
        for (const QVariant& v : values)
            q.addBindValue(v);
        if (!q.exec())
            throw StoreSqlFailure{q.lastError()};
        return q;
    }
    // For the few statements that differ (an upsert): MariaDB or SQLite.
    bool isMariaDb() const { return m_mariaDb; }
    // A value for a NOT NULL text column: a null QString binds as NULL, so it goes as the
    // empty text.
    static QString text(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

private:
    QSqlDatabase m_db;
    bool m_mariaDb = false;
};

class KitchenStore
{
    Q_DISABLE_COPY_MOVE(KitchenStore)
public:
    KitchenStore() = default;
    virtual ~KitchenStore() = default;

    // Where the store is, for messages: "SQLite file …" or "MariaDB schema … on host:port".
    virtual QString where() const = 0;
    // The schema version the store has (after the migrations ran at open).
    virtual int schemaVersion() = 0;

    // Every ledger row of a meal and date (released ones too), by tray and sequence.
    virtual QList<LedgerRow> ledger(const QString& meal, const QDate& date) = 0;
    // The ledger rows of one admission for a meal and date.
    virtual QList<LedgerRow> ledgerOf(const QString& an, const QString& meal,
                                      const QDate& date) = 0;
    // The last row not released of the admission with this fingerprint, when there is one.
    virtual std::optional<LedgerRow> printedWith(const QString& an, const QString& meal,
                                                 const QDate& date,
                                                 const QString& fingerprint) = 0;

    // Inserts the rows in one transaction: all or none. Throws StoreConflict when a key is
    // taken (another run has the tray), StoreError otherwise.
    virtual void insert(const QList<LedgerRow>& rows) = 0;
    // The claims of a run become printed (on `printer`, at `at`).
    virtual void confirm(const QString& runId, const QString& printer, const QDateTime& at) = 0;
    // The claims of a run that are still unconfirmed become released.
    virtual void release(const QString& runId) = 0;

    // Runs `work` on the store's connection (again while the store is busy; once more on a
    // lost connection). `what` names it in messages ("reading the menu"). Throws
    // StoreError.
    virtual void readData(const QString& what, const std::function<void(const StoreSql&)>& work) = 0;
    // Runs `work` in one transaction: all of it or nothing. A taken key (or Galera's
    // certification failure) throws StoreConflict; busy is tried again. Throws StoreError.
    virtual void writeData(const QString& what, const std::function<void(const StoreSql&)>& work) = 0;
    // A text that changes whenever writeData commits on any PC (or program) using the
    // store: equal texts read at two moments mean the store's own data did not change
    // through the program in between. Data changed outside the program (an administrator's
    // SQL) does not move it. Nothing where the store cannot tell. Throws StoreError.
    virtual std::optional<QString> dataVersion() { return std::nullopt; }
};

// Opens the store (creating the SQLite file, the MariaDB schema and the tables when it may)
// and brings its schema to the program's version. Throws StoreError, with a clear text
// when the schema is newer than the program or the tables cannot be created.
std::unique_ptr<KitchenStore> OpenKitchenStore(const StoreSettings& settings);

// Moves the rows of an earlier version's run record (an SQLite file with table "printed")
// into the store. A tray (meal, date, AN) that already has rows in the store is left out,
// so running it twice adds nothing. Throws StoreError.
struct ImportResult {
    int rows = 0;         // ledger rows written
    int trays = 0;        // trays taken over
    int skippedTrays = 0; // trays the store already had
};
ImportResult ImportRunRecord(KitchenStore& store, const QString& file, const QString& pc);

} // namespace galloran
