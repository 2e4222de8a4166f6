#include "ui/GuardedApplication.h"

#include "ui/Handler.h"

namespace galloran
{

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The last net: handlers catch their own errors (ui/Handler.h).
        ReportCurrentError();
    }
    return false;
}

} // namespace galloran
