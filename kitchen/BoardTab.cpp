#include "kitchen/BoardTab.h"
#include "kitchen/BoardReprint.h"

#include "data/Clock.h"
#include "data/QueryHelpers.h"
#include "kitchen/FoodPrinting.h"
#include "kitchen/NpoDelegate.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/export/GridExport.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "ui/BusyScope.h"
#include "ui/DataGrid.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"
#include "ui/PaintHold.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace galloran
{

namespace
{

QVector<GridColumn> boardColumns()
{
    using K = GridColumn::Kind;
    return {
        {"cxGrid1DBTableView1Column1", "check_id", "เลือก", K::Check},
        {"cxGrid1DBTableView1an", "an", "", K::Text},
        {"cxGrid1DBTableView1hn", "hn", "", K::Text},
        {"cxGrid1DBTableView1regdate", "regdate", "วันที่รับเข้า", K::Text},
        {"cxGrid1DBTableView1regtime", "regtime", "เวลารับ", K::Text},
        {"cxGrid1DBTableView1pname", "pname", "", K::Text},
        {"cxGrid1DBTableView1age_y", "age_y", "อายุ", K::Text},
        {"cxGrid1DBTableView1bedno", "bedno", "เตียง", K::Text},
        {"cxGrid1DBTableView1admdate", "admdate", "วันนอน", K::Text},
        {"cxGrid1DBTableView1roomname", "roomname", "ประเภทห้อง", K::Text},
        {"cxGrid1DBTableView1income", "income", "ค่าใช้จ่าย", K::Currency},
        {"cxGrid1DBTableView1rtname", "rtname", "", K::Text},
        {"cxGrid1DBTableView1sname", "sname", "แผนก", K::Text},
        {"cxGrid1DBTableView1admdoctor_name", "admdoctor_name", "", K::Text},
        // The patient's order for the chosen meal (filled by the counts refresh).
        {"cxGrid1DBTableView1meal_diet", "meal_diet", "อาหารมื้อนี้", K::Text},
        {"cxGrid1DBTableView1meal_remark", "meal_remark", "หมายเหตุ/แพ้อาหาร", K::Text},
    };
}

QString requireValue(const std::optional<QString>& v, const QString& what)
{
    if (!v)
        throw KitchenError(what);
    return *v;
}

} // namespace

BoardTab::BoardTab(KitchenData* data, QWidget* parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("cxTabSheet1"));
    auto* right = new QVBoxLayout;
    right->addWidget(buildCounts());
    right->addWidget(buildPrintButtons());
    right->addStretch(1);

    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addWidget(buildBoard(), 1);
    lay->addLayout(right);
    InstallBoardReprint(*this);
}

QGroupBox* BoardTab::buildBoard()
{
    auto* box = new QGroupBox(QStringLiteral("รายชื่อผู้ป่วยใน"), this);
    box->setObjectName(QStringLiteral("cxGroupBox1"));

    ward_select =
        new LookupComboBox(&m_data->ward_cds, QStringLiteral("name"), QStringLiteral("ward"), box);
    ward_select->setObjectName(QStringLiteral("ward_select"));
    ward_select->setMinimumWidth(260);
    date_select = new ThaiDateEdit(box);
    date_select->setObjectName(QStringLiteral("date_select"));
    // Today from the start, also when the start-up cannot reach the database (the box
    // would otherwise show the widget's own default, 1 January 2000).
    date_select->setDate(Today());
    // The counts, orders and marks belong to the weekday of the date they were read for.
    connect(date_select, &QDateEdit::dateChanged, this, &BoardTab::clearMealView);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("หอผู้ป่วยใน"), box));
    top->addWidget(ward_select);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("วันที่"), box));
    top->addWidget(date_select);
    top->addStretch(1);

    ipt_show_ds = new GridModel(&m_data->ipt_show_cds, boardColumns(), this);
    ipt_show_ds->setObjectName(QStringLiteral("ipt_show_ds"));
    cxGrid1 = new DataGrid(QStringLiteral("cxGrid1"), QStringLiteral("cxGrid1DBTableView1"),
                           ipt_show_ds, box);
    cxGrid1->setFooterSummary(DataGrid::Summary::Count, QStringLiteral("an"));
    InstallExportMenu(cxGrid1, QStringLiteral("PopupMenu1"), QStringLiteral("Excel1"), this);
    // Widths that keep a 200-patient ward readable without sideways scrolling of the
    // columns the kitchen looks at (tick, bed, name, diet-relevant specialty).
    cxGrid1->setColumnWidths(
        {48, 100, 80, 95, 70, 210, 50, 60, 60, 110, 110, 150, 220, 170, 170, 200});
    cxGrid1->view()->setItemDelegateForColumn(
        14, new NpoDelegate(&m_data->ipt_show_cds, QStringLiteral("meal_npo"), cxGrid1));
    // A click in the tick column toggles it; nothing else on the board is editable. The
    // view toggles the box itself when the click hits the check indicator (and on Space);
    // a click elsewhere in the cell is toggled here. The tick as it was at the press tells
    // the two apart, so no click toggles twice.
    connect(cxGrid1->view(), &QTableView::pressed, this, [this](const QModelIndex& i) {
        m_pressedTick = i.column() == 0 ? i.data(Qt::CheckStateRole) : QVariant();
    });
    connect(cxGrid1->view(), &QTableView::clicked, this, [this](const QModelIndex& i) {
        const QVariant before = std::exchange(m_pressedTick, QVariant());
        if (i.column() != 0 || !before.isValid())
            return;
        const QVariant now = i.data(Qt::CheckStateRole);
        if (now != before)
            return; // the view has toggled it
        const bool ticked = now.toInt() == Qt::Checked;
        ipt_show_ds->setData(i, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });

    auto* lay = new QVBoxLayout(box);
    lay->addLayout(top);
    lay->addWidget(cxGrid1, 1);

    connect(ward_select, &LookupComboBox::propertiesChange, this,
            Handler(this, &BoardTab::ward_selectPropertiesChange));
    return box;
}

QGroupBox* BoardTab::buildCounts()
{
    auto* box = new QGroupBox(QStringLiteral("สรุปอาหารแต่ละหอผู้ป่วย"), this);
    box->setObjectName(QStringLiteral("cxGroupBox4"));
    box->setMinimumWidth(300);

    meal_select =
        new LookupComboBox(&m_data->meal_cds, QStringLiteral("name"), QStringLiteral("meal"), box);
    meal_select->setObjectName(QStringLiteral("meal_select"));
    meal_select->setMinimumContentsLength(10);
    auto* mealRow = new QHBoxLayout;
    auto* l10 = new QLabel(QStringLiteral("มื้อ"), box);
    l10->setObjectName(QStringLiteral("cxLabel10"));
    auto* l21 = new QLabel(QStringLiteral("มื้อ"), box);
    l21->setObjectName(QStringLiteral("cxLabel21"));
    mealRow->addWidget(l10);
    mealRow->addWidget(meal_select, 1);
    mealRow->addWidget(l21);

    auto* grid = new QGridLayout;
    // The labels of the six diet lines (captions from DietLines()), then the total.
    const struct {
        const char* captionName;
        const char* valueName;
        QLabel** value;
    } labels[] = {
        {"cxLabel3", "value_1", &value_1},     {"cxLabel4", "value_2", &value_2},
        {"cxLabel5", "value_3", &value_3},     {"cxLabel8", "value_4", &value_4},
        {"cxLabel7", "value_5", &value_5},     {"cxLabel6", "value_6", &value_6},
        {"cxLabel9", "value_all", &value_all},
    };
    static_assert(std::size(labels) == DietCounts::Lines);
    int row = 0;
    for (const auto& l : labels) {
        const QString text =
            row < DietLines().size() ? DietLines().at(row).caption : QStringLiteral("รวมทั้งสิ้น");
        auto* caption = new QLabel(text, box);
        caption->setObjectName(QString::fromLatin1(l.captionName));
        auto* value = new QLabel(QStringLiteral("---"), box);
        value->setObjectName(QString::fromLatin1(l.valueName));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = value->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        value->setFont(f);
        // A fixed size (room for six digits): a new count repaints its label alone, with
        // no new layout of the group box around it.
        value->setFixedSize(qMax(60, QFontMetrics(f).horizontalAdvance(QStringLiteral("000000")) + 4),
                            value->sizeHint().height());
        *l.value = value;
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }

    auto* lay = new QVBoxLayout(box);
    lay->addLayout(mealRow);
    lay->addLayout(grid);

    connect(meal_select, &LookupComboBox::propertiesChange, this,
            Handler(this, &BoardTab::meal_selectPropertiesChange));
    return box;
}

QGroupBox* BoardTab::buildPrintButtons()
{
    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("cxGroupBox3"));
    cxButton1 = new QPushButton(QStringLiteral("พิมพ์สติกเกอร์ ทั้งหมด"), box);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton4 = new QPushButton(QStringLiteral("พิมพ์สติกเกอร์ ที่เลือก"), box);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    cxButton2 = new QPushButton(QStringLiteral("พิมพ์รายการอาหาร"), box);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    auto* lay = new QVBoxLayout(box);
    for (QPushButton* b : {cxButton1, cxButton4, cxButton2}) {
        b->setMinimumHeight(40);
        lay->addWidget(b);
    }
    connect(cxButton1, &QPushButton::clicked, this, Handler([this] {
                BusyScope busy(this);
                cxButton1Click(*this);
            }));
    connect(cxButton4, &QPushButton::clicked, this, Handler([this] {
                BusyScope busy(this);
                cxButton4Click(*this);
            }));
    connect(cxButton2, &QPushButton::clicked, this, Handler([this] {
                BusyScope busy(this);
                cxButton2Click(*this);
            }));
    return box;
}

void BoardTab::wardListReloaded()
{
    QSignalBlocker block(ward_select);
    ward_select->reload();
    m_boardWardRow = -1;
}

QStringList BoardTab::countTexts() const
{
    QStringList texts;
    for (const QLabel* l : countLabels())
        texts << l->text();
    return texts;
}

void BoardTab::setCountTexts(const QStringList& texts)
{
    const auto labels = countLabels();
    for (int i = 0; i < int(labels.size()); ++i)
        labels[i]->setText(texts.value(i, QStringLiteral("---")));
}

void BoardTab::clearCounts()
{
    setCountTexts({});
}

void BoardTab::clearMealView()
{
    clearCounts();
    ClearMealOrderColumns(m_data->ipt_show_cds);
    ipt_show_ds->fieldsChanged(MealOrderFields());
    ipt_show_ds->setRowMarker({});
}

std::array<QLabel*, 7> BoardTab::countLabels() const
{
    return {value_1, value_2, value_3, value_4, value_5, value_6, value_all};
}

void BoardTab::computeTimeWeek()
{
    m_data->time_week = WeekdayNumber(date_select->date());
}

void BoardTab::ward_selectPropertiesChange()
{
    BusyScope busy(this);
    // The new rows, their meal columns and their marks are painted once, when all are in.
    PaintHold hold(cxGrid1);
    // Until the new ward's counts are in, none are shown; should the board not load,
    // the box goes back to the ward whose patients the board still lists, with its counts.
    const QStringList previousCounts = countTexts();
    clearCounts();
    MemoryTable rows;
    try {
        computeTimeWeek();
        const QString ward = requireValue(ward_select->value(), QStringLiteral("ไม่ได้เลือกหอผู้ป่วยใน"));
        LoadBoard(ward, rows);
    } catch (...) {
        QSignalBlocker block(ward_select);
        ward_select->selectRow(m_boardWardRow);
        if (m_boardWardRow >= 0) {
            setCountTexts(previousCounts);
        } else {
            // No ward to go back to (the ward list was reloaded): nothing is shown.
            m_data->ipt_show_cds.clear();
            ipt_show_ds->reset();
        }
        throw;
    }
    m_data->ipt_show_cds = std::move(rows);
    m_boardWardRow = ward_select->currentIndex();
    ipt_show_ds->setRowMarker({}); // the marks of the previous ward's patients
    ipt_show_ds->reset();
    // A new ward opens at its first patient, wherever the previous one was scrolled to.
    cxGrid1->view()->scrollToTop();
    emit boardLoaded();
    if (m_data->ipt_show_cds.isEmpty())
        return;
    MemoryTable meals;
    GetSQLData(QStringLiteral("select * from meal"), meals);
    m_data->meal_cds = std::move(meals);
    {
        // One refresh after the load, not a second one from the programmatic choice.
        QSignalBlocker block(meal_select);
        meal_select->reload();
        if (m_data->meal_cds.rowCount() > 0)
            meal_select->selectRow(0);
    }
    emit mealListReloaded();
    cxLookupComboBox1PropertiesChange();
}

void BoardTab::refresh()
{
    if (!ward_select->value())
        return;
    if (!meal_select->value()) {
        ward_selectPropertiesChange(); // nothing loaded for a meal yet: as a new ward
        return;
    }
    BusyScope busy(this);
    PaintHold hold(cxGrid1);
    const MemoryTable& shown = m_data->ipt_show_cds;
    QHash<QString, QVariant> ticks; // AN -> check_id as the kitchen left it
    for (int r = 0; r < shown.rowCount(); ++r)
        ticks.insert(shown.text(r, QStringLiteral("an")),
                     shown.value(r, QStringLiteral("check_id")));
    const int currentRow = cxGrid1->currentRow();
    const QString currentAn =
        currentRow >= 0 ? shown.text(currentRow, QStringLiteral("an")) : QString();
    const int scrolled = cxGrid1->view()->verticalScrollBar()->value();

    computeTimeWeek();
    MemoryTable rows;
    LoadBoard(*ward_select->value(), rows);
    const int an = rows.columnIndex(QStringLiteral("an"));
    const int tick = rows.columnIndex(QStringLiteral("check_id"));
    for (int r = 0; an >= 0 && tick >= 0 && r < rows.rowCount(); ++r) {
        const auto it = ticks.constFind(rows.text(r, an));
        if (it != ticks.constEnd())
            rows.setValue(r, tick, *it);
    }
    rows.clearChanges();
    m_data->ipt_show_cds = std::move(rows);
    ipt_show_ds->setRowMarker({});
    ipt_show_ds->reset();
    for (int r = 0; an >= 0 && !currentAn.isEmpty() && r < m_data->ipt_show_cds.rowCount(); ++r)
        if (m_data->ipt_show_cds.text(r, an) == currentAn)
            cxGrid1->setCurrentRow(r);
    cxGrid1->view()->verticalScrollBar()->setValue(scrolled);
    emit boardLoaded();
    cxLookupComboBox1PropertiesChange();
}

void BoardTab::meal_selectPropertiesChange()
{
    cxLookupComboBox1PropertiesChange();
}

void BoardTab::cxLookupComboBox1PropertiesChange()
{
    BusyScope busy(this);
    // What the board shows for a meal always belongs to the ward, date and meal shown:
    // "---" and blank until this choice's are in (and when it has none: an empty board,
    // a failure). The counts paint as soon as they are in; the board once, with its meal
    // columns and marks.
    PaintHold hold(cxGrid1);
    clearMealView();
    const QString meal = requireValue(meal_select->value(), QStringLiteral("ไม่ได้เลือกมื้ออาหาร"));
    computeTimeWeek();
    if (m_data->ipt_show_cds.isEmpty())
        return;
    const QString ward = requireValue(ward_select->value(), QStringLiteral("ไม่ได้เลือกหอผู้ป่วยใน"));
    // The counts first: each patient's order only adds to them.
    // In the order of the value labels: lines 1 to 6, then the total.
    const DietCounts c = CountDiets(ward, meal, m_data->time_week);
    const QStringList counts(c.values.begin(), c.values.end());
    setCountTexts(counts);
    AddMealOrderColumns(m_data->ipt_show_cds, ward, meal, m_data->time_week);
    // Same rows, new meal columns: only those cells repaint (usually out of view), and the
    // chosen row stays chosen.
    ipt_show_ds->fieldsChanged(MealOrderFields());
    emit mealShown();
}

} // namespace galloran
