#pragma once
#include <QApplication>

namespace galloran
{

// An application object whose event delivery never lets an exception cross the event
// loop: whatever error no handler caught (from an event handler, timer or slot) is shown
// in the standard error box and the program goes on.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace galloran
