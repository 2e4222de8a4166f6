#pragma once
// Process-wide session values that one part of the program sets and others read.
#include <QString>

namespace galloran
{

struct Session {
    QString ComputerName;       // resolver's host name (main window, at show)
    QString HostAddress;        // first IPv4 address of the host name
    QString AppLoginUser;       // user of "AppLogin.INI" (sign-in)
    QString LoginName;          // opduser.loginname of the signed-in user
    int HNDigitCount = 7;       // system variable "hn_digit", 7 when not an integer
    QString DrugIncomeCodes;    // opdconfig.income_drug
    QString NonDrugIncomeCodes; // opdconfig.income_nondrug
    QString FirstDrugIncome;    // first entry of DrugIncomeCodes without quotes
};

// The one session of this process.
Session& session();

// Who is at work, for "changed by" records: the signed-in user's login name, else the
// sign-in user of the application, else this computer's name.
QString SignedInName();

} // namespace galloran
