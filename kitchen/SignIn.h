#pragma once
#include <QString>
#include <functional>

namespace galloran
{

class TDSDM;

// Establishes the user the program works for: the user signed on to the hospital system
// at this computer (onlineuser), else the user of "AppLogin.INI". Sets the session's
// AppLoginUser and LoginName, loads the session settings and returns the user's display
// name (opduser.name; empty when unknown). `identified` receives that name as soon as it
// is known, before the session settings load, so their messages show who is signed in.
QString SignIn(TDSDM& dm, const std::function<void(const QString& name)>& identified = {});

} // namespace galloran
