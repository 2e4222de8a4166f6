#include "data/Session.h"

#include "data/Seams.h"
#include "data/Workstation.h"

namespace galloran
{

Session& session()
{
    // A seam slot, so the one reset after each test brings back the session the test
    // program started with, whatever a test signed in as.
    static SeamSlot<Session> s;
    return s.get();
}

QString SignedInName()
{
    const Session& s = session();
    const QString name = !s.LoginName.isEmpty() ? s.LoginName : s.AppLoginUser;
    return name.isEmpty() ? GetLocalComputerName() : name;
}

} // namespace galloran
