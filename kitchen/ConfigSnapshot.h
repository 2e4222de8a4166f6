#pragma once

namespace galloran
{

class TDSDM;

// Takes the snapshot of the hospital's configuration after sign-in: registers the
// workstation, reads the hospital settings into session values, creates missing system
// variables and, for administrators, checks the income-code settings. Never ends the
// program: every problem is a message.
void TakeConfigSnapshot(TDSDM& dm);

} // namespace galloran
