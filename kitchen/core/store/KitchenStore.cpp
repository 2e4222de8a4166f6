/*
 * Finds where the kitchen store lives, reads its settings, loads the compiled-in migrations and
 * opens the chosen back end. ReadStoreSettings turns section KITCHEN into StoreSettings, which
 * OpenKitchenStore hands to the SQLite or MariaDB opener. A new SQLite file at the default place
 * then takes over the earlier run record once. The migrations are parsed once into one static
 * list, read by both StoreSchemaVersion and StoreAdministratorSql, in the file-name order of the
 * resource folder.
 */
#include "kitchen/core/store/KitchenStore.h"

#include "data/DSDM.h"
#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "data/Workstation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// The migration files are compiled in (CMake: the "kitchen_store_migrations" resource).
static void initMigrationResource()
{
    // Kept outside namespace galloran because the macro declares the resource's init function,
    // which must not end up inside a namespace.
    Q_INIT_RESOURCE(kitchen_store_migrations);
}

namespace galloran
{

QString StoreVersionTableSql(); // SqlStore.cpp

std::unique_ptr<KitchenStore> OpenSqliteStore(const QString& file);         // SqliteStore.cpp
std::unique_ptr<KitchenStore> OpenMariaDbStore(const StoreSettings& settings); // MariaDbStore.cpp

namespace
{

QString dataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A variable that is set but empty falls back as well.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/galloran/");
}

// The statements of a migration file: comment lines dropped, split where a line ends
// with ";".
QStringList statementsOf(const QString& text)
{
    QStringList out;
    QString current;
    // A statement ends only where a trimmed line ends with ";", so "CREATE TABLE t (\n a int\n);"
    // gives the single statement "CREATE TABLE t (\n a int\n)". A ";" in mid-line never splits,
    // and only whole-line "--" comments are dropped.
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("--")))
            continue;
        current += line + u'\n';
        if (trimmed.endsWith(u';')) {
            current = current.trimmed();
            current.chop(1);
            out << current;
            current.clear();
        }
    }
    // Text after the last ";" still becomes a statement, with nothing chopped.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QList<StoreMigration> loadMigrations()
{
    initMigrationResource();
    QList<StoreMigration> out;
    // "0002_web_tokens.sql" gives version 2 and name "web_tokens"; names that do not match are
    // skipped without a message, and the name sort puts "0001" before "0002".
    static const QRegularExpression name(QStringLiteral("^(\\d{4})_([a-z0-9_]+)\\.sql$"));
    QStringList files = QDir(QStringLiteral(":/galloran/store/migrations"))
                            .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const auto m = name.match(f);
        if (!m.hasMatch())
            continue;
        QFile file(QStringLiteral(":/galloran/store/migrations/") + f);
        // An unreadable file is skipped silently, so its version is simply absent.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        StoreMigration migration;
        migration.version = m.captured(1).toInt();
        migration.name = m.captured(2);
        migration.statements = statementsOf(QString::fromUtf8(file.readAll()));
        out << migration;
    }
    return out;
}

} // namespace

QString DefaultStoreFile()
{
    return dataFolder() + QStringLiteral("kitchen.sqlite");
}

QString DefaultRunRecordFile()
{
    return dataFolder() + QStringLiteral("meal-runs.sqlite");
}

StoreSettings ReadStoreSettings(const QString& iniFile)
{
    const IniFile ini(iniFile);
    const QString section = QStringLiteral("KITCHEN");
    StoreSettings s;
    // Trimmed and lowercased, so " SQLite " counts; a missing key means sqlite.
    const QString engine = ini.readString(section, QStringLiteral("STORE")).trimmed().toLower();
    if (engine.isEmpty() || engine == u"sqlite")
        s.engine = StoreEngine::Sqlite;
    else if (engine == u"mariadb" || engine == u"mysql")
        s.engine = StoreEngine::MariaDb;
    else
        throw StoreError(QStringLiteral("%1: [KITCHEN] STORE=%2 is no store (sqlite or mariadb)")
                             .arg(iniFile, engine));
    s.file = ini.readString(section, QStringLiteral("STORE_FILE"), DefaultStoreFile());
    // A key that is present but blank also gets the default file.
    if (s.file.trimmed().isEmpty())
        s.file = DefaultStoreFile();
    s.schema = ini.readString(section, QStringLiteral("STORE_SCHEMA"), s.schema).trimmed();
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    // The schema goes backquoted into SQL text, so anything outside the set is refused;
    // "kitchen-1" fails on the "-".
    if (!identifier.match(s.schema).hasMatch())
        throw StoreError(QStringLiteral("%1: [KITCHEN] STORE_SCHEMA=%2 is no schema name "
                                        "(letters, digits and _, at most 64)")
                             .arg(iniFile, s.schema));
    // The server, port, user, password and timeout come from the shared connection settings; their
    // database is not used.
    const ConnectionSettings c = TDSDM::ReadConnectionSettings(iniFile);
    s.server = c.server;
    s.port = c.port;
    s.user = c.user;
    s.password = c.password;
    s.connectTimeout = c.connectTimeout;
    return s;
}

const QList<StoreMigration>& StoreMigrations()
{
    // Built on first call; a static local is initialised once, even under concurrent calls.
    static const QList<StoreMigration> migrations = loadMigrations();
    return migrations;
}

int StoreSchemaVersion()
{
    // Gives 0 when no migration loaded.
    int version = 0;
    for (const StoreMigration& m : StoreMigrations())
        version = std::max(version, m.version);
    return version;
}

QString StoreAdministratorSql(const QString& schema)
{
    QString out = QStringLiteral(
        "-- Galloran's kitchen store on the hospital's MariaDB server, schema version %1.\n"
        "-- Run as the database administrator where the kitchen user may not create tables;\n"
        "-- then grant the kitchen user the rights of the README (\"Several kitchen PCs\").\n"
        "-- Running it again changes nothing.\n"
        "CREATE DATABASE IF NOT EXISTS `%2` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin;\n"
        "USE `%2`;\n\n")
                      .arg(StoreSchemaVersion())
                      .arg(schema);
    // The version table comes first so the INSERT IGNORE rows below have a table to go into.
    out += StoreVersionTableSql() + QStringLiteral(";\n");
    for (const StoreMigration& m : StoreMigrations()) {
        // Pads the version to four digits as in the file names: 3 becomes "0003".
        out += QStringLiteral("\n-- %1 %2\n").arg(m.version, 4, 10, QLatin1Char('0')).arg(m.name);
        for (const QString& statement : m.statements)
            out += statement + QStringLiteral(";\n");
        // INSERT IGNORE leaves existing version rows alone on a rerun; %f yields microseconds, so
        // left(…, 23) keeps "YYYY-MM-DD HH:MM:SS.mmm".
        out += QStringLiteral("INSERT IGNORE INTO kitchen_schema (version, name, applied_at) "
                              "VALUES (%1, '%2', left(date_format(now(3), "
                              "'%Y-%m-%d %H:%i:%s.%f'), 23));\n")
                   .arg(m.version)
                   .arg(m.name);
    }
    return out;
}

std::unique_ptr<KitchenStore> OpenKitchenStore(const StoreSettings& settings)
{
    if (settings.engine == StoreEngine::MariaDb)
        return OpenMariaDbStore(settings);
    // Checked before opening, because opening creates the file.
    const bool fresh = !QFileInfo::exists(settings.file);
    auto store = OpenSqliteStore(settings.file);
    // The first store at the default place takes over the run record of earlier versions,
    // so an update does not print every tray as new.
    if (fresh && QFileInfo(settings.file).absoluteFilePath() ==
                     QFileInfo(DefaultStoreFile()).absoluteFilePath() &&
        QFileInfo::exists(DefaultRunRecordFile())) {
        try {
            // A failed import is only logged, and the opened store is still returned.
            ImportRunRecord(*store, DefaultRunRecordFile(), GetLocalComputerName());
        } catch (const StoreError& e) {
            qWarning("kitchen store: the earlier run record was not taken over: %s", e.what());
        }
    }
    return store;
}

} // namespace galloran
