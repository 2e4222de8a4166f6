#pragma once
#include <QFont>
#include <memory>
#include <thread>

namespace galloran
{

// The program's type: a Thai font a kitchen can read (other systems fall back to their
// default). The windows are laid out for it.
QFont ProgramFont();

class SingleInstance;

// Loads, on a second core while Qt starts, the two things the first window waits for
// longest and that need no GUI thread: fontconfig's font list (read from its
// configuration and caches before any text is measured) and the Thai word-break
// dictionary (which libthai loads when Qt first breaks Thai text into lines). Made at
// the very start of main(), before the application object; `wait()` returns once both
// are loaded, and must come before any text is laid out: fontconfig would otherwise
// load its list twice, and Qt's Thai break set-up is not made for two threads.
class StartUpWarmer
{
public:
    StartUpWarmer();
    ~StartUpWarmer() { wait(); }
    StartUpWarmer(const StartUpWarmer&) = delete;
    StartUpWarmer& operator=(const StartUpWarmer&) = delete;
    void wait();

private:
    std::thread m_fonts; // the two loads are independent: one thread each
    std::thread m_thai;
};

// What the program sets up once its application exists and before its window: the
// application's name and type, the message boxes, the report functions and the
// single-instance check. Returns false when another instance of the program runs (it
// was asked to come forward; this one ends); `single` keeps this instance's claim.
// `warmer` (when given) is waited for before anything is drawn.
bool PrepareApplication(std::unique_ptr<SingleInstance>& single, StartUpWarmer* warmer = nullptr);

// Creates the application and its main window and runs the message loop; `warmer` is the
// one main() started first.
int RunApplication(int argc, char** argv, StartUpWarmer* warmer = nullptr);

} // namespace galloran
