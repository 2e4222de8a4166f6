/*
 * Keeps a registry of every live seam slot. Each slot adds itself when constructed and removes
 * itself when destroyed, so MarkSeamsBaseline and ResetSeams reach all slots.
 */
#include "data/Seams.h"

#include <algorithm>

namespace galloran
{

namespace
{
std::vector<SeamSlotBase*>& registeredSlots()
{
    static std::vector<SeamSlotBase*> all;
    return all;
}
} // namespace

SeamSlotBase::SeamSlotBase()
{
    registeredSlots().push_back(this);
}

SeamSlotBase::~SeamSlotBase()
{
    auto& all = registeredSlots();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void MarkSeamsBaseline()
{
    for (SeamSlotBase* s : registeredSlots())
        s->markBaseline();
}

void ResetSeams()
{
    for (SeamSlotBase* s : registeredSlots())
        s->reset();
}

} // namespace galloran
