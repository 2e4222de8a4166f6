#pragma once
// An error of the kitchen windows that ends the current handler; the application's
// standard error box shows its text.
#include "data/DbError.h"

namespace galloran
{

class KitchenError : public DbError
{
public:
    using DbError::DbError;
};

} // namespace galloran
