#include "kitchen/BoardReprint.h"

#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "kitchen/BoardTab.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/Ledger.h"
#include "kitchen/core/Weekday.h"
#include "reports/ReportPrint.h"
#include "ui/DataGrid.h"
#include "ui/GridModel.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <memory>
#include <optional>

namespace galloran
{

void ReprintCurrentSticker(BoardTab& board)
{
    const int row = board.cxGrid1->currentRow();
    const MemoryTable& rows = board.data()->ipt_show_cds;
    if (row < 0 || row >= rows.rowCount())
        throw KitchenError(QStringLiteral("ไม่ได้เลือกผู้ป่วย"));
    const std::optional<QString> meal = board.meal_select->value();
    if (!meal)
        throw KitchenError(QStringLiteral("ไม่ได้เลือกมื้ออาหาร"));
    const std::optional<QString> ward = board.ward_select->value();
    WindowRun run;
    ReprintSticker(run, WindowTemplateBuild(), *meal, board.date_select->date(),
                   ward.value_or(QString()), rows.text(row, QStringLiteral("an")));
}

QStringList MarkChangedRows(BoardTab& board)
{
    QHash<QString, QString> changed; // AN -> what changed
    QHash<QString, QString> special; // AN -> what the menu check found (banner or hold slip)
    QSet<QString> held;
    const std::optional<QString> meal = board.meal_select->value();
    const std::optional<QString> ward = board.ward_select->value();
    if (meal && ward) {
        // The marks are an aid: the board stays usable without them, and a store that
        // cannot give the ledger still leaves the menu check's marks (and the reverse).
        const QDate day = board.date_select->date();
        std::optional<LedgerView> view;
        try {
            view.emplace(WindowStore().ledger(*meal, day));
        } catch (const std::exception& e) {
            qWarning("board change marks: %s", e.what());
        }
        std::shared_ptr<const TrayChecker> checker;
        try {
            checker = CachedTrayChecker(WindowStore());
        } catch (const std::exception& e) {
            qWarning("board special tray marks: %s", e.what());
        }
        const auto note = [](QHash<QString, QString>& notes, const QString& an,
                             const QString& text) {
            QString& all = notes[an]; // an admission's two orders: both notes
            all += (all.isEmpty() ? QString() : QStringLiteral("; ")) + text;
        };
        try {
            // The board shows one ward: the trays of that ward are all it needs (a patient
            // moved away is no longer on it), not those of the whole hospital, which cost
            // the server a few hundred milliseconds on every ward and meal change. One
            // read and one check of each tray give both kinds of mark.
            const WardTrayFindings found = WardTrayFindingsSince(
                view ? view->printed() : QHash<QString, TrayState>(), checker.get(), *meal, day,
                *ward);
            if (view) {
                for (const TrayChange& c : found.changes)
                    note(changed, c.now.an,
                         ChangeKindText(c.kind) +
                             (c.reason.isEmpty() ? QString() : u' ' + c.reason));
                // A claim nobody confirmed: a person decides (this menu reprints the sticker).
                for (const LedgerRow& r : view->unconfirmed())
                    if (r.tray.ward == *ward)
                        note(changed, r.tray.an, UnconfirmedText(r));
            }
            for (const SpecialTray& t : found.specials) {
                const bool hold = t.result.verdict == TrayVerdict::Hold;
                if (hold)
                    held.insert(t.an);
                note(special, t.an,
                     (hold ? QStringLiteral("ระงับถาด: ") : t.result.banner + u' ') +
                         t.result.findingText());
            }
        } catch (const std::exception& e) {
            qWarning("board marks: %s", e.what());
        }
    }
    const MemoryTable* rows = &board.data()->ipt_show_cds;
    const auto anOf = [rows](int row) { return rows->text(row, QStringLiteral("an")); };
    if (changed.isEmpty() && special.isEmpty())
        board.ipt_show_ds->setRowMarker({});
    else
        board.ipt_show_ds->setRowMarker(
            [changed, special, held, anOf](int row) {
                const QString an = anOf(row);
                // A hold slip stands out most, then a banner, then a change.
                if (held.contains(an))
                    return QColor(255, 196, 196);
                if (special.contains(an))
                    return QColor(255, 222, 173);
                return changed.contains(an) ? QColor(255, 244, 179) : QColor();
            },
            [changed, special, anOf](int row) {
                const QString an = anOf(row);
                QStringList tip;
                if (changed.contains(an))
                    tip << changed.value(an);
                if (special.contains(an))
                    tip << special.value(an);
                return tip.join(u'\n');
            });
    return changed.keys();
}

QAction* InstallBoardReprint(BoardTab& board)
{
    // Marked when the meal's counts and orders are shown: after a ward change that is once
    // its meal list is back, so the marks are those of the meal shown. A new date blanks
    // them with the counts (BoardTab::clearMealView).
    QObject::connect(&board, &BoardTab::mealShown, &board,
                     Handler([&board] { MarkChangedRows(board); }));
    auto* menu = board.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    if (!menu)
        return nullptr;
    QAction* action = menu->addAction(QStringLiteral("พิมพ์สติกเกอร์รายนี้"));
    action->setObjectName(QStringLiteral("ReprintSticker1"));
    QObject::connect(action, &QAction::triggered, &board, Handler([&board] {
                         ReprintCurrentSticker(board);
                         MarkChangedRows(board);
                     }));
    return action;
}

} // namespace galloran
