#include "data/Session.h"

#include "data/Seams.h"

namespace galloran
{

Session& session()
{
    // A seam slot, so the one reset after each test brings back the session the test
    // program started with, whatever a test signed in as.
    static SeamSlot<Session> s;
    return s.get();
}

} // namespace galloran
