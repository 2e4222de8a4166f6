#pragma once
// An error of the report engine or of a print: an unreadable layout, a script error
// (with the layout's name and line), a bad parameter position. Callers show message().
#include "data/Error.h"

namespace galloran
{

class ReportError : public Error
{
public:
    using Error::Error;
};

} // namespace galloran
