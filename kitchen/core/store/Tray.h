#pragma once
// One tray of a meal as its sticker shows it, and the fingerprint of the order on it.
#include <QDateTime>
#include <QString>

namespace galloran
{

// One order's tray for a meal, as its sticker shows it. An admission with two orders for
// one meal has two trays (two stickers): `orderNo` 1 and 2, in the order the orders were
// made (ipt_food_menu_id).
struct TrayState {
    QString an;
    int orderNo = 1;
    QString hn;
    QString ptname;
    QString ward;
    QString wardName;
    QString bed;
    QString diet;   // the diet item's name ("" none)
    QString dietItem; // the diet item's code (read from the hospital; not in the ledger)
    QString remark; // the order's remark ("" none)
    bool npo = false;
    // False: no tray goes (a pull slip was printed, or a whole-ward run left it out).
    bool served = true;
    QDateTime printedAt; // set when read from the ledger
    // What the tray check put on the paper (TrayCheckResult::code()): "" clear, else its
    // kind and a fingerprint of its words. Null: not known (printed before the check).
    QString check;
};

// The key of a tray within one meal and date: the AN and the order's number.
QString TrayKey(const QString& an, int orderNo);
inline QString TrayKey(const TrayState& t)
{
    return TrayKey(t.an, t.orderNo);
}

// The short fingerprint of the order a sticker shows: the first 8 hex digits of the SHA-1
// of the UTF-8 text "ward|bed|diet|remark". The one place it is computed: the sticker's
// QR code and the ledger both take it from here, from the row the pages were built from,
// whatever character set the hospital's columns use.
QString TrayFingerprint(const QString& ward, const QString& bed, const QString& diet,
                        const QString& remark);
inline QString TrayFingerprint(const TrayState& t)
{
    return TrayFingerprint(t.ward, t.bed, t.diet, t.remark);
}

} // namespace galloran
