#pragma once
#include "bench/Scenarios.h"

namespace bench
{

// Writes, as Markdown, the EXPLAIN of every statement of the board, the counts and the
// summary (taken from the server's query log while the program runs them on ward 01),
// each statement's time, and for every index a plan uses, the plan and time with that
// index ignored (IGNORE INDEX).
int WriteExplain(const Options& opt);

} // namespace bench
