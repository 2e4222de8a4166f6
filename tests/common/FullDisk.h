#pragma once
// A folder on a nearly full disk, for tests of files that cannot be written whole.
//
// As root (CI runs as root), a 64 KB tmpfs is mounted on a temporary folder and filled up
// to `freeBytes`: a write past them fails with ENOSPC, as on a full disk. Where mounting
// is not permitted, the folder is an ordinary one; Limit then cuts off the writes of this
// process past `freeBytes` of a file instead (RLIMIT_FSIZE with SIGXFSZ ignored: EFBIG).
// A program started from the test meets the full disk only when mounted().
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport
{

class FullDisk
{
public:
    explicit FullDisk(qint64 freeBytes = 8 * 1024) : m_free(freeBytes)
    {
        if (!m_dir.isValid())
            return;
        if (::geteuid() == 0 &&
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k,mode=0777"), QStringLiteral("tmpfs"),
                               m_dir.path()}) == 0) {
            m_mounted = true;
            QFile filler(path(QStringLiteral("filler")));
            if (filler.open(QIODevice::WriteOnly))
                filler.write(QByteArray(64 * 1024 - int(m_free), 'x'));
        }
    }
    ~FullDisk()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool valid() const { return m_dir.isValid(); }
    // True: a real full file system; false: the file size limit stands in for it.
    bool mounted() const { return m_mounted; }
    QString path(const QString& name = {}) const
    {
        return name.isEmpty() ? m_dir.path() : m_dir.filePath(name);
    }
    // The names in the folder other than the filler.
    QStringList files() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("filler"));
        return names;
    }

    // While it lives, this process meets the full disk too (a no-op when mounted).
    class Limit
    {
    public:
        explicit Limit(const FullDisk& disk) : m_active(!disk.mounted())
        {
            if (!m_active)
                return;
            ::getrlimit(RLIMIT_FSIZE, &m_old);
            rlimit cut = m_old;
            cut.rlim_cur = rlim_t(disk.m_free);
            ::setrlimit(RLIMIT_FSIZE, &cut);
            m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        }
        ~Limit()
        {
            if (!m_active)
                return;
            ::setrlimit(RLIMIT_FSIZE, &m_old);
            std::signal(SIGXFSZ, m_oldHandler);
        }
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        bool m_active;
        rlimit m_old{};
        void (*m_oldHandler)(int) = SIG_DFL;
    };

private:
    qint64 m_free;
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

} // namespace testsupport
