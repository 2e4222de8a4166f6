#include "data/SystemVariables.h"

#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"

#include <QSqlError>
#include <QSqlQuery>
#include <cstring>
#include <optional>

namespace galloran
{

namespace
{

// The first row's "name" of a lookup, "Unknown" when there is no row.
QString nameOrUnknown(const QString& sql)
{
    MemoryTable t;
    GetSQLData(sql, t);
    return t.rowCount() > 0 ? t.text(0, QStringLiteral("name")) : QStringLiteral("Unknown");
}

} // namespace

QString GetSysVar(const QString& name)
{
    QString result;
    try {
        ProcessMessages();
        const ScratchTable fcds;
        const QString where = QStringLiteral(" from sys_var where sys_name=") + SqlQuoted(name);
        GetSQLData(QStringLiteral("select count(*) as cc") + where, *fcds);
        const int cc = fcds->rowCount() > 0 ? fcds->value(0, QStringLiteral("cc")).toInt() : 0;
        if (cc <= 0) {
            const QString sql = QStringLiteral("select *") + where;
            GetSQLData(sql, *fcds);
            ProcessMessages();
            QVariantList row(fcds->columnCount());
            const int col = fcds->columnIndex(QStringLiteral("sys_name"));
            if (col < 0)
                throw DbError(QStringLiteral("Field 'sys_name' not found"));
            row[col] = name;
            fcds->appendRow(row);
            UpdateDelta(*fcds, sql);
        } else {
            GetSQLData(QStringLiteral("select sys_value") + where, *fcds);
            if (fcds->rowCount() > 0)
                result = fcds->text(0, QStringLiteral("sys_value"));
        }
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Error : Get Variable ") + name + u'\n' + ErrorText(e));
    }
    return result;
}

bool CheckAccessRight(const QString& right)
{
    const QVariant known = GetSQLVariantData(
        QStringLiteral("select count(rightname) as cc from accessoperation  where rightname=") +
        SqlQuoted(right) + QStringLiteral(" "));
    if (known.toInt() == 0) {
        const ScratchTable fcds;
        const QString sql = QStringLiteral("select * from accessoperation limit 0");
        GetSQLData(sql, *fcds);
        QVariantList row(fcds->columnCount());
        const int rightCol = fcds->columnIndex(QStringLiteral("rightname"));
        const int nameCol = fcds->columnIndex(QStringLiteral("accessname"));
        if (rightCol >= 0)
            row[rightCol] = right;
        if (nameCol >= 0)
            row[nameCol] = QStringLiteral("Access_") + right;
        fcds->appendRow(row);
        UpdateDelta(*fcds, sql);
    }

    if (GetSQLVariantData(QStringLiteral("select count(loginname) as cc from opduser")).toInt() <=
        0)
        return true; // a database without users grants everything

    MemoryTable user;
    GetSQLData(QStringLiteral("select accessright from opduser where loginname='") +
                   SqlText(session().LoginName) + u'\'',
               user);
    const QString held =
        user.rowCount() > 0 ? user.text(0, QStringLiteral("accessright")).toUpper() : QString();
    const QString wanted = right.toUpper();
    return (!wanted.isEmpty() && held.contains(wanted)) || held.contains(QStringLiteral("[ADMIN]"));
}

QString GetChangwatName(const QString& changwat)
{
    return nameOrUnknown(QStringLiteral("select name from thaiaddress where chwpart=") +
                         SqlQuoted(changwat) + QStringLiteral(" and codetype=\"1\""));
}

QString GetAmphurName(const QString& amphur, const QString& changwat)
{
    return nameOrUnknown(QStringLiteral("select name from thaiaddress where amppart=") +
                         SqlQuoted(amphur) + QStringLiteral(" and chwpart=") + SqlQuoted(changwat) +
                         QStringLiteral(" and codetype=\"2\""));
}

namespace
{
QString tambonWhere(const QString& tambon, const QString& amphur, const QString& changwat)
{
    return QStringLiteral(" from thaiaddress where tmbpart=") + SqlQuoted(tambon) +
           QStringLiteral(" and amppart=") + SqlQuoted(amphur) + QStringLiteral(" and chwpart=") +
           SqlQuoted(changwat) + QStringLiteral(" and codetype=\"3\"");
}
} // namespace

bool ThaiTambonExists(const QString& tambon, const QString& amphur, const QString& changwat)
{
    for (const QString* code : {&tambon, &amphur, &changwat})
        if (code->contains(u' '))
            return false;
    if (tambon.size() != 2)
        return false;
    const ScratchTable fcds;
    GetSQLData(QStringLiteral("select count(tmbpart) as cc") +
                   tambonWhere(tambon, amphur, changwat),
               *fcds);
    return fcds->rowCount() > 0 && fcds->value(0, QStringLiteral("cc")).toInt() > 0;
}

QString GetTambonName(const QString& tambon, const QString& amphur, const QString& changwat)
{
    if (!ThaiTambonExists(tambon, amphur, changwat))
        return QStringLiteral("Unknown");
    return nameOrUnknown(QStringLiteral("select name") + tambonWhere(tambon, amphur, changwat));
}

QString GetPatientAddress(const QString& hn)
{
    MemoryTable p;
    GetSQLData(QStringLiteral("select addrpart,road,moopart,tmbpart,amppart,chwpart from patient "
                              "where hn=") +
                   SqlQuoted(hn),
               p);
    if (p.rowCount() == 0)
        return QString();
    auto field = [&](const char* name) { return p.text(0, QLatin1String(name)); };
    QString road = field("road").trimmed();
    if (!road.isEmpty())
        road = QStringLiteral(" ถ.") + road;
    QString result = field("addrpart") + QStringLiteral(" หมู่ ") + field("moopart") + road;
    const QString tmb = field("tmbpart"), amp = field("amppart"), chw = field("chwpart");
    if (chw == QStringLiteral("10"))
        result += QStringLiteral(" แขวง ") + GetTambonName(tmb, amp, chw) + QStringLiteral("  ") +
                  GetAmphurName(amp, chw) + QStringLiteral(" จ.") + GetChangwatName(chw);
    else
        result += QStringLiteral(" ต.") + GetTambonName(tmb, amp, chw) + QStringLiteral("  อ.") +
                  GetAmphurName(amp, chw) + QStringLiteral(" จ.") + GetChangwatName(chw);
    return result;
}

bool IsValidCitizenID(const QString& id)
{
    if (id.size() != 13)
        return false;
    for (const QChar c : id)
        if (c < u'0' || c > u'9')
            return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (13 - i) * (id.at(i).unicode() - u'0');
    const QString check = QString::number(11 - sum % 11);
    return check.back() == id.at(12);
}

QString FormatCitizenID(const QString& text)
{
    if (text.size() == 17)
        return text;
    if (text.size() != 13)
        return QString();
    return text.mid(0, 1) + u'-' + text.mid(1, 4) + u'-' + text.mid(5, 5) + u'-' + text.mid(10, 2) +
           u'-' + text.mid(12, 1);
}

QString FormatCitizenIDAlt(const QString& text)
{
    if (text.size() == 17)
        return text;
    if (text.size() != 13)
        return QString();
    return text.mid(0, 2) + u'-' + text.mid(2, 4) + u'-' + text.mid(6, 6) + u'-' + text.mid(12, 1);
}

void LoadSessionSettings()
{
    GetSysVar(QStringLiteral("applicationversion"));
    bool ok = false;
    const int digits = GetSysVar(QStringLiteral("hn_digit")).trimmed().toInt(&ok);
    session().HNDigitCount = ok ? digits : 7;
    GetSysVar(QStringLiteral("dm_clinic_code"));
    GetSysVar(QStringLiteral("non_drug_account_income"));
    GetSysVar(QStringLiteral("NURSE_SERVICE_INCOME"));
    SetupSerialNumberFunction();
}

QString SerialNumberFunctionText()
{
    return QStringLiteral(
        "create function get_serialnumber(param1 varchar(150)) returns int  begin   declare "
        "serial_exist int;   declare xserial_no  int;   if param1='' then      select 'test' into "
        "param1;   end if;    select count(serial_no) into serial_exist from serial where name = "
        "param1 and serial_no is not null;   if serial_exist = 0 then   delete from serial where "
        "name = param1 and serial_no is null;   insert into serial (name,serial_no) values "
        "(param1,0);   end if;   update serial set serial_no = serial_no + 1 where name = param1;  "
        " select serial_no into xserial_no from serial where name = param1;   return xserial_no;  "
        "end; ");
}

namespace
{

// Server errors that say the function is missing or its stored definition cannot be
// used: it does not exist (1305; a user without EXECUTE is told 1370 whether it exists
// or not), takes other arguments (1318), cannot be loaded (1457), ends without RETURN
// (1321). Only then is it created; a lock wait, deadlock, lost connection or any other
// failure leaves the hospital's function alone.
enum class SerialFault { None, Missing, Broken, Other };

SerialFault classify(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    // A plain CREATE never touches an existing function (it fails with 1304), so it is
    // also safe where the server does not say whether the function exists.
    if (code == u"1305" || code == u"1370")
        return SerialFault::Missing;
    if (code == u"1318" || code == u"1457" || code == u"1321")
        return SerialFault::Broken;
    return SerialFault::Other;
}

// How long the set-up's calls wait for a row or table lock held by another session
// (another workstation signing on, a long transaction on `serial`): the sign-on goes on
// after a few seconds instead of waiting the server's default of up to a year.
constexpr int kLockWaitSeconds = 5;

// Sets the session's lock waits for the set-up and puts the previous values back.
class ShortLockWaits
{
public:
    explicit ShortLockWaits(QSqlDatabase db) : m_db(db)
    {
        QSqlQuery q(m_db);
        if (q.exec(QStringLiteral("select @@SESSION.innodb_lock_wait_timeout, "
                                  "@@SESSION.lock_wait_timeout")) &&
            q.next()) {
            m_innodb = q.value(0).toString();
            m_table = q.value(1).toString();
            q.finish();
            m_set = q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1, "
                                          "lock_wait_timeout=%1")
                               .arg(kLockWaitSeconds));
        }
    }
    ~ShortLockWaits()
    {
        if (!m_set || !m_db.isOpen())
            return;
        bool ok1 = false, ok2 = false;
        const qlonglong innodb = m_innodb.toLongLong(&ok1), table = m_table.toLongLong(&ok2);
        if (!ok1 || !ok2)
            return;
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=%1, lock_wait_timeout=%2")
                   .arg(innodb)
                   .arg(table));
    }
    ShortLockWaits(const ShortLockWaits&) = delete;
    ShortLockWaits& operator=(const ShortLockWaits&) = delete;

private:
    QSqlDatabase m_db;
    QString m_innodb, m_table;
    bool m_set = false;
};

} // namespace

void SetupSerialNumberFunction()
{
    QSqlDatabase db;
    try {
        db = TDSDM::require().DSDBConnection();
    } catch (const DbError&) {
        ShowMessage(QStringLiteral("Fatal error : SerialNumber function error"));
        return;
    }
    const ShortLockWaits waits(db);
    // The statements run as written (no quote conversion), like the module's own query.
    QSqlQuery zr1(db);
    QString testCall = QStringLiteral("select get_serialnumber('test') as cc ");
    std::optional<QSqlError> failure;
    if (!zr1.exec(QStringLiteral("select get_serialnumber('test') "))) {
        failure = zr1.lastError();
        zr1.finish();
        // Not allowed to call it (1370): an account that the administrator gave only the
        // function advancing "test" tests the counter function through that one.
        const QString wrapperCall =
            QStringLiteral("select %1() as cc ").arg(QLatin1String(SerialNumberTestFunction));
        if (failure->nativeErrorCode() == u"1370" && zr1.exec(wrapperCall)) {
            testCall = wrapperCall;
            failure.reset();
        }
    }
    if (failure) {
        zr1.finish();
        const SerialFault fault = classify(*failure);
        if (fault == SerialFault::Other) {
            // The function may well be there and fine; say what the server said and go on.
            ShowMessage(QStringLiteral("Fatal error : SerialNumber function error") + u'\n' +
                        DbErrorText(*failure));
            return;
        }
        // One statement, so that the hospital's other programs never find the function
        // missing: a missing function is created; a broken one is replaced in place
        // (CREATE OR REPLACE; a server without it keeps the old definition and says so).
        // A function another workstation created meanwhile (1304) is as good as ours.
        QString text = SerialNumberFunctionText();
        if (fault == SerialFault::Broken)
            text.replace(0, int(std::strlen("create function")),
                         QStringLiteral("create or replace function"));
        QString error;
        if (!zr1.exec(text)) {
            if (zr1.lastError().nativeErrorCode() != u"1304")
                error = DbErrorText(zr1.lastError());
        } else if (!zr1.exec(QStringLiteral("select get_serialnumber('test') as cc"))) {
            error = DbErrorText(zr1.lastError());
        }
        if (!error.isNull())
            ShowMessage(QStringLiteral("Error while create function get_serialnumber ") + u'\n' +
                        error);
    }
    zr1.finish();
    const bool works = zr1.exec(testCall) && zr1.next() && zr1.value(0).toInt() != 0;
    zr1.finish();
    if (!works)
        ShowMessage(QStringLiteral("Fatal error : SerialNumber function error"));
}

} // namespace galloran
