#include "data/DSDM.h"

#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/Workstation.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <exception>

namespace galloran
{

// MariaDB's default mode without NO_AUTO_CREATE_USER (which MySQL 8 no longer knows):
// strict writes, so a value too long for its column fails instead of being cut.
const char* const kSessionSqlMode =
    "STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION";

namespace
{
TDSDM* g_instance = nullptr;
std::atomic<quint64> g_connectGeneration{0};

const QString kDriver = QStringLiteral("QMYSQL");
// Updates report the rows they matched, not only the rows whose values changed, so an
// applied change that writes the same values still counts as done.
const QString kConnectOptions = QStringLiteral("CLIENT_FOUND_ROWS=1");

QString uniqueName(const char* role)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("galloran_%1_%2").arg(QLatin1String(role)).arg(++counter);
}

void configure(QSqlDatabase db, const ConnectionSettings& s)
{
    if (db.isOpen())
        db.close();
    db.setHostName(s.server);
    db.setDatabaseName(s.database);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setPort(s.port);
    db.setConnectOptions(kConnectOptions +
                         QStringLiteral(";MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%3")
                             .arg(s.connectTimeout)
                             .arg(s.readTimeout)
                             .arg(s.writeTimeout));
}

// Opens the connection; a failure is thrown as ConnectError naming where it went.
void openOrThrow(QSqlDatabase db, const ConnectionSettings& s)
{
    ConnectFailure failure;
    if (!OpenDatabaseConnection(db, s.connectTimeout, &failure))
        throw ConnectError(TargetOf(s), failure.text, failure.code, failure.timedOut);
}

int positiveOr(int value, int fallback)
{
    return value >= 1 ? value : fallback;
}
} // namespace

ConnectionTarget TargetOf(const ConnectionSettings& s)
{
    return ConnectionTarget{s.server, s.port, s.database, s.user, s.source};
}

bool OpenDatabaseConnection(QSqlDatabase db, int connectTimeoutSeconds, ConnectFailure* failure)
{
    if (db.isOpen())
        return true;
    QElapsedTimer clock;
    clock.start();
    if (!db.open()) {
        if (failure) {
            failure->text = DbErrorText(db.lastError());
            failure->code = db.lastError().nativeErrorCode();
            failure->timedOut =
                connectTimeoutSeconds > 0 && clock.elapsed() >= connectTimeoutSeconds * 1000 - 250;
            if (failure->timedOut)
                failure->text = QStringLiteral("The database server did not answer within %1 s "
                                               "(connect timeout).\n")
                                    .arg(connectTimeoutSeconds) +
                                failure->text;
        }
        return false;
    }
    // Every text of the program is Unicode; the server must read and answer utf8mb4.
    // The session's mode is the one the statements are written for (kSessionSqlMode):
    // a connection that cannot set it is not used.
    QSqlQuery session(db);
    if (!session.exec(QStringLiteral("SET NAMES utf8mb4")) ||
        !session.exec(QStringLiteral("SET SESSION sql_mode='") + QLatin1String(kSessionSqlMode) +
                      u'\'')) {
        if (failure) {
            failure->text = DbErrorText(session.lastError());
            failure->code = session.lastError().nativeErrorCode();
            failure->timedOut = false;
        }
        session.finish();
        db.close();
        return false;
    }
    return true;
}

TDSDM::TDSDM(QObject* parent) : QObject(parent)
{
    if (!g_instance)
        g_instance = this;
    connection_ini_file = DefaultConnectionIniFile();
    m_mainName = uniqueName("DSDBConnection");
    m_myName = uniqueName("myconnection1");
    m_zName = uniqueName("zconnection1");
    m_imageName = uniqueName("ImageServerConnection");
    for (const QString& n : {m_mainName, m_myName, m_zName, m_imageName})
        QSqlDatabase::addDatabase(kDriver, n);
}

TDSDM::~TDSDM()
{
    fcds.clear();
    for (const QString& n : {m_mainName, m_myName, m_zName, m_imageName}) {
        {
            QSqlDatabase db = QSqlDatabase::database(n, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(n);
    }
    if (g_instance == this)
        g_instance = nullptr;
}

TDSDM* TDSDM::instance()
{
    return g_instance;
}

TDSDM& TDSDM::require()
{
    if (!g_instance)
        throw DbError(QStringLiteral("No database connection"));
    return *g_instance;
}

ScratchTable::ScratchTable() : m_dm(TDSDM::require())
{
    m_dm.fcdsClose();
}

ScratchTable::~ScratchTable()
{
    // The message pump of a close must not run other handlers while an error is on its
    // way out; the rows go either way.
    if (std::uncaught_exceptions() > 0)
        m_dm.fcds.clear();
    else
        m_dm.fcdsClose();
}

void TDSDM::fcdsClose()
{
    fcds.clear();
    ProcessMessages();
}

QSqlDatabase TDSDM::DSDBConnection() const
{
    return QSqlDatabase::database(m_mainName, false);
}

QSqlDatabase TDSDM::myconnection1() const
{
    return QSqlDatabase::database(m_myName, false);
}

QSqlDatabase TDSDM::zconnection1() const
{
    return QSqlDatabase::database(m_zName, false);
}

QSqlDatabase TDSDM::ImageServerConnection() const
{
    return QSqlDatabase::database(m_imageName, false);
}

bool TDSDM::isConnected() const
{
    return DSDBConnection().isOpen();
}

ConnectionSettings TDSDM::ReadConnectionSettings(const QString& iniFile)
{
    const IniFile ini(iniFile);
    const QString section = QStringLiteral("SECURITY");
    ConnectionSettings s;
    s.server = ini.readString(section, QStringLiteral("DB_SERVER"), QStringLiteral("127.0.0.1"));
    s.database = ini.readString(section, QStringLiteral("DB_NAME"), QStringLiteral("hos"));
    s.user = ini.readString(section, QStringLiteral("USERNAME"), QStringLiteral("sa"));
    s.password = DecryptPassword(ini.readString(section, QStringLiteral("PASSWORD")));
    s.port = ini.readInteger(section, QStringLiteral("DB_PORT"), 3306);
    s.source = QFileInfo(iniFile).absoluteFilePath();
    const ConnectionSettings defaults;
    s.connectTimeout = positiveOr(
        ini.readInteger(section, QStringLiteral("CONNECT_TIMEOUT"), defaults.connectTimeout),
        defaults.connectTimeout);
    s.readTimeout =
        positiveOr(ini.readInteger(section, QStringLiteral("READ_TIMEOUT"), defaults.readTimeout),
                   defaults.readTimeout);
    s.writeTimeout =
        positiveOr(ini.readInteger(section, QStringLiteral("WRITE_TIMEOUT"), defaults.writeTimeout),
                   defaults.writeTimeout);
    return s;
}

void TDSDM::CheckConnection()
{
    ConnectWith(ReadConnectionSettings(connection_ini_file));
}

quint64 TDSDM::connectGeneration()
{
    return g_connectGeneration.load();
}

void TDSDM::ConnectWith(const ConnectionSettings& settings)
{
    ++g_connectGeneration;
    QSqlDatabase main = DSDBConnection();
    main.close();
    ProcessMessages();
    m_settings = settings;
    // The main connection takes the new settings first, so that when this connect fails
    // the next statement tries again with them (not with the old ones).
    configure(main, settings);
    m_configured = true;

    // The second connection first: a failure here ends the connect with its message.
    QSqlDatabase my = myconnection1();
    configure(my, settings);
    openOrThrow(my, settings);
    openOrThrow(main, settings);

    QSqlDatabase z = zconnection1();
    configure(z, settings);

    // Again; a failure here is of no consequence.
    OpenDatabaseConnection(my, settings.connectTimeout, nullptr);
    try {
        openOrThrow(main, settings);
    } catch (const ConnectError& e) {
        ShowMessage(QStringLiteral("Connect Error ") + settings.database + QStringLiteral(" !!!") +
                    u'\n' + e.message());
    }
    // ZMySqlQuery1 simply stays without a connection when this fails.
    OpenDatabaseConnection(z, settings.connectTimeout, nullptr);
}

void TDSDM::CheckApplogin()
{
    session().AppLoginUser =
        IniFile(applogin_ini_file).readString(QStringLiteral("LOGIN"), QStringLiteral("USERNAME"));
}

void TDSDM::ConnectImageServer(const ConnectionSettings& settings)
{
    QSqlDatabase db = ImageServerConnection();
    configure(db, settings);
    openOrThrow(db, settings);
}

} // namespace galloran
