#pragma once
// An error of the kitchen's actions (a name that matches no row, a choice missing) that
// ends the current action; the standard error box shows its text. It is not a database
// failure: the statements ran, the kitchen's rule stopped the action.
#include "data/Error.h"

namespace galloran
{

class KitchenError : public Error
{
public:
    using Error::Error;
};

} // namespace galloran
