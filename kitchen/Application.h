#pragma once
#include <QFont>
#include <memory>

namespace galloran
{

// The program's type: a Thai font a kitchen can read (other systems fall back to their
// default). The windows are laid out for it.
QFont ProgramFont();

class SingleInstance;

// What the program sets up once its application exists and before its window: the
// application's name and type, the message boxes, the report functions and the
// single-instance check. Returns false when another instance of the program runs (it
// was asked to come forward; this one ends); `single` keeps this instance's claim.
bool PrepareApplication(std::unique_ptr<SingleInstance>& single);

// Creates the application and its main window and runs the message loop.
int RunApplication(int argc, char** argv);

} // namespace galloran
