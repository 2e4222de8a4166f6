#pragma once
// The change-only run: what changed for a meal and date since the stickers were last
// printed (NEW, CHANGED, MOVED, PULL), the documents that print it (a summary page with a
// tick box per change, then a sticker or pull slip per change), and the versioned QR text
// that lets a ward tell whether a tray's sticker is still current.
//
// QR text of a sticker (one line, fields joined by "|"):
//     GLN1|<AN>|<meal code>|<yyyy-mm-dd>|<fingerprint>
// "GLN1" names the format; the fingerprint is TrayFingerprint() of the printed ward, bed,
// diet and remark (8 lower-case hex digits).
//
// "Last printed" is the kitchen store's ledger (kitchen/core/store), shared by every PC
// of the kitchen; trays are orders: an admission with two orders for a meal has two.
#include "kitchen/core/MealRun.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"
#include "reports/engine/PageModel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace galloran
{

class TrayChecker;

// The trays as a sticker run would print them now: every order of an undischarged
// admission for the meal and the weekday of `date`, of `wards` (every ward when empty), in
// ward, bed, AN and order order (orderNo 1, 2, ... per admission). Throws DbError.
QList<TrayState> CurrentTrays(const QString& meal, const QDate& date,
                              const QStringList& wards = {});
// The statement CurrentTrays runs.
QString CurrentTraysStatement(const QString& meal, const QDate& date,
                              const QStringList& wards = {});

enum class TrayChangeKind { New, Changed, Moved, Pull };

struct TrayChange {
    TrayChangeKind kind = TrayChangeKind::New;
    TrayState now;    // the tray as it goes now (Pull: the place the tray must be taken from)
    TrayState before; // the last printed state (empty for New)
    QString reason; // Pull: "งดอาหาร (NPO)", "จำหน่ายแล้ว" or "ยกเลิกคำสั่งอาหาร"
};

// Texts of the change kinds as the summary page prints them ("ใหม่", "เปลี่ยน", "ย้าย",
// "งดส่งถาด").
QString ChangeKindText(TrayChangeKind kind);
// The kind as a code: "new", "changed", "moved", "pull" (the ledger's cause, the wall's
// JSON; upper case in the change sticker's rows).
QString ChangeKindCode(TrayChangeKind kind);

// The changes between the last printed state (per tray key, TrayKey) and the current
// trays (both for one meal and date, all wards), of the given wards (every ward when
// empty: a move counts for the ward left and the ward entered). `reasonOfAbsence` gives
// the pull reason of a printed tray whose admission has no such tray now. In ward, bed
// and AN order of the tray's place now.
QList<TrayChange> DiffTrays(const QHash<QString, TrayState>& printed,
                            const QList<TrayState>& current, const QStringList& wards,
                            const std::function<QString(const QString& an)>& reasonOfAbsence);

// The changes since the trays were last printed (`printed`, per tray key: the ledger's
// last states of the meal and date), from the hospital database now. Throws DbError.
// With a `checker`, each tray's check outcome counts as part of its order: a tray whose
// banner or hold slip would read differently now (a new menu, a dictionary that maps its
// note) is CHANGED.
QList<TrayChange> ChangesSince(const QHash<QString, TrayState>& printed, const QString& meal,
                               const QDate& date, const QStringList& wards = {},
                               const TrayChecker* checker = nullptr);

// ChangesSince against trays already read (CurrentTrays of every ward, with or without
// their check codes), for the given wards (every ward when empty). Throws DbError.
QList<TrayChange> ChangesAmong(const QHash<QString, TrayState>& printed,
                               const QList<TrayState>& current, const QStringList& wards = {});

// The changes of one ward's board: as ChangesSince for that ward, but reading the trays of
// that ward only (not the whole hospital's). A patient moved to another ward is no longer
// on the board and counts as a pull there, not as a move.
QList<TrayChange> ChangesInWardSince(const QHash<QString, TrayState>& printed,
                                     const QString& meal, const QDate& date, const QString& ward,
                                     const TrayChecker* checker = nullptr);

// ChangesSince and ChangesInWardSince with the last states read from the store's ledger,
// checked with the store's menu and dictionary. Throws DbError, StoreError.
QList<TrayChange> ChangesSinceLastRun(KitchenStore& store, const QString& meal,
                                      const QDate& date, const QStringList& wards = {});
QList<TrayChange> ChangesInWardSinceLastRun(KitchenStore& store, const QString& meal,
                                            const QDate& date, const QString& ward);

// What the board marks for one ward: its changes since `printed` (as ChangesInWardSince,
// each tray's check outcome part of its order when a checker is given) and its special
// trays (as SpecialTrays of that ward; none without a checker), from one read of the
// ward's trays and one check of each. Throws DbError.
struct WardTrayFindings
{
    QList<TrayChange> changes;
    QList<SpecialTray> specials;
};
WardTrayFindings WardTrayFindingsSince(const QHash<QString, TrayState>& printed,
                                       const TrayChecker* checker, const QString& meal,
                                       const QDate& date, const QString& ward);

// What the all-wards census shows per ward code for a meal: the changes since the last run
// (ChangeCountsByWard of ChangesSinceLastRun) and the special trays (SpecialTrayCounts),
// from one read of the hospital's trays and one check of each. Throws DbError, StoreError.
struct WardTrayCounts
{
    QHash<QString, int> changes;
    QHash<QString, int> specials;
};
WardTrayCounts WardTrayCountsSinceLastRun(KitchenStore& store, const QString& meal,
                                          const QDate& date);

// Per ward code, the number of changes (a move counts in both wards).
QHash<QString, int> ChangeCountsByWard(const QList<TrayChange>& changes);

// What the ledger keeps of a change once it is printed: the tray's new state, and
// served = false for a pulled tray that no longer goes (discharged, order cancelled).
TrayState StateAfter(const TrayChange& change);

// The trays a whole-ward sticker run of `wards` left out: every tray last recorded as
// served in one of those wards that is not among the printed ones (served = false).
QList<TrayState> LeftOutTrays(const QHash<QString, TrayState>& printed,
                              const QList<TrayState>& trays, const QStringList& wards);

// The templates of the change-only run.
QString ChangeSummaryTemplate(); // "IPD-Meal-Changes-Summary-1-korvan"
QString ChangeStickerTemplate(); // "IPD-Meal-Changes-Sticker-1-korvan"

// The change-only document: the summary page, then one sticker or pull slip per change.
// The summary also lists `unconfirmed` claims of other runs (a PC that stopped between
// claiming and printing) as "พิมพ์แล้วหรือไม่ ไม่ทราบ" with the PC and time, for a person to
// decide (the board's row menu reprints a sticker). Empty pages when there is no change.
// Throws DbError, ReportError, ReportNotFoundError.
// With a `checker`, the stickers carry the check's banner or become hold slips, as in a
// whole run.
PageModel BuildChangeRun(const QList<TrayChange>& changes, const QString& meal, const QDate& date,
                         const QList<LedgerRow>& unconfirmed = {},
                         const TrayChecker* checker = nullptr);

// A template's pages built from rows made by the program, not from its SQL text (the
// change-only run's, the special trays' list). Throws ReportNotFoundError, ReportError.
PageModel BuildTemplateFromRows(const QString& name, const MemoryTable& rows);

// The versioned QR text of a tray's sticker.
QString TrayQrText(const QString& an, const QString& meal, const QDate& date,
                   const QString& fingerprint);
struct TrayQr {
    QString an;
    QString meal;
    QDate date;
    QString fingerprint;
};
// The fields of a sticker's QR text, when it has exactly the documented form (blanks
// around it aside): "GLN1", a non-empty AN and meal code, a calendar date written
// yyyy-mm-dd, 8 lower-case hex digits.
std::optional<TrayQr> ParseTrayQr(const QString& text);

enum class TrayQrStatus {
    Current,          // a tray of the admission now has the order printed on the sticker
    NotCurrent,       // moved, changed, pulled, or no order for the sticker's meal and date
    UnknownAdmission, // the hospital has no admission with the sticker's AN
};

struct TrayQrAnswer {
    TrayQrStatus status = TrayQrStatus::NotCurrent;
    // "current", "unknown admission", or one line saying what changed since the sticker
    // was printed ("MOVED: ...", "CHANGED: ...", "PULL: ...", "NO ORDER: ...").
    QString text;
};

// The answer to a scanned QR text, from the hospital's trays now and the kitchen store's
// ledger (which order was printed with that fingerprint). Throws DbError, StoreError;
// MealRunError when the text is no sticker QR.
TrayQrAnswer CheckTrayQr(KitchenStore& store, const QString& text);

} // namespace galloran
