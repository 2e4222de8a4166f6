#include "kitchen/AllWardsTab.h"

#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/store/Ledger.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/export/GridExport.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "ui/DataGrid.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

QVector<GridColumn> censusColumns()
{
    using K = GridColumn::Kind;
    return {
        {"census_ward", "ward", "รหัส", K::Text},
        {"census_ward_name", "ward_name", "หอผู้ป่วย", K::Text},
        {"census_diet_1", "diet_1", "1. อาหารธรรมดา", K::Text},
        {"census_diet_2", "diet_2", "2. อาหารออน", K::Text},
        {"census_diet_3", "diet_3", "3. อาหารอื่นๆ", K::Text},
        {"census_diet_4", "diet_4", "4. งดอาหาร NPO", K::Text},
        {"census_diet_5", "diet_5", "5. อาหารธรรมดา-เบาหวาน", K::Text},
        {"census_diet_6", "diet_6", "6. อาหารธรรมดา-เบาหวาน-จืด", K::Text},
        {"census_no_order", "no_order", "ยังไม่สั่งอาหาร", K::Text},
        {"census_total", "total", "รวมทั้งสิ้น", K::Text},
    };
}

QVector<GridColumn> noOrderColumns()
{
    using K = GridColumn::Kind;
    return {
        {"noorder_ward_name", "ward_name", "หอผู้ป่วย", K::Text},
        {"noorder_bedno", "bedno", "เตียง", K::Text},
        {"noorder_ptname", "ptname", "ผู้ป่วย", K::Text},
        {"noorder_hn", "hn", "HN", K::Text},
        {"noorder_an", "an", "AN", K::Text},
    };
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(36);
    return b;
}

} // namespace

AllWardsTab::AllWardsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxTabSheet3"));

    // The date in the Buddhist era with its weekday, as on the board.
    allwards_date = new ThaiDateEdit(this);
    allwards_date->setObjectName(QStringLiteral("allwards_date"));
    allwards_date->setDate(Today());
    allwards_meal =
        new LookupComboBox(&m_meals, QStringLiteral("name"), QStringLiteral("meal"), this);
    allwards_meal->setObjectName(QStringLiteral("allwards_meal"));
    allwards_meal->setMinimumContentsLength(10);
    allwards_show = button(QStringLiteral("แสดง"), "allwards_show", this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("วันที่"), this));
    top->addWidget(allwards_date);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("มื้อ"), this));
    top->addWidget(allwards_meal);
    top->addSpacing(12);
    top->addWidget(allwards_show);
    top->addStretch(1);

    m_censusModel = new GridModel(&m_census, censusColumns(), this);
    census_grid = new DataGrid(QStringLiteral("census_grid"), QStringLiteral("census_view"),
                               m_censusModel, this);
    InstallExportMenu(census_grid, QStringLiteral("census_menu"), QStringLiteral("census_excel"),
                      this);
    m_noOrderModel = new GridModel(&m_noOrder, noOrderColumns(), this);
    noorder_grid = new DataGrid(QStringLiteral("noorder_grid"), QStringLiteral("noorder_view"),
                                m_noOrderModel, this);
    noorder_grid->setFooterSummary(DataGrid::Summary::Count, QStringLiteral("an"));
    InstallExportMenu(noorder_grid, QStringLiteral("noorder_menu"), QStringLiteral("noorder_excel"),
                      this);

    auto* censusBox = new QGroupBox(QStringLiteral("สรุปจำนวนอาหารทุกหอผู้ป่วย"), this);
    auto* censusLay = new QVBoxLayout(censusBox);
    censusLay->addWidget(census_grid);
    auto* noOrderBox = new QGroupBox(QStringLiteral("ผู้ป่วยที่ยังไม่มีรายการอาหาร"), this);
    auto* noOrderLay = new QVBoxLayout(noOrderBox);
    print_noorder = button(QStringLiteral("พิมพ์รายชื่อที่ยังไม่สั่งอาหาร"), "print_noorder", noOrderBox);
    noOrderLay->addWidget(noorder_grid);
    noOrderLay->addWidget(print_noorder);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(censusBox);
    split->addWidget(noOrderBox);

    auto* wardsBox = new QGroupBox(QStringLiteral("หอผู้ป่วยที่พิมพ์"), this);
    ward_list = new QListWidget(wardsBox);
    ward_list->setObjectName(QStringLiteral("ward_list"));
    print_stickers = button(QStringLiteral("พิมพ์สติกเกอร์ หอที่เลือก"), "print_stickers", wardsBox);
    print_foodlists = button(QStringLiteral("พิมพ์รายการอาหาร หอที่เลือก"), "print_foodlists", wardsBox);
    print_census = button(QStringLiteral("พิมพ์ใบสรุปจำนวนอาหาร"), "print_census", wardsBox);
    print_changes = button(QStringLiteral("พิมพ์เฉพาะที่เปลี่ยนแปลง หอที่เลือก"), "print_changes", wardsBox);
    auto* wardsLay = new QVBoxLayout(wardsBox);
    wardsLay->addWidget(ward_list, 1);
    wardsLay->addWidget(print_stickers);
    wardsLay->addWidget(print_foodlists);
    wardsLay->addWidget(print_census);
    wardsLay->addWidget(print_changes);
    wardsBox->setMinimumWidth(260);

    auto* body = new QHBoxLayout;
    body->addWidget(split, 1);
    body->addWidget(wardsBox);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->addLayout(top);
    lay->addLayout(body, 1);

    connect(allwards_show, &QPushButton::clicked, this,
            [this] { RunHandler([this] { showCensus(); }); });
    connect(allwards_meal, &LookupComboBox::propertiesChange, this, [this] {
        if (allwards_meal->value())
            RunHandler([this] { showCensus(); });
    });
    // A new date shows its census once the lists are there (a meal is chosen then).
    connect(allwards_date, &QDateEdit::dateChanged, this, [this] {
        if (m_listsLoaded && allwards_meal->value())
            RunHandler([this] { showCensus(); });
    });
    // printRun and printChanges end their own errors in the error box.
    connect(print_stickers, &QPushButton::clicked, this,
            [this] { printRun(MealRunKind::Stickers); });
    connect(print_foodlists, &QPushButton::clicked, this,
            [this] { printRun(MealRunKind::FoodList); });
    connect(print_census, &QPushButton::clicked, this, [this] { printRun(MealRunKind::Census); });
    connect(print_noorder, &QPushButton::clicked, this, [this] { printRun(MealRunKind::NoOrder); });
    connect(print_changes, &QPushButton::clicked, this, [this] { printChanges(); });
}

AllWardsTab::~AllWardsTab() = default;

void AllWardsTab::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_listsLoaded && TDSDM::instance() && TDSDM::instance()->isConnected())
        RunHandler([this] { reloadLists(); });
}

void AllWardsTab::reloadLists()
{
    const std::optional<QString> chosen = allwards_meal->value();
    GetSQLData(QStringLiteral("select * from meal"), m_meals);
    {
        QSignalBlocker block(allwards_meal);
        allwards_meal->reload();
        int row = m_meals.rowCount() > 0 ? 0 : -1;
        for (int r = 0; chosen && r < m_meals.rowCount(); ++r)
            if (m_meals.text(r, QStringLiteral("meal")) == *chosen)
                row = r;
        allwards_meal->selectRow(row);
    }
    ward_list->clear();
    for (const WardEntry& w : AllWards()) {
        auto* item = new QListWidgetItem(w.ward + QStringLiteral("  ") + w.name, ward_list);
        item->setData(Qt::UserRole, w.ward);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_listsLoaded = true;
}

QStringList AllWardsTab::tickedWards() const
{
    QStringList out;
    for (int i = 0; i < ward_list->count(); ++i)
        if (ward_list->item(i)->checkState() == Qt::Checked)
            out << ward_list->item(i)->data(Qt::UserRole).toString();
    return out;
}

QString AllWardsTab::weekday() const
{
    return WeekdayNumber(allwards_date->date());
}

QString AllWardsTab::meal() const
{
    const std::optional<QString> m = allwards_meal->value();
    if (!m)
        throw KitchenError(QStringLiteral("ไม่ได้เลือกมื้ออาหาร"));
    return *m;
}

void AllWardsTab::showCensus()
{
    if (!m_listsLoaded)
        reloadLists();
    const QString mealCode = meal();
    const QString wd = weekday();
    // Loaded aside first, so that a failing query leaves the grids as they were.
    MemoryTable census;
    LoadCensus(mealCode, wd, {}, census);
    AppendCensusTotals(census);
    MemoryTable noOrder;
    LoadNoOrder(mealCode, wd, {}, noOrder);
    m_census = std::move(census);
    m_noOrder = std::move(noOrder);
    m_censusModel->reset();
    m_noOrderModel->reset();
    noorder_grid->refreshFooter();
    showChangeCounts();
    emit censusShown();
}

void AllWardsTab::printRun(MealRunKind kind)
{
    RunHandler([&] {
        if (!m_listsLoaded)
            reloadLists();
        MealRunRequest request;
        request.kind = kind;
        request.meal = meal();
        request.weekday = weekday();
        request.wards = WardsByCode(tickedWards());
        if (request.wards.isEmpty()) {
            ShowMessage(QStringLiteral("ไม่ได้เลือกหอผู้ป่วย"));
            return;
        }
        request.date = allwards_date->date();
        WindowRun run;
        const RunOutcome outcome = kind == MealRunKind::Stickers
                                       ? RunStickers(run, request)
                                       : PrintMealDocuments(run, request);
        if (outcome.run.pages.pages.isEmpty()) {
            ShowMessage(QStringLiteral("ไม่มีรายการอาหารของหอผู้ป่วยที่เลือกในมื้อนี้"));
            return;
        }
        if (kind == MealRunKind::Stickers)
            showChangeCounts();
    });
}

void AllWardsTab::showChangeCounts()
{
    RunHandler([this] {
        m_changeCounts.clear();
        if (const std::optional<QString> m = allwards_meal->value())
            m_changeCounts = ChangeCountsByWard(
                ChangesSinceLastRun(WindowStore(), *m, allwards_date->date()));
        for (int i = 0; i < ward_list->count(); ++i) {
            QListWidgetItem* item = ward_list->item(i);
            const QString code = item->data(Qt::UserRole).toString();
            QString text = item->text().section(QStringLiteral("  (เปลี่ยน "), 0, 0);
            if (const int n = m_changeCounts.value(code))
                text += QStringLiteral("  (เปลี่ยน %1)").arg(n);
            item->setText(text);
        }
    });
}

void AllWardsTab::printChanges()
{
    RunHandler([&] {
        if (!m_listsLoaded)
            reloadLists();
        const QString mealCode = meal();
        const QDate day = allwards_date->date();
        const QStringList wards = tickedWards();
        if (wards.isEmpty()) {
            ShowMessage(QStringLiteral("ไม่ได้เลือกหอผู้ป่วย"));
            return;
        }
        // The changes are claimed in the kitchen store before the preview opens: a
        // scheduled job (or another PC) at the same time leaves them to this run; closing
        // the preview without printing gives them back.
        WindowRun run;
        const RunOutcome outcome = RunChangesOnly(run, mealCode, day, wards);
        if (outcome.changes.isEmpty()) {
            QString text = QStringLiteral("ไม่มีรายการเปลี่ยนแปลงตั้งแต่พิมพ์ครั้งก่อน");
            for (const LedgerRow& r : outcome.unconfirmed)
                text += QStringLiteral("\n") + r.tray.wardName + QStringLiteral(" เตียง ") +
                        r.tray.bed + QStringLiteral(" ") + r.tray.ptname + QStringLiteral(": ") +
                        UnconfirmedText(r);
            ShowMessage(text);
            return;
        }
        showChangeCounts();
    });
}

} // namespace galloran
