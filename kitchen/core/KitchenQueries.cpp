/*
 * Builds and runs the kitchen's SQL as text, splicing values through SqlText() between double
 * quotes and passing the statements to the query helpers. CountDiets chains WardAdmissionList and
 * DietCountStatements into one combined select that fills a DietCounts. SummaryStatement assembles
 * the summary's grouped count from optional parts. OptionalOrderColumns caches, per connect
 * generation, which optional ipt_food_menu columns exist; the three name lookups share codeOf.
 */
#include "kitchen/core/KitchenQueries.h"

#include "data/DSDM.h"
#include "data/DateTimeFormat.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/DietLines.h"

namespace galloran
{

namespace
{

// The inpatient query: every undischarged admission of one ward, oldest first.
const char* const kBoardHead =
    "select spclty.ill_visit as check_id,ipt.an,ipt.hn,ipt.regdate,  ipt.regtime,"
    "substring(concat(spclty.name,\" - \",w.name),1,200) as sname,  iptadm.bedno,"
    "iptadm.bedtype,roomno.name as roomname,iptadm.roomno,  "
    "concat(patient.pname,patient.fname,\" \",patient.lname) as pname,  aa.income as income,"
    "ptt.pcode as rtcode,ptt.name as rtname,dt.name as admdoctor_name ,  aa.admdate,aa.age_y,"
    "aa.age_m,aa.age_d,aa.paid_money , aa.rcpt_money,  aa.paid_money-aa.rcpt_money as "
    "wait_paid_money,  aa.rcpt_money as ipt_rcpt_money,di.name as incharge_doctor_name  "
    "from ipt  left outer join spclty on spclty.spclty=ipt.spclty  left outer join iptadm on "
    "iptadm.an=ipt.an  left outer join patient on patient.hn=ipt.hn  left outer join doctor dt "
    "on dt.code = ipt.admdoctor  left outer join roomno on roomno.roomno=iptadm.roomno  left "
    "outer join iptdiag on iptdiag.an=ipt.an and iptdiag.diagtype=\"1\"  left outer join "
    "an_stat aa on aa.an=ipt.an  left outer join ward w on w.ward = ipt.ward  left outer join "
    "doctor di on di.code = ipt.incharge_doctor  left outer join pttype ptt on "
    "ptt.pttype=ipt.pttype  where  ipt.ward = \"";
// Closes the double quote that kBoardHead leaves open, so BoardStatement only places the escaped
// ward code between the two parts.
const char* const kBoardTail = "\" and ipt.dchstts is null order by ipt.regdate,ipt.regtime";

// Only `name` is escaped; the column and table come from the fixed literals of the lookups at the
// end of the file.
std::optional<QString> codeOf(const char* codeColumn, const char* table, const QString& name)
{
    const QVariant v =
        GetSQLVariantData(QStringLiteral("select %1 from %2 where name=\"")
                              .arg(QString::fromLatin1(codeColumn), QString::fromLatin1(table)) +
                          SqlText(name) + QStringLiteral("\" "));
    // A null variant is reported as no code; any other value, an empty one included, is returned
    // as its text.
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

QString dateText(const QDate& date)
{
    // Gives the date text the summary splices between quotes for its admission date range.
    return FormatDateTimeEx(QStringLiteral("yyyy-mm-dd"), date);
}

} // namespace

QString BoardStatement(const QString& ward)
{
    // Ward "5" gives `... where ipt.ward = "5" and ipt.dchstts is null order by
    // ipt.regdate,ipt.regtime`.
    return QString::fromUtf8(kBoardHead) + SqlText(ward) + QString::fromUtf8(kBoardTail);
}

void LoadBoard(const QString& ward, MemoryTable& board)
{
    GetSQLData(BoardStatement(ward), board);
}

// The result is spliced unescaped into the counts' `in(`, so it must already be a list of quoted
// literals.
QString WardAdmissionList(const QString& ward)
{
    // Every AN goes in as a literal of its own: no stored AN can end the list early.
    return GetSQLLiteralList(QStringLiteral("select an from ipt where ward in(\"") + SqlText(ward) +
                             QStringLiteral("\") and dchstts is null"));
}

QString AdmittedIn(const QString& alias, const QStringList& wards)
{
    // The ward codes themselves are never spliced; a non-empty list only switches to the plain
    // table. Otherwise alias "i" gives `(select distinct ward from ipt) i_ward join ipt i on
    // i.ward <=> i_ward.ward and i.dchstts is null`.
    if (!wards.isEmpty())
        return QStringLiteral("ipt ") + alias;
    // Each ward's undischarged admissions through the (ward, dchstts) index: the wards
    // come from the index alone (one entry per ward), and every admission matches exactly
    // one of them (null-safe, in the column's own collation), the ward-less ones included.
    return QStringLiteral("(select distinct ward from ipt) ") + alias +
           QStringLiteral("_ward join ipt ") + alias + QStringLiteral(" on ") + alias +
           QStringLiteral(".ward <=> ") + alias + QStringLiteral("_ward.ward and ") + alias +
           QStringLiteral(".dchstts is null");
}

QStringList DietCountStatements(const QString& ward, const QString& meal, const QString& weekday,
                                const QString& admissions)
{
    // `admissions` goes in as it is, without SqlText(), because it is already a quoted list.
    const QString& ans = admissions;
    const QString M = SqlText(meal);
    const QString W = SqlText(ward);
    const QString WD = SqlText(weekday);
    // The total counts every joined row, while a line counts only rows with a non-null item id.
    // The meal appears both in the meal join and in the where clause.
    auto statement = [&](bool total, const QString& condition) {
        return (total ? QStringLiteral("select count(*)as cc ")
                      : QStringLiteral("select count(m.nutrition_items_id)as cc ")) +
               QStringLiteral(" from ipt_food_menu  m  left outer join meal l on m.meal = "
                              "l.meal and m.meal = \"") +
               M + QStringLiteral("\" ") +
               QStringLiteral(" left outer join nutrition_items s  on m.nutrition_items_id = "
                              "s.nutrition_items_id   ") +
               QStringLiteral(" left outer join ipt i on i.an=m.an ") +
               QStringLiteral(" where  m.an in(") + ans + QStringLiteral(") and m.meal = \"") + M +
               QStringLiteral("\" and m.date_id=\"") + WD + QStringLiteral("\"  and i.ward = \"") +
               W + QStringLiteral("\" ") + condition;
    };
    // Lines 1 to 6 by the diet lines (the first without a closing blank, as the kitchen
    // has always run it), then the total without a condition.
    QStringList out;
    for (const DietLine& line : DietLines())
        out << statement(false,
                         QStringLiteral(" and ") +
                             DietLineCondition(line, QStringLiteral("m.nutrition_items_id")) +
                             (line.number == 1 ? QString() : QStringLiteral(" ")));
    // The total is appended after the six lines, so it lands where DietCounts::total() reads it.
    out << statement(true, QStringLiteral("  "));
    return out;
}

DietCounts CountDiets(const QString& ward, const QString& meal, const QString& weekday)
{
    // The admission list is fetched once and shared by all seven statements.
    const QStringList statements =
        DietCountStatements(ward, meal, weekday, WardAdmissionList(ward));
    // The seven counts in one round trip: each count, unchanged, as a column of its own.
    QString all = QStringLiteral("select ");
    // Produces `select (s1) as c1, (s2) as c2, ... (s7) as c7`. This reads Lines statements, so
    // the table must keep six lines.
    for (int i = 0; i < DietCounts::Lines; ++i)
        all += (i ? QStringLiteral(", (") : QStringLiteral("(")) + statements.at(i) +
               QStringLiteral(") as c") + QString::number(i + 1);
    MemoryTable row;
    GetSQLData(all, row);
    DietCounts counts;
    // With no row returned, every count stays empty; a null cell becomes an empty text.
    for (int i = 0; i < DietCounts::Lines && row.rowCount() > 0; ++i) {
        const QVariant v = row.value(0, i);
        counts.values[i] = IsNullValue(v) ? QString() : v.toString();
    }
    return counts;
}

QString SummaryStatement(const SummaryChoice& choice)
{
    // Escaped once and used both in the admission subselect and in the `i.ward` test.
    const QString ward = SqlText(choice.ward);

    // An absent weekday adds nothing; an absent meal leaves a single blank, so the clause still
    // joins up.
    QString weekday;
    if (choice.weekday)
        weekday =
            QStringLiteral("and m.date_id=\"") + SqlText(*choice.weekday) + QStringLiteral("\"");

    QString meal = QStringLiteral(" ");
    if (choice.meal)
        meal = QStringLiteral("and m.meal = \"") + SqlText(*choice.meal) + QStringLiteral("\" ");

    QString admission;
    // Completes the subselect that the fixed text opens with `ward ="`: either undischarged
    // patients, or admissions whose regdate lies between the two dates, both ends included.
    if (choice.undischargedOnly)
        admission = ward + QStringLiteral("\" and dchstts is null) ");
    else
        admission = ward + QStringLiteral("\" and regdate between \"") + dateText(choice.from) +
                    QStringLiteral("\" and \"") + dateText(choice.to) + QStringLiteral("\" ) ");

    // Grouped by diet item, so each row is an item name with its count.
    return QStringLiteral("select s.name,count(m.nutrition_items_id)as cc        from "
                          "ipt_food_menu  m       left outer join meal l on m.meal = l.meal      "
                          " left outer join nutrition_items s  on m.nutrition_items_id = "
                          "s.nutrition_items_id       left outer join ipt i on i.an=m.an       "
                          "where  m.an in(select an from ipt where ward =\"") +
           admission + QStringLiteral("      ") + weekday + QStringLiteral("      ") + meal +
           QStringLiteral("      and i.ward = \"") + ward + QStringLiteral("\" ") +
           QStringLiteral("      group by s.nutrition_items_id");
}

QString OrderColumns::remarkOf(const QString& m) const
{
    // "m" gives `m.food_remark as food_remark`, or `null as food_remark` without the column, so
    // result sets keep the same column either way.
    return (remark ? m + QStringLiteral(".food_remark") : QStringLiteral("null")) +
           QStringLiteral(" as food_remark");
}

QString OrderColumns::entryOrderOf(const QString& m) const
{
    // Falls back to the diet item id when the row number column is absent.
    return m +
           (orderId ? QStringLiteral(".ipt_food_menu_id") : QStringLiteral(".nutrition_items_id"));
}

OrderColumns OptionalOrderColumns()
{
    // Generations start at 1, so the first call always probes, and a reconnect triggers a new
    // probe.
    static quint64 askedAt = 0; // connect generations start at 1
    static OrderColumns known;
    const quint64 now = TDSDM::connectGeneration();
    if (askedAt != now) {
        MemoryTable none;
        // `limit 0` returns no rows but still names the columns; columnIndex gives a negative
        // index for a missing one.
        GetSQLData(QStringLiteral("select * from ipt_food_menu limit 0"), none);
        known.remark = none.columnIndex(QStringLiteral("food_remark")) >= 0;
        known.orderId = none.columnIndex(QStringLiteral("ipt_food_menu_id")) >= 0;
        askedAt = now;
    }
    return known;
}

std::optional<QString> WardCode(const QString& name)
{
    // The three lookups differ only in the column and table they name.
    return codeOf("ward", "ward", name);
}

std::optional<QString> MealCode(const QString& name)
{
    return codeOf("meal", "meal", name);
}

std::optional<QString> BedTypeCode(const QString& name)
{
    return codeOf("bedtype", "bedtype", name);
}

} // namespace galloran
