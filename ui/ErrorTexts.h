#pragma once
// The texts the window shows for errors. The window speaks Thai: a failure is shown as
// what failed, where (server, port, database, settings file) and what to do, in Thai,
// with the server's or program's own message kept below for the person who fixes it.
// The log and galloran-print keep the English message alone (Error::message()).
#include <QString>
#include <exception>

namespace galloran
{

class ConnectError;

// Where the person who sees a failed connect can fix the settings.
enum class ConnectFixPlace {
    MainWindow,     // F1, then "ตั้งค่าเชื่อมต่อ"
    SettingsDialog, // the dialog that is open
};

// A failed connect: what failed, the server, port, database and user, the settings file,
// the cause and what to do. Never the password.
QString ConnectErrorWindowText(const ConnectError& e,
                               ConnectFixPlace place = ConnectFixPlace::MainWindow);

// Any error as the standard error box shows it: a failed connect as above, another
// database error with a Thai heading, the server it came from and what to do; the text of
// any other error as it is (those texts are the program's own messages); an error
// without a text or of an unknown kind as a Thai sentence.
QString WindowErrorText(const std::exception& e);

// WindowErrorText of the exception being handled (call inside a catch block).
QString CurrentWindowErrorText();

} // namespace galloran
