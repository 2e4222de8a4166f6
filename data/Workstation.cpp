#include "data/Workstation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSysInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <pwd.h>
#include <signal.h>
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

namespace
{

QByteArray nativeOf(const QString& path)
{
    return QFile::encodeName(path);
}

// A real folder (not a link) of this user that nobody else may write to.
bool isPrivateFolder(const QString& path)
{
    struct stat st {
    };
    return ::lstat(nativeOf(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

// `dir` inside the private folder `parent`, made with mode 0700 when it is missing; its
// path with "/" when it is then a private folder of this user, empty otherwise (something
// else lies under the name).
QString privateFolderIn(const QString& parent, const QString& name)
{
    if (!isPrivateFolder(parent))
        return {};
    const QString dir = withSlash(parent) + name;
    if (::mkdir(nativeOf(dir).constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(dir) ? withSlash(dir) : QString();
}

QString userName()
{
    if (const passwd* pw = ::getpwuid(::geteuid());
        pw && pw->pw_name && *pw->pw_name && !QByteArray(pw->pw_name).contains('/'))
        return QFile::decodeName(pw->pw_name);
    return QString::number(uint(::geteuid()));
}

// The folders of this process alone (the last way of GetTempDir), by the folder they were
// made in; removed when the process ends.
struct ProcessFolders {
    QHash<QString, QString> byBase;
    ~ProcessFolders()
    {
        for (const QString& dir : std::as_const(byBase))
            QDir(dir).removeRecursively();
    }
};

QString processFolderIn(const QString& base)
{
    static ProcessFolders folders;
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QString known = folders.byBase.value(base);
    if (!known.isEmpty() && isPrivateFolder(known))
        return known;
    // mkdtemp: a new folder (mode 0700) under a name nobody could take first.
    QByteArray pattern = nativeOf(withSlash(base) + QStringLiteral("galloran-") + userName() +
                                  QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw WorkstationError(QStringLiteral("Cannot create a temporary folder in %1: %2")
                                   .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
    const QString dir = withSlash(QFile::decodeName(pattern));
    folders.byBase.insert(base, dir);
    return dir;
}

} // namespace

QString GetTempDir()
{
    // The site files have fixed names ("AppLogin.INI" signs the program in), so they only
    // go to a folder nobody else may write to: there, nobody can plant or replace them.
    const QString fromEnv = qEnvironmentVariable("TMPDIR");
    const bool tmpdirUsable = !fromEnv.isEmpty() && QDir::isAbsolutePath(fromEnv);
    if (tmpdirUsable && isPrivateFolder(fromEnv))
        return withSlash(fromEnv);

    // The runtime folder: private to the user by design, and the same for every program
    // of the user's session.
    const QString runtime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")
                                ? qEnvironmentVariable("XDG_RUNTIME_DIR")
                                : QStringLiteral("/run/user/%1").arg(uint(::geteuid()));
    if (QDir::isAbsolutePath(runtime)) {
        const QString dir = privateFolderIn(runtime, QStringLiteral("galloran"));
        if (!dir.isEmpty())
            return dir;
    }

    // The user's cache folder: a place in the home folder, found again by the next start.
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    if (::mkdir(nativeOf(cache).constData(), 0700) == 0 || errno == EEXIST) {
        const QString app = privateFolderIn(cache, QStringLiteral("galloran"));
        if (!app.isEmpty()) {
            const QString dir = privateFolderIn(app, QStringLiteral("tmp"));
            if (!dir.isEmpty())
                return dir;
        }
    }

    // A folder nobody else can have made, for this process only.
    struct stat st {
    };
    const bool tmpdirIsFolder =
        tmpdirUsable && ::stat(nativeOf(fromEnv).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    return processFolderIn(tmpdirIsFolder ? fromEnv : QStringLiteral("/tmp"));
}

namespace
{

// "<prefix>-<pid>-XXXXXX" folders of ended processes, an hour old, are left-overs.
void removeLeftOverFolders(const QString& temp, const QString& prefix)
{
    const QDir dir(temp);
    const QString start = prefix + u'-';
    const QDateTime anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QFileInfo& e : dir.entryInfoList(
             {start + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        const QStringList parts = e.fileName().mid(start.size()).split(u'-');
        bool ok = false;
        const qint64 pid = parts.size() == 2 ? parts.at(0).toLongLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == ::getpid() || e.lastModified().toUTC() > anHourAgo)
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(e.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

WorkFolder::WorkFolder(const QString& prefix)
{
    const QString temp = GetTempDir();
    removeLeftOverFolders(temp, prefix);
    QByteArray pattern =
        nativeOf(temp + QStringLiteral("%1-%2-XXXXXX").arg(prefix).arg(qint64(::getpid())));
    if (!::mkdtemp(pattern.data())) // mode 0700
        throw WorkstationError(QStringLiteral("Cannot create a working folder in %1: %2")
                                   .arg(temp, QString::fromLocal8Bit(std::strerror(errno))));
    m_path = withSlash(QFile::decodeName(pattern));
}

WorkFolder::~WorkFolder()
{
    QDir(m_path).removeRecursively();
}

namespace
{

// Writes all of `bytes` to `fd`; false with errno set when the file system refuses.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO; // nothing written and no reason given
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

bool WorkFolder::writeFile(const QString& name, const QByteArray& bytes, QString* error) const
{
    const QString path = m_path + name;
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && writeAll(fd, bytes);
    int failure = ok ? 0 : errno; // the open's or the write's reason
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false; // a write the file system refused only at the close
        failure = errno;
    }
    if (!ok && error)
        *error = QStringLiteral("Cannot write %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(failure)));
    return ok;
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

bool WriteFileReplacing(const QString& path, const QByteArray& bytes, QString* error, FileSync sync)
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
    if (!writeAll(fd, bytes)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(native.constData());
        return fail(why);
    }
    const bool synced = sync == FileSync::None || ::fsync(fd) == 0;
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
