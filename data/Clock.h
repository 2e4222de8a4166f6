#pragma once
// "Now" and "today" for the whole program, from one clock that tests can fix
// (SetClockOverride, data/Seams.h).
#include <QDate>
#include <QDateTime>

namespace galloran
{

QDateTime Now();
QDate Today();

} // namespace galloran
