/*
 * Helpers that give each test executable its own scratch database: they name it, load it through
 * the project's scripts/db tool, write a settings file for it and connect the process's data
 * module to it. freshAndConnect is load followed by connect. rootSql sends SQL to the same tool on
 * stdin for set-up the application user may not do.
 */
#include "TestSupport.h"

#include "data/IniFile.h"
#include "data/PasswordProtect.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

namespace testsupport
{

static QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QString TestDb::defaultName()
{
    // With GALLORAN_TEST_NAME unset this gives t_adhoc_ followed by the first six hex digits of
    // the MD5 of the build folder path.
    QString n = envOr("GALLORAN_TEST_NAME", QStringLiteral("adhoc"));
    n.replace(u'-', u'_');
    // Two build folders may run the same test at the same time against the one server:
    // the build folder is part of the name, so they never share a database.
    const QByteArray build =
        QCryptographicHash::hash(QByteArrayLiteral(GALLORAN_BINARY_DIR), QCryptographicHash::Md5)
            .toHex()
            .left(6);
    return QStringLiteral("t_") + n + u'_' + QString::fromLatin1(build);
}

void TestDb::load(const QString& name, const QString& kind)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(GALLORAN_SOURCE_DIR "/scripts/db"),
            {QStringLiteral("load"), name, kind});
    // The limit is five minutes. A timeout or a nonzero exit throws with the tool's merged stdout
    // and stderr, so a failed load surfaces as an exception carrying the tool's own output.
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        throw std::runtime_error("scripts/db load failed: " + p.readAll().toStdString());
}

void TestDb::writeSettingsFile(const QString& path, const DbSettings& s)
{
    galloran::IniFile ini(path);
    ini.writeString("SECURITY", "DB_SERVER", s.host);
    ini.writeString("SECURITY", "USERNAME", s.user);
    ini.writeString("SECURITY", "DB_NAME", s.database);
    // Only the password is stored encrypted, as the program reads it; the port is stored as its
    // decimal text.
    ini.writeString("SECURITY", "PASSWORD", galloran::EncryptPassword(s.password));
    ini.writeString("SECURITY", "DB_PORT", QString::number(s.port));
}

DbSettings TestDb::settings(const QString& name)
{
    // The host is always loopback. Port, user and password come from the environment, where an
    // empty variable counts as unset; a non-numeric port variable becomes 0 through toInt.
    return DbSettings{QStringLiteral("127.0.0.1"), envOr("GALLORAN_DB_PORT", "3417").toInt(),
                      envOr("GALLORAN_DB_USER", "galloran"),
                      envOr("GALLORAN_DB_PASSWORD", "galloran"), name};
}

galloran::TDSDM* TestDb::freshAndConnect(const QString& name)
{
    load(name);
    return connect(settings(name));
}

galloran::TDSDM* TestDb::connect(const DbSettings& s)
{
    auto* dm = galloran::TDSDM::instance();
    // Reuses the existing data module when there is one, so repeated calls reconnect the same
    // object.
    if (!dm)
        dm = new galloran::TDSDM(); // lives until the process ends, like the program's
    galloran::ConnectionSettings cs;
    cs.server = s.host;
    cs.port = s.port;
    cs.user = s.user;
    cs.password = s.password;
    cs.database = s.database;
    dm->ConnectWith(cs);
    return dm;
}

QString TestDb::rootSql(const QString& database, const QString& sql)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(GALLORAN_SOURCE_DIR "/scripts/db"), {QStringLiteral("sql"), database});
    // The SQL goes to the tool on stdin; closing the write channel gives it end of input so it can
    // finish.
    p.waitForStarted();
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw std::runtime_error("root sql failed: " + p.readAll().toStdString());
    return QString::fromUtf8(p.readAll());
}

} // namespace testsupport
