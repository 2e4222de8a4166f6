// galloran-connection: writes the connection settings file for an administrator or a
// set-up script, with the password stored protected exactly as the settings dialog
// stores it.
//
//   galloran-connection --server H --port P --database D --user U --password W [--file F]
//   galloran-connection --help | --version
#include "GalloranVersion.h"
#include "data/IniFile.h"
#include "data/PasswordProtect.h"
#include "data/Workstation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran-connection"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Writes Galloran's connection settings file (section SECURITY of Kitchen-WIN32.INI,\n"
        "by default in $XDG_CONFIG_HOME/galloran/, else ~/.config/galloran/), with the\n"
        "password stored protected as the program's connection dialog stores it."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption server({"s", "server"}, "Database server.", "host", "127.0.0.1");
    const QCommandLineOption port({"P", "port"}, "TCP port.", "port", "3306");
    const QCommandLineOption database({"d", "database"}, "Database name.", "name", "hos");
    const QCommandLineOption user({"u", "user"}, "Database user.", "user", "sa");
    const QCommandLineOption password({"p", "password"}, "Database password.", "password");
    const QCommandLineOption file({"f", "file"}, "Settings file (default: the program's).", "path");
    p.addOptions({server, port, database, user, password, file});
    p.process(app);

    if (!galloran::PasswordFitsCodePage874(p.value(password))) {
        std::fprintf(stderr, "galloran-connection: %s\n",
                     qPrintable(galloran::PasswordCodePageMessage()));
        return 2;
    }
    const QString path = p.isSet(file) ? p.value(file) : galloran::DefaultConnectionIniFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    galloran::IniFile ini(path);
    const QString section = QStringLiteral("SECURITY");
    // The same keys, in the same order, as the connection settings dialog writes them.
    bool ok = ini.writeString(section, QStringLiteral("DB_SERVER"), p.value(server)) &&
              ini.writeString(section, QStringLiteral("USERNAME"), p.value(user)) &&
              ini.writeString(section, QStringLiteral("DB_NAME"), p.value(database)) &&
              ini.writeString(section, QStringLiteral("PASSWORD"),
                              galloran::EncryptPassword(p.value(password))) &&
              ini.writeString(section, QStringLiteral("DB_PORT"), p.value(port));
    if (!ok) {
        std::fprintf(stderr, "galloran-connection: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("galloran-connection: wrote %s\n", qPrintable(path));
    return 0;
}
