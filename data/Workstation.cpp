#include "data/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace galloran
{

QString GetLocalComputerName()
{
    QString name = QSysInfo::machineHostName();
    const qsizetype nul = name.indexOf(QChar(u'\0'));
    if (nul >= 0)
        name.truncate(nul);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        throw WorkstationError(QStringLiteral("Computer name not detected"));
    return name;
}

namespace
{
QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}
} // namespace

QString GetTempDir()
{
    const QString fromEnv = qEnvironmentVariable("TMPDIR");
    if (!fromEnv.isEmpty())
        return withSlash(fromEnv);
    return PrivateTempDirUnder(QStringLiteral("/tmp"));
}

namespace
{
QString userFolderName()
{
    const uid_t uid = ::geteuid();
    if (const passwd* pw = ::getpwuid(uid);
        pw && pw->pw_name && *pw->pw_name && !QByteArray(pw->pw_name).contains('/'))
        return QStringLiteral("galloran-") + QFile::decodeName(pw->pw_name);
    return QStringLiteral("galloran-%1").arg(uint(uid));
}
} // namespace

QString PrivateTempDirUnder(const QString& base)
{
    // The working files have fixed names, so a folder that others may write to would
    // let them plant links under those names. Use a folder only this user owns.
    const QString dir = withSlash(base) + userFolderName();
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw WorkstationError(QStringLiteral("Cannot create the temporary folder ") + dir);
    struct stat st {
    };
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw WorkstationError(QStringLiteral("The temporary folder ") + dir +
                               QStringLiteral(" is not a folder"));
    if (st.st_uid != ::geteuid())
        throw WorkstationError(QStringLiteral("The temporary folder ") + dir +
                               QStringLiteral(" belongs to another user"));
    if ((st.st_mode & 022) != 0)
        throw WorkstationError(QStringLiteral("The temporary folder ") + dir +
                               QStringLiteral(" may be written by other users"));
    return withSlash(dir);
}

QString GetConfigDir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return withSlash(base) + QStringLiteral("galloran/");
}

QString DefaultConnectionIniFile()
{
    return GetConfigDir() + QStringLiteral("Kitchen-WIN32.INI");
}

bool DeleteMatchingFiles(const QString& pathWithMask)
{
    const QFileInfo fi(pathWithMask);
    const QDir dir = fi.absoluteDir();
    QString mask = fi.fileName();
    if (mask.isEmpty() || !dir.exists())
        return false;
    // "*.*" matches every name, also names without a dot.
    if (mask == QStringLiteral("*.*"))
        mask = QStringLiteral("*");
    const QFileInfoList entries = dir.entryInfoList(
        {mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return false;
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            continue;
        if (!QFile::remove(dir.filePath(e.fileName())))
            return false;
    }
    return true;
}

namespace
{
QString& keyboardLayout()
{
    static QString layout = QStringLiteral("00000409");
    return layout;
}
} // namespace

void SetKeyboardLanguage(const QString& language)
{
    keyboardLayout() = language.toUpper() == QStringLiteral("THAI") ? QStringLiteral("0000041e")
                                                                    : QStringLiteral("00000409");
}

QString CurrentKeyboardLayout()
{
    return keyboardLayout();
}

} // namespace galloran
