#pragma once
// One running window per user. The site files ("AppLogin.INI", "QYCUSTOM.ini",
// "QRLDLL.ini") have fixed names in the user's temporary folder, where the hospital's
// programs meet them, and a second kitchen window of the same user has no use. (A print
// writes its working files into a folder of its own, so prints of a timer job beside the
// window do not meet.) The first start holds a lock file in the temporary folder and
// listens on a local socket beside it; a later start finds the lock held, asks the first
// to bring its window forward, says so and ends.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLocalServer;
class QLockFile;

namespace galloran
{

class SingleInstance : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)
public:
    // `folder`: the user's temporary folder, ending with "/".
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when no other instance of this user runs: this one now holds the lock. False
    // when one runs; it has been asked to come forward.
    bool claim();
    // The window that a later start brings forward.
    void setWindow(QWidget* window) { m_window = window; }

signals:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    void bringForward();
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
};

// claim(), and when another instance runs, the message that says so. Returns whether
// this start may go on.
bool StartAsOnlyInstance(SingleInstance& instance);

} // namespace galloran
