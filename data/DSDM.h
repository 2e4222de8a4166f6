#pragma once
// The database data module: owns the connections to the hospital database and the
// shared scratch table `fcds`. One instance lives from start-up to shutdown.
#include "data/DbError.h"
#include "data/MemoryTable.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace galloran
{

struct ConnectionSettings {
    QString server = QStringLiteral("127.0.0.1");
    QString database = QStringLiteral("hos");
    QString user = QStringLiteral("sa");
    QString password;
    int port = 3306;
    // Seconds the client waits for the server: to connect, for each read of an answer
    // and for each write of a statement. A frozen server ends the wait with an error
    // instead of freezing the window.
    int connectTimeout = 10;
    int readTimeout = 60;
    int writeTimeout = 60;
    // Where the values come from (the settings file's path; empty when given directly),
    // for the messages of a failed connect.
    QString source;
};

// The target of a connection with these settings, as a failed connect names it.
ConnectionTarget TargetOf(const ConnectionSettings& settings);

// The sql_mode every connection of the program sets for its session at each connect
// and reconnect: the statements are written for backslash escapes in literals, double
// quotes as string quotes and the server's lenient grouping, whatever the server's
// global mode says (NO_BACKSLASH_ESCAPES, ANSI_QUOTES, ONLY_FULL_GROUP_BY).
extern const char* const kSessionSqlMode;

// Why a connect failed: the server's message (a connect that ran into the connect
// timeout says so first), the client library's error number and whether it timed out.
struct ConnectFailure {
    QString text;
    QString code;
    bool timedOut = false;
};

// Opens a configured connection and prepares its session (utf8mb4, kSessionSqlMode).
// False with the reason in *failure when it fails. An open connection is left as it is.
bool OpenDatabaseConnection(QSqlDatabase db, int connectTimeoutSeconds, ConnectFailure* failure);

class TDSDM : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDSDM)
public:
    explicit TDSDM(QObject* parent = nullptr); // becomes instance()
    ~TDSDM() override;

    static TDSDM* instance();
    // The data module, for code that needs the connection: throws DbError "No database
    // connection" when none exists. The one check every helper makes.
    static TDSDM& require();

    // True once ConnectWith has set up the connections (even when the connect failed):
    // a closed main connection can then be opened again before the next statement.
    bool isConfigured() const { return m_configured; }

    // Full paths of the connection settings file and the application-login file.
    // connection_ini_file starts as DefaultConnectionIniFile() (data/Workstation.h).
    QString connection_ini_file;
    QString applogin_ini_file;

    // The shared scratch table of the helpers (not re-entrant); take it through
    // ScratchTable, which closes it on every way out.
    MemoryTable fcds;
    void fcdsClose(); // closes fcds (fcdsAfterClose: message pump)

    // Reads connection_ini_file and (re)connects the connections. Throws ConnectError
    // (naming server, port, database, user and the settings file) when the first connect
    // of myconnection1 or DSDBConnection fails.
    void CheckConnection();
    // Connects with explicit settings (tests, benchmarks); same steps as CheckConnection.
    void ConnectWith(const ConnectionSettings& settings);
    // The settings CheckConnection uses: section "SECURITY" of the file, each missing
    // key taking its default (DB_PORT that is not a decimal integer gives 3306; the
    // optional CONNECT_TIMEOUT, READ_TIMEOUT and WRITE_TIMEOUT are seconds, defaults
    // 10, 60 and 60, and a value below 1 takes the default); source is the file's path.
    static ConnectionSettings ReadConnectionSettings(const QString& iniFile);

    // Reads "AppLogin.INI" [LOGIN] USERNAME into session().AppLoginUser.
    void CheckApplogin();

    QSqlDatabase DSDBConnection() const; // main connection
    QSqlDatabase myconnection1() const;
    QSqlDatabase zconnection1() const;
    QSqlDatabase ImageServerConnection() const;
    bool isConnected() const;
    ConnectionSettings currentSettings() const { return m_settings; }
    // Counts the connects of every data module of the process (ConnectWith): what was
    // learnt about a database (its optional columns) holds until the number changes.
    static quint64 connectGeneration();

    // Connects the image server connection (part of the configuration snapshot). Throws
    // ConnectError.
    void ConnectImageServer(const ConnectionSettings& settings);

private:
    ConnectionSettings m_settings;
    bool m_configured = false;
    QString m_mainName, m_myName, m_zName, m_imageName;
};

// The shared scratch table `fcds` for the length of one helper's work: closed when taken
// and closed again on every way out, an error included, so no helper reads rows that
// another left behind and none stay in memory after it.
class ScratchTable
{
    Q_DISABLE_COPY_MOVE(ScratchTable)
public:
    ScratchTable(); // throws DbError "No database connection" without a data module
    ~ScratchTable();

    MemoryTable& operator*() const { return m_dm.fcds; }
    MemoryTable* operator->() const { return &m_dm.fcds; }

private:
    TDSDM& m_dm;
};

} // namespace galloran
