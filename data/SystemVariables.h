#pragma once
// Database-backed services shared by the main window, the report functions and the
// patient search: system variables, access rights, Thai address names, patient
// addresses, citizen numbers, and the session set-up that runs after sign-on.
//
// Names, codes, HNs and login names are put into statements through SqlText().
#include <QString>

namespace galloran
{

// The value of system variable `name` (sys_var.sys_value; NULL gives the empty text).
// A missing variable is inserted with a NULL value and reads as empty. A database
// error shows "Error : Get Variable " + name and gives what was read so far.
QString GetSysVar(const QString& name);

// Whether the signed-in user (session().LoginName) holds `right`. An unknown right is
// first registered in accessoperation as "Access_" + right. Granted when opduser is
// empty, when the user's accessright text contains the right's name anywhere (a plain
// substring test, without regard to case) or contains "[ADMIN]".
bool CheckAccessRight(const QString& right);

// Thai address names by code; "Unknown" when there is none.
QString GetChangwatName(const QString& changwat);
QString GetAmphurName(const QString& amphur, const QString& changwat);
bool ThaiTambonExists(const QString& tambon, const QString& amphur, const QString& changwat);
QString GetTambonName(const QString& tambon, const QString& amphur, const QString& changwat);

// One-line postal address of a patient; empty when the HN is unknown.
QString GetPatientAddress(const QString& hn);

// The Thai citizen-number check digit over 13 characters; false for any other length
// or a character that is not a digit 0-9.
bool IsValidCitizenID(const QString& id);
// 13 characters as 1-4-5-2-1 groups ("1-2345-67890-12-3"); 17 characters unchanged;
// any other length gives the empty text.
QString FormatCitizenID(const QString& text);
// 13 characters as 2-4-6-1 groups ("12-3456-789012-3"); 17 unchanged; else empty.
QString FormatCitizenIDAlt(const QString& text);

// After sign-on: reads the session's system variables (creating missing ones), sets
// session().HNDigitCount, then SetupSerialNumberFunction().
void LoadSessionSettings();

// Makes sure the stored function get_serialnumber exists and works, creating it when
// it does not. Reports with message boxes and never stops the program; every
// successful test call advances the counter "test" by one. An account that may not
// call get_serialnumber itself tests it through SerialNumberTestFunction() when the
// administrator provided that (a least-privilege kitchen account).
void SetupSerialNumberFunction();
// The exact text the set-up creates the function with.
QString SerialNumberFunctionText();
// Name of the administrator's function that advances the counter "test" and no other:
// with EXECUTE on it alone, a kitchen account cannot advance the hospital's counters.
inline constexpr char SerialNumberTestFunction[] = "galloran_serialnumber_test";

} // namespace galloran
