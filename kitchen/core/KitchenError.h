#pragma once
// An error of the kitchen's actions (a name that matches no row, a choice missing) that
// ends the current action; the standard error box shows its text.
#include "data/DbError.h"

namespace galloran
{

class KitchenError : public DbError
{
public:
    using DbError::DbError;
};

} // namespace galloran
