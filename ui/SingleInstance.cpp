#include "ui/SingleInstance.h"

#include "data/Notify.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace galloran
{

namespace
{
const char* const kLockName = "Galloran-Kitchen.lock";
const char* const kSocketName = "Galloran-Kitchen.socket";
constexpr int kWaitMs = 2000;
} // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

bool SingleInstance::claim()
{
    const QString socketPath = m_folder + QString::fromLatin1(kSocketName);
    m_lock = std::make_unique<QLockFile>(m_folder + QString::fromLatin1(kLockName));
    // Only a lock whose process is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kWaitMs)) {
            socket.write("show\n");
            socket.waitForBytesWritten(kWaitMs);
            socket.disconnectFromServer();
        }
        return false;
    }
    // A socket file left by an instance that ended without closing it.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = m_server->nextPendingConnection()) {
            // Whatever it sends, a connection is a later start: nothing it says is used.
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            peer->disconnectFromServer();
            bringForward();
        }
    });
    m_server->listen(socketPath);
    return true;
}

void SingleInstance::bringForward()
{
    if (m_window) {
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    }
    emit activationRequested();
}

bool StartAsOnlyInstance(SingleInstance& instance)
{
    if (instance.claim())
        return true;
    ShowMessage(QStringLiteral("โปรแกรมเปิดใช้งานอยู่แล้ว จึงแสดงหน้าต่างเดิมแทน"));
    return false;
}

} // namespace galloran
