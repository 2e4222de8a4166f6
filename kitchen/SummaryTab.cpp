/*
 * Shows a grid of names and cc values for one ward, narrowed by an optional weekday and meal and
 * by the undischarged-only checkbox; clearing the checkbox shows an admission date range. The
 * footer shows the total of cc. Every filter change restarts the single-shot Timer_sum, so a burst
 * of changes runs one query 500 ms after the last. Timer_sumTimer builds the statement from the
 * chosen values and loads the result into the shared KitchenData. The main window calls the
 * ListReloaded methods after reloading their tables, and these keep the user's current choices.
 */
#include "kitchen/SummaryTab.h"

#include "data/DateTimeFormat.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/export/GridExport.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "ui/BusyScope.h"
#include "ui/DataGrid.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

// The first column numbers the rows and has no field; name and cc come from the query, and the
// footer sums cc.
QVector<GridColumn> summaryColumns()
{
    using K = GridColumn::Kind;
    return {
        {"cxGrid2DBTableView1Column1", "", "ลำดับ", K::RowNumber},
        {"cxGrid2DBTableView1name", "name", "", K::Text},
        {"cxGrid2DBTableView1cc", "cc", "จำนวน", K::Text},
    };
}

QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

SummaryTab::SummaryTab(KitchenData* data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("cxTabSheet2"));
    Timer_sum.setObjectName(QStringLiteral("Timer_sum"));
    // Each start restarts the 500 ms wait, so choosing a ward and then a meal in quick succession
    // runs only one query.
    Timer_sum.setInterval(500);
    Timer_sum.setSingleShot(true);
    connect(&Timer_sum, &QTimer::timeout, this, Handler(this, &SummaryTab::Timer_sumTimer));

    // The model wraps ipt_show_sum_cds in place, so Timer_sumTimer replaces that table and calls
    // reset instead of building a new model.
    ipt_show_sum_ds = new GridModel(&m_data->ipt_show_sum_cds, summaryColumns(), this);
    ipt_show_sum_ds->setObjectName(QStringLiteral("ipt_show_sum_ds"));
    cxGrid2 = new DataGrid(QStringLiteral("cxGrid2"), QStringLiteral("cxGrid2DBTableView1"),
                           ipt_show_sum_ds, this);
    cxGrid2->setFooterSummary(DataGrid::Summary::Sum, QStringLiteral("cc"));
    cxGrid2->setColumnWidths({60, 360, 90});
    InstallExportMenu(cxGrid2, QStringLiteral("PopupMenu2"), QStringLiteral("MenuItem1"), this);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addWidget(buildPanel());
    lay->addWidget(cxGrid2, 1);
}

QWidget* SummaryTab::buildPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    panel->setFrameShape(QFrame::StyledPanel);
    Panel2 = panel;

    ward_check = new LookupComboBox(&m_data->ward_cds, QStringLiteral("name"),
                                    QStringLiteral("ward"), panel);
    ward_check->setObjectName(QStringLiteral("ward_check"));
    ward_check->setMinimumWidth(240);
    no_dch = new QCheckBox(QStringLiteral("เฉพาะคนไข้ที่ยังไม่จำหน่าย"), panel);
    no_dch->setObjectName(QStringLiteral("no_dch"));
    // Checked by default, so the admission range starts hidden.
    no_dch->setChecked(true);
    date_week_select =
        new LookupComboBox(&m_data->oapp_week_day_cds, QStringLiteral("oapp_week_day_name"),
                           QStringLiteral("oapp_week_day_id"), panel);
    date_week_select->setObjectName(QStringLiteral("date_week_select"));
    date_week_select->setMinimumContentsLength(10);
    meal_check = new LookupComboBox(&m_data->meal_cds, QStringLiteral("name"),
                                    QStringLiteral("meal"), panel);
    meal_check->setObjectName(QStringLiteral("meal_check"));
    meal_check->setMinimumContentsLength(10);

    // The weekday and meal are optional, and the ward may be taken back: Delete or
    // Backspace empties a box.
    for (LookupComboBox* box : {ward_check, date_week_select, meal_check}) {
        box->setToolTip(QStringLiteral("กด Delete เพื่อไม่เลือก"));
        box->installEventFilter(this);
    }

    admit_date = new QGroupBox(QStringLiteral("ช่วงวันที่ Admit"), panel);
    admit_date->setObjectName(QStringLiteral("admit_date"));
    ds1 = new ThaiDateEdit(admit_date);
    ds1->setObjectName(QStringLiteral("ds1"));
    ds2 = new ThaiDateEdit(admit_date);
    ds2->setObjectName(QStringLiteral("ds2"));
    auto* dates = new QHBoxLayout(admit_date);
    dates->addWidget(labelFor(QStringLiteral("วันที่"), ds1, admit_date));
    dates->addWidget(ds1);
    dates->addWidget(labelFor(QStringLiteral("ถึงวันที่"), ds2, admit_date));
    dates->addWidget(ds2);
    // Hidden while no_dch is checked; no_dchPropertiesChange shows it when the box is cleared.
    admit_date->setVisible(false);

    auto* row1 = new QHBoxLayout;
    row1->addWidget(labelFor(QStringLiteral("หอผู้ป่วยใน"), ward_check, panel));
    row1->addWidget(ward_check);
    row1->addSpacing(12);
    row1->addWidget(no_dch);
    row1->addStretch(1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(labelFor(QStringLiteral("วัน(สัปดาห์)"), date_week_select, panel));
    row2->addWidget(date_week_select);
    row2->addSpacing(12);
    row2->addWidget(labelFor(QStringLiteral("มื้อ"), meal_check, panel));
    row2->addWidget(meal_check);
    row2->addSpacing(12);
    row2->addWidget(admit_date);
    row2->addStretch(1);
    auto* lay = new QVBoxLayout(panel);
    lay->addLayout(row1);
    lay->addLayout(row2);

    // Every filter control except no_dch restarts Timer_sum.
    connect(ward_check, &LookupComboBox::propertiesChange, this,
            Handler(this, &SummaryTab::ward_checkPropertiesChange));
    connect(date_week_select, &LookupComboBox::propertiesChange, this,
            Handler(this, &SummaryTab::date_week_selectPropertiesChange));
    connect(meal_check, &LookupComboBox::propertiesChange, this,
            Handler(this, &SummaryTab::meal_checkPropertiesChange));
    connect(ds1, &QDateEdit::dateChanged, this, Handler(this, &SummaryTab::ds1PropertiesChange));
    connect(ds2, &QDateEdit::dateChanged, this, Handler(this, &SummaryTab::ds2PropertiesChange));
    connect(no_dch, &QCheckBox::toggled, this, Handler(this, &SummaryTab::no_dchPropertiesChange));
    return panel;
}

// Delete or Backspace in one of the three boxes clears its choice with selectRow(-1) and is
// consumed, so the box never handles the key itself. Other keys and other objects pass on.
bool SummaryTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            for (LookupComboBox* box : {ward_check, date_week_select, meal_check}) {
                if (watched == box) {
                    box->selectRow(-1);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps the choice across a reload, matched by the row's key value. Example: with ward W3 chosen
// and still in the new list, W3 is selected again and no query runs. If W3 is gone, findData gives
// -1, the box empties and Timer_sum starts; for the ward box, that run finds no ward and leaves
// the grid as it was.
void SummaryTab::reloadKeepingChoice(LookupComboBox* box)
{
    // An empty box yields an invalid QVariant, so nothing is reselected and no query is started.
    const QVariant chosen = box->currentIndex() >= 0 ? box->currentData() : QVariant();
    {
        // Blocking the box's signals keeps the reload and the reselection from reaching the
        // propertiesChange handlers.
        QSignalBlocker block(box);
        box->reload();
        if (chosen.isValid())
            box->selectRow(box->findData(chosen));
    }
    // The chosen row is gone from the new list: the box is now empty, which is a change.
    if (chosen.isValid() && box->currentIndex() < 0)
        Timer_sum.start();
}

void SummaryTab::wardListReloaded()
{
    reloadKeepingChoice(ward_check);
}

void SummaryTab::mealListReloaded()
{
    reloadKeepingChoice(meal_check);
}

void SummaryTab::weekdayListReloaded()
{
    reloadKeepingChoice(date_week_select);
}

// Both ends get the same date. Each changed date restarts Timer_sum, but the two starts still make
// one query.
void SummaryTab::setAdmitDates(const QDate& date)
{
    ds1->setDate(date);
    ds2->setDate(date);
}

void SummaryTab::ward_checkPropertiesChange()
{
    Timer_sum.start();
}

void SummaryTab::date_week_selectPropertiesChange()
{
    Timer_sum.start();
}

void SummaryTab::meal_checkPropertiesChange()
{
    Timer_sum.start();
}

void SummaryTab::ds1PropertiesChange()
{
    Timer_sum.start();
}

void SummaryTab::ds2PropertiesChange()
{
    Timer_sum.start();
}

void SummaryTab::no_dchPropertiesChange()
{
    // The summary follows the new choice at the next change of another control.
    admit_date->setVisible(!no_dch->isChecked());
}

// An empty statement means no ward is shown, and Timer_sumTimer then does nothing. Weekday and
// meal are left unset when their boxes are empty. A shown box with no value gives an empty string.
QString SummaryTab::summaryStatement() const
{
    if (ward_check->shownText().isEmpty())
        return QString();
    SummaryChoice choice;
    choice.ward = ward_check->value().value_or(QString());
    if (!date_week_select->shownText().isEmpty())
        choice.weekday = date_week_select->value().value_or(QString());
    if (!meal_check->shownText().isEmpty())
        choice.meal = meal_check->value().value_or(QString());
    choice.undischargedOnly = no_dch->isChecked();
    // The dates are passed whatever the checkbox says, with undischargedOnly beside them.
    choice.from = ds1->date();
    choice.to = ds2->date();
    return SummaryStatement(choice);
}

// Stopping first also drops a pending timeout when F5 calls this directly, so the same query does
// not run twice.
void SummaryTab::Timer_sumTimer()
{
    Timer_sum.stop();
    const QString sql = summaryStatement();
    if (sql.isEmpty())
        return;
    BusyScope busy(this);
    // Loaded aside first, so that a failing query leaves the grid with its previous rows.
    MemoryTable result;
    GetSQLData(sql, result);
    // The table is moved in only after the load has returned. The model reset then makes the grid
    // reread every row, and summaryRebuilt is emitted for listeners.
    m_data->ipt_show_sum_cds = std::move(result);
    ipt_show_sum_ds->reset();
    emit summaryRebuilt();
}

} // namespace galloran
