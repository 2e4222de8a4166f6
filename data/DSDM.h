#pragma once
// The database data module: owns the connections to the hospital database and the
// shared scratch table `fcds`. One instance lives from start-up to shutdown.
#include "data/MemoryTable.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace galloran {

struct ConnectionSettings {
    QString server = QStringLiteral("127.0.0.1");
    QString database = QStringLiteral("hos");
    QString user = QStringLiteral("sa");
    QString password;
    int port = 3306;
};

class TDSDM : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDSDM)
public:
    explicit TDSDM(QObject* parent = nullptr); // becomes instance()
    ~TDSDM() override;

    static TDSDM* instance();

    // Full paths of the connection settings file and the application-login file.
    // connection_ini_file starts as DefaultConnectionIniFile() (data/Workstation.h).
    QString connection_ini_file;
    QString applogin_ini_file;

    // The shared scratch table of the helpers (not re-entrant).
    MemoryTable fcds;
    void fcdsClose(); // closes fcds (fcdsAfterClose: message pump)

    // Reads connection_ini_file and (re)connects the connections. Throws DbError when
    // the first connect of myconnection1 or DSDBConnection fails.
    void CheckConnection();
    // Connects with explicit settings (tests, benchmarks); same steps as CheckConnection.
    void ConnectWith(const ConnectionSettings& settings);
    // The settings CheckConnection uses: section "SECURITY" of the file, each missing
    // key taking its default (DB_PORT that is not a decimal integer gives 3306).
    static ConnectionSettings ReadConnectionSettings(const QString& iniFile);

    // Reads "AppLogin.INI" [LOGIN] USERNAME into session().AppLoginUser.
    void CheckApplogin();

    QSqlDatabase DSDBConnection() const;  // main connection
    QSqlDatabase myconnection1() const;
    QSqlDatabase zconnection1() const;
    QSqlDatabase ImageServerConnection() const;
    bool isConnected() const;
    ConnectionSettings currentSettings() const { return m_settings; }

    // Connects the image server connection (Part of the configuration snapshot).
    void ConnectImageServer(const ConnectionSettings& settings);

private:
    ConnectionSettings m_settings;
    QString m_mainName, m_myName, m_zName, m_imageName;
};

} // namespace galloran
