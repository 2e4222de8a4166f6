#pragma once
// The statements of the first and second tab without their windows: the inpatient
// board of a ward, the seven diet counts of a meal, the diet summary and the name->code
// lookups. Each takes values (ward code, meal code, weekday number "1".."7", names) and
// runs on the main connection through the query helpers; database failures throw
// DbError. Values from outside are spliced through SqlText().
#include "data/MemoryTable.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace galloran
{

// The inpatient query of a ward: every undischarged admission, oldest first.
QString BoardStatement(const QString& ward);
void LoadBoard(const QString& ward, MemoryTable& board);

// The diet counts of one ward for one meal and weekday: lines 1..6 and the total, as the
// board's count labels show them (texts of the single values; an absent value is empty).
struct DietCounts {
    static constexpr int Lines = 7; // lines 1..6, then the total
    std::array<QString, Lines> values;
    const QString& line(int n) const { return values.at(n - 1); } // n = 1..6
    const QString& total() const { return values.at(6); }
};
// The "from" of the undischarged admissions `alias` of the given wards: "ipt i" when
// wards are named (the statement limits i.ward to them), or, for every ward, a join that
// reaches them through the (ward, dchstts) index rather than reading every admission the
// hospital ever had. Rows are the same either way.
QString AdmittedIn(const QString& alias, const QStringList& wards);
// The quoted admission list of a ward's undischarged patients, for the counts' "in(".
QString WardAdmissionList(const QString& ward);
// The seven count statements (lines 1..6, total) for an admission list.
QStringList DietCountStatements(const QString& ward, const QString& meal, const QString& weekday,
                                const QString& admissions);
DietCounts CountDiets(const QString& ward, const QString& meal, const QString& weekday);

// The diet summary of the second tab. A weekday or meal not chosen is absent.
struct SummaryChoice {
    QString ward;                   // ward code
    std::optional<QString> weekday; // "1".."7"
    std::optional<QString> meal;    // meal code
    bool undischargedOnly = true;   // false: patients admitted between `from` and `to`
    QDate from;
    QDate to;
};
QString SummaryStatement(const SummaryChoice& choice);

// Columns of the diet orders (`ipt_food_menu`) that the hospital database does not
// promise: the order's remark (`food_remark`) and its row number (`ipt_food_menu_id`,
// which keeps an admission's orders for one meal in the order they were entered). The
// board's remark column, the change-only run and its record read them where the database
// has them and go without them (remark empty, orders in diet-item order) where it has
// not. Asked once per connect (TDSDM::connectGeneration) with a select of no rows.
struct OrderColumns {
    bool remark = false;  // food_remark
    bool orderId = false; // ipt_food_menu_id
    // The remark of order `m` as a column named food_remark (null when there is none).
    QString remarkOf(const QString& m) const;
    // The ordering of the orders of one admission.
    QString entryOrderOf(const QString& m) const;
};
OrderColumns OptionalOrderColumns();

// The code of a named row of `ward`, `meal` or `bedtype` ("select <code> from <table>
// where name=..."); absent when no row has the name.
std::optional<QString> WardCode(const QString& name);
std::optional<QString> MealCode(const QString& name);
std::optional<QString> BedTypeCode(const QString& name);

} // namespace galloran
