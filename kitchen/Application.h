#pragma once
#include <QFont>

namespace galloran
{

// The program's type: a Thai font a kitchen can read (other systems fall back to their
// default). The windows are laid out for it.
QFont ProgramFont();

// Creates the application and its main window and runs the message loop.
int RunApplication(int argc, char** argv);

} // namespace galloran
