#pragma once
// What the kitchen's wall page and a ward's page show, as JSON, read from the hospital
// database (the census, the "no order yet" list, the trays now) and the kitchen store
// (the ledger of what was printed, the acknowledged pulls). No window code and no HTTP:
// the web service calls these and serves their answers.
#include "kitchen/core/store/KitchenStore.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QTime>
#include <optional>

namespace galloran
{

// The meal the pages show: the one the kitchen works towards by the meal times of the
// settings file (FindComingMeal), with its cut-off.
struct WallMeal {
    QString code;
    QString name;
    QDate date;
    std::optional<QTime> serveAt;
    // The last moment a ward may change the order for this meal: section "MEAL-CUTOFF" of
    // the settings file, one key per meal code ("HH:MM"). A cut-off later in the day than
    // the serving time is on the day before (breakfast's orders close the evening before).
    // None when the settings give no cut-off: the page counts down to the serving time.
    std::optional<QDateTime> cutoff;
};

// The settings section of the cut-off times.
QString MealCutoffSection();

// The meal to show at `now`; none when no meal has a serving time. Throws DbError.
std::optional<WallMeal> CurrentWallMeal(const QString& settingsFile, const QDateTime& now);

// The initials the wall shows instead of a name: the first letter of each word, after a
// title ("นาย", "นางสาว", "Mr.", ...) and Thai leading vowels; "ส.ม." for
// "นายสมชาย มั่นคง".
QString NameInitials(const QString& name);

// When each change was first seen, so that the wall colours changes by their age. Kept
// in memory by the service: a change seen for the first time after a restart starts
// young again.
class ChangeAges
{
public:
    // The time `key` was first seen (now when it is new).
    QDateTime firstSeen(const QString& key, const QDateTime& now);
    // Forgets every key not seen since the last call (changes that were printed).
    void sweep();

private:
    QHash<QString, QDateTime> m_first;
    QSet<QString> m_seen;
};

// The wall's data of a meal: per ward its census lines, NPO, the "no order yet" beds, the
// changes since the last print with their age, the pulls still pinned (pull slips not
// acknowledged) and the number of special trays the menu check marked ("specials": an
// allergy banner or a hold slip). Beds and initials only: no full name, no HN. Throws DbError, StoreError.
QJsonObject BuildWallData(KitchenStore& store, const WallMeal& meal, const QDateTime& now,
                          ChangeAges& ages);

// A ward's trays for a meal with their state ("printed", "changed", "pull", "not-printed"),
// full names allowed. Throws DbError, StoreError.
QJsonObject BuildWardData(KitchenStore& store, const WallMeal& meal, const QString& ward,
                          const QDateTime& now);

// Whether the hospital has this ward code. Throws DbError.
bool WardExists(const QString& ward);

// Whether the sticker QR text names a tray of `ward`: the admission has a tray in the
// ward now or had one printed there for the sticker's meal and date. A ward's page
// answers only for its own trays. Throws DbError, StoreError.
bool QrBelongsToWard(KitchenStore& store, const QString& text, const QString& ward);

} // namespace galloran
