#pragma once

namespace galloran
{

// Creates the application and its main window and runs the message loop.
int RunApplication(int argc, char** argv);

} // namespace galloran
