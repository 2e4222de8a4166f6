#pragma once
#include <QString>

namespace galloran {

class TDSDM;

// Establishes the user the program works for: the user signed on to the hospital system
// at this computer (onlineuser), else the user of "AppLogin.INI". Sets the session's
// AppLoginUser and LoginName, loads the session settings and returns the user's display
// name (opduser.name; empty when unknown).
QString SignIn(TDSDM& dm);

} // namespace galloran
