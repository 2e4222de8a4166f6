#include "data/Workstation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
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

QString GetResolvedLocalHostName()
{
    const QString local = QSysInfo::machineHostName();
    const QByteArray name = local.toUtf8();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    QString canonical;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &result) == 0 && result) {
        if (result->ai_canonname && *result->ai_canonname)
            canonical = QString::fromUtf8(result->ai_canonname);
        ::freeaddrinfo(result);
    }
    return canonical.isEmpty() ? local : canonical;
}

QString GetTempDir()
{
    // $TMPDIR gets the checks of the program's own folder: the working files have fixed
    // names ("AppLogin.INI" signs the program in), so a folder others may write to
    // would let them plant or replace them.
    const QString fromEnv = qEnvironmentVariable("TMPDIR");
    if (!fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv)) {
        const QByteArray native = QFile::encodeName(fromEnv);
        struct stat own {
        }, target{};
        if (::lstat(native.constData(), &own) == 0) {
            if (S_ISDIR(own.st_mode) && own.st_uid == ::geteuid() && (own.st_mode & 022) == 0)
                return withSlash(fromEnv);
            if (::stat(native.constData(), &target) == 0 && S_ISDIR(target.st_mode))
                return PrivateTempDirUnder(fromEnv);
        }
    }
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

QString CreatePrivateFileBeside(const QString& path)
{
    QByteArray pattern = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data()); // O_EXCL, mode 0600
    if (fd < 0)
        throw WorkstationError(QStringLiteral("Cannot create a file beside %1: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    ::close(fd);
    return QFile::decodeName(pattern);
}

bool ReplaceFileWith(const QString& from, const QString& path, QString* error)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(path);
    // rename() replaces the directory entry itself: a link at `path` is not followed.
    if (::rename(src.constData(), dst.constData()) != 0) {
        if (error)
            *error = QStringLiteral("Cannot replace %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::unlink(src.constData());
        return false;
    }
    return true;
}

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, what);
        return false;
    };
    QString temp;
    try {
        temp = CreatePrivateFileBeside(path);
    } catch (const WorkstationError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    const QByteArray native = QFile::encodeName(temp);
    const int fd = ::open(native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(native.constData());
        return fail(why);
    }
    // A regular file that is replaced keeps its permissions (a settings file an
    // administrator shared with a group); new files stay readable by their owner only.
    struct stat old {
    };
    if (::lstat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        old.st_uid == ::geteuid())
        ::fchmod(fd, old.st_mode & 0777);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            ::unlink(native.constData());
            return fail(why);
        }
        done += n;
    }
    const bool synced = ::fsync(fd) == 0;
    const int syncErrno = errno;
    if (::close(fd) != 0 || !synced) {
        const QString why = QString::fromLocal8Bit(std::strerror(synced ? errno : syncErrno));
        ::unlink(native.constData());
        return fail(why);
    }
    return ReplaceFileWith(temp, path, error);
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
