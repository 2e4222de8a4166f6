#include "data/Session.h"

namespace galloran
{

Session& session()
{
    static Session s;
    return s;
}

} // namespace galloran
