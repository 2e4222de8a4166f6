/*
 * Reads the hospital configuration into the session once a user has signed in, with every problem
 * turned into a message. TakeConfigSnapshot first makes sure the workstation has a comdep row. It
 * then loads opdconfig into dm.fcds and probes its columns, copies the income codes into the
 * session and derives FirstDrugIncome from them. For ADMIN users it runs the sanity queries. After
 * closing fcds it reads the system variables, sets HNDigitCount and, when configured, connects the
 * separate image database. registerWorkstation and the opdconfig read both use dm.fcds, so the
 * workstation step must finish and close it first.
 */
#include "kitchen/ConfigSnapshot.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "ui/ErrorTexts.h"

#include <exception>

namespace galloran
{

namespace
{

// A value of the first opdconfig row in fcds: empty when the table has no row; an
// error when the column does not exist.
QString configText(const MemoryTable& t, const char* column)
{
    const QString name = QString::fromLatin1(column);
    // The column is checked before the row count, so a missing column throws even when opdconfig
    // has no rows.
    if (t.columnIndex(name) < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return t.isEmpty() ? QString() : t.text(0, name);
}

int configInteger(const MemoryTable& t, const char* column)
{
    const QString v = configText(t, column);
    bool ok = false;
    // Surrounding spaces are allowed: " 100 " gives 100. An empty table yields empty text, which
    // fails to parse and throws.
    const int n = v.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    return n;
}

// A guarded read whose failure is ignored.
template <typename F> void ignoreErrors(F&& f)
{
    // Only std::exception and its subclasses are swallowed; anything else thrown still leaves the
    // call.
    try {
        f();
    } catch (const std::exception&) {
    }
}

// The income codes as a list for an IN condition, each code re-quoted so that a stored
// setting can only ever name codes, never change the statement.
QString safeCodeList(const QString& stored)
{
    QStringList out;
    // Each entry is trimmed and loses one matching pair of outer quotes before being rewrapped in
    // double quotes: `'01', "02"` becomes `"01","02"`. Empty input still yields one entry, `""`.
    for (QString code : stored.split(u',')) {
        code = code.trimmed();
        // The size test keeps a lone quote character from being taken as its own opening and
        // closing pair.
        if (code.size() >= 2 && (code.front() == u'"' || code.front() == u'\'') &&
            code.back() == code.front())
            code = code.mid(1, code.size() - 2);
        out << QStringLiteral("\"") + SqlText(code) + QStringLiteral("\"");
    }
    return out.join(u',');
}

void incomeCheck(const QString& codes, const QString& notFound, const QString& failed)
{
    try {
        const QVariant cc = GetSQLVariantData(
            QStringLiteral("select count(*) as cc from income where income in (") +
            safeCodeList(codes) + QStringLiteral(") "));
        // A count of zero means none of the configured codes exist in the income table. A thrown
        // query is reported with the second text instead.
        if (cc.toInt() == 0)
            ShowMessage(notFound);
    } catch (const std::exception&) {
        ShowMessage(failed);
    }
}

void countCheck(const QString& sql, const QString& message)
{
    ignoreErrors([&] {
        // A count above zero means rows with blank names were found. A failed query shows nothing.
        if (GetSQLVariantData(sql).toInt() > 0)
            ShowMessage(message);
    });
}

void settingsChecks()
{
    const Session& s = session();
    incomeCheck(s.DrugIncomeCodes,
                QStringLiteral("Fatal system setting error : ไม่พบรหัสค่ายา (") + s.DrugIncomeCodes +
                    QStringLiteral(") "),
                QStringLiteral("Fatal system setting error : รหัสค่ายาผิดพลาด (") + s.DrugIncomeCodes +
                    QStringLiteral(")"));
    // FirstDrugIncome is derived in TakeConfigSnapshot before this check runs, so it reflects the
    // codes just read.
    if (s.FirstDrugIncome.trimmed().isEmpty())
        ShowMessage(QStringLiteral("Warning FFirstDrugIncome is blank"));
    incomeCheck(s.NonDrugIncomeCodes,
                QStringLiteral("Fatal system setting error : ไม่พบรหัสค่าเวชภัณฑ์ (") +
                    s.NonDrugIncomeCodes + QStringLiteral(") "),
                QStringLiteral("Fatal system setting error : รหัสค่าเวชภัณฑ์ผิดพลาด (") +
                    s.NonDrugIncomeCodes + QStringLiteral(")"));
    countCheck(QStringLiteral("select count(*) as cc from doctor where name = \"\" "),
               QStringLiteral("ข้อมูลแพทย์มีชื่อว่าง"));
    countCheck(QStringLiteral(
                   "select count(*) as cc from nondrugitems where trim(name)=\"\" or name is null"),
               QStringLiteral("Found invalid nondrugitems name"));
    countCheck(QStringLiteral(
                   "select count(*) as cc from drugitems where trim(name)=\"\" or name is null"),
               QStringLiteral("Found invalid drugitems name"));
}

void readSysVars(std::initializer_list<const char*> names)
{
    for (const char* n : names)
        GetSysVar(QString::fromLatin1(n));
}

void registerWorkstation(TDSDM& dm)
{
    // Upper-casing the name makes the lookup and the inserted row use the same spelling.
    const QString computer = session().ComputerName.toUpper();
    QString dep;
    try {
        dep = LookupFieldValue(QStringLiteral("computer"),
                               QStringLiteral("\"") + SqlText(computer) + QStringLiteral("\""),
                               QStringLiteral("depcode"), QStringLiteral("comdep"));
    } catch (const std::exception&) {
        // A failed lookup is treated like no row, so a new row is attempted.
        dep.clear();
    }
    if (!dep.isEmpty())
        return;
    const QString sql = QStringLiteral("select * from comdep where computer=\"") +
                        SqlText(computer) + QStringLiteral("\"");
    // Loads this computer's comdep rows into fcds so that the appended row is written back against
    // the same statement.
    GetSQLData(sql, dm.fcds);
    const int r = dm.fcds.appendRow();
    dm.fcds.setValue(r, dm.fcds.columnIndex(QStringLiteral("computer")), computer);
    dm.fcds.setValue(r, dm.fcds.columnIndex(QStringLiteral("depcode")), QStringLiteral("000"));
    // A failed save is ignored. Closing fcds frees it for the opdconfig read that follows.
    ignoreErrors([&] { UpdateDelta(dm.fcds, sql); });
    dm.fcdsClose();
}

} // namespace

void TakeConfigSnapshot(TDSDM& dm)
{
    Session& s = session();
    registerWorkstation(dm);

    GetSQLData(QStringLiteral("select * from opdconfig"), dm.fcds);

    try {
        const MemoryTable& cfg = dm.fcds;
        // These values are discarded; the calls are there only to throw on a missing column or an
        // unparsable number. The first failure jumps to the catch, skipping the income codes and
        // the admin checks.
        configText(cfg, "searchopdcard");
        configInteger(cfg, "anstartnumber");
        configInteger(cfg, "hnstartnumber");
        for (const char* c :
             {"opddepcode", "erdepcode", "screendepcode", "xraydepcode", "rxdepcode"})
            configText(cfg, c);
        ignoreErrors([&] { configText(cfg, "finance_depcode"); });
        ignoreErrors([&] { configText(cfg, "full_finance"); });
        // If the column is missing, the session keeps whatever DrugIncomeCodes it already held.
        ignoreErrors([&] { s.DrugIncomeCodes = configText(cfg, "income_drug"); });
        ignoreErrors([&] { s.NonDrugIncomeCodes = configText(cfg, "income_nondrug"); });
        ignoreErrors([&] { configText(cfg, "dtdepname"); });

        // The results are discarded; only the calls themselves matter here.
        readSysVars({"depcode_ipd_rx", "depcode_opd_finance", "depcode_ipd_finance",
                     "unknown_lab_service_code", "home_income", "home_income", "depcode_anc",
                     "depcode_baby", "depcode_fp", "check_icd_vwxy", "no_nurse_edit_other_user_cc",
                     "finance_style"});

        // Worked example: `"01","02"` becomes `"01":"02"`, part 1 is `"01"`, and stripping quotes
        // leaves `01`. A single code skips the split.
        QString first = s.DrugIncomeCodes;
        if (first.contains(u','))
            first = GetColonPartEx(ReplaceStr(first, QStringLiteral(","), QStringLiteral(":")), 1);
        s.FirstDrugIncome = ReplaceStr(first, QStringLiteral("\""), QString());
        // Empty non-drug codes become a quoted empty code, so incomeCheck still builds an IN list
        // with one entry.
        if (s.NonDrugIncomeCodes.isEmpty())
            s.NonDrugIncomeCodes = QStringLiteral("\"\"");

        readSysVars({"ipd_drug_income", "opd_transfer_drug_income"});

        // Reached only if every required column above was found and parsed.
        if (CheckAccessRight(QStringLiteral("ADMIN")))
            settingsChecks();
    } catch (const std::exception&) {
        ShowMessage(QStringLiteral("Error While Init Start HN and AN Number"));
    }

    CheckAccessRight(QStringLiteral("ADMIN"));
    ProcessMessages();
    dm.fcdsClose();

    readSysVars({"dm_clinic_code", "doctor_fee_icode1", "doctor_fee_icode2", "check_chronic_visit",
                 "disable_vn_lock", "run_resync_vn_script", "vn_lock_timeout"});
    {
        bool ok = false;
        const int digits = GetSysVar(QStringLiteral("hn_digit")).trimmed().toInt(&ok);
        // A value such as "8" gives 8; a blank or non-numeric value falls back to 7.
        s.HNDigitCount = ok ? digits : 7;
    }
    readSysVars({"dm_clinic_code", "ht_clinic_code", "base_web_url", "drug_nc_paidst",
                 "hide_item_price", "lock_vn_when_paid", "alert_arrear_opd",
                 "new_patient_fee_icode", "print_nondrug_sticker", "NURSE_SERVICE_INCOME",
                 "non_drug_account_income", "lab_link_bloodgr"});
    const QString imageDatabase = GetSysVar(QStringLiteral("SEPARATE_IMAGE_DATABASE"));
    const QString imageServer = GetSysVar(QStringLiteral("SEPARATE_IMAGE_SERVER"));

    // The variable is read as colon-separated server, database, user and password. The connection
    // is attempted only when SEPARATE_IMAGE_SERVER is exactly "Y" and the fourth part is not
    // empty.
    if (imageServer == u"Y" && !GetColonPartEx(imageDatabase, 4).isEmpty()) {
        ConnectionSettings cs;
        cs.server = GetColonPartEx(imageDatabase, 1);
        cs.database = GetColonPartEx(imageDatabase, 2);
        cs.user = GetColonPartEx(imageDatabase, 3);
        cs.password = GetColonPartEx(imageDatabase, 4);
        cs.source = QStringLiteral("sys_var SEPARATE_IMAGE_DATABASE");
        try {
            dm.ConnectImageServer(cs);
        } catch (const std::exception& e) {
            // A connection failure is shown rather than thrown, so start-up continues.
            ShowMessage(WindowErrorText(e));
        }
    }
}

} // namespace galloran
