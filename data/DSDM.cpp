#include "data/DSDM.h"

#include "data/DbError.h"
#include "data/IniFile.h"
#include "data/Notify.h"
#include "data/PasswordProtect.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/Workstation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace galloran
{

namespace
{
TDSDM* g_instance = nullptr;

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
    db.setConnectOptions(kConnectOptions);
}

// Opens the connection; false with the server's message in *error when it fails.
bool openConnection(QSqlDatabase db, QString* error)
{
    if (db.isOpen())
        return true;
    if (!db.open()) {
        if (error)
            *error = DbErrorText(db.lastError());
        return false;
    }
    // Every text of the program is Unicode; the server must read and answer utf8mb4.
    QSqlQuery names(db);
    names.exec(QStringLiteral("SET NAMES utf8mb4"));
    return true;
}
} // namespace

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
    return s;
}

void TDSDM::CheckConnection()
{
    ConnectWith(ReadConnectionSettings(connection_ini_file));
}

void TDSDM::ConnectWith(const ConnectionSettings& settings)
{
    QSqlDatabase main = DSDBConnection();
    main.close();
    ProcessMessages();
    m_settings = settings;

    QString error;
    // The second connection first: a failure here ends the connect with its message.
    QSqlDatabase my = myconnection1();
    configure(my, settings);
    if (!openConnection(my, &error))
        throw DbError(error);

    configure(main, settings);
    if (!openConnection(main, &error))
        throw DbError(error);

    QSqlDatabase z = zconnection1();
    configure(z, settings);

    openConnection(my, nullptr); // again; a failure here is of no consequence
    if (!openConnection(main, &error))
        ShowMessage(QStringLiteral("Connect Error ") + settings.database + QStringLiteral(" !!!") +
                    u'\r' + error);
    openConnection(z, nullptr); // ZMySqlQuery1 simply stays without a connection when this fails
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
    QString error;
    if (!openConnection(db, &error))
        throw DbError(error);
}

} // namespace galloran
