/*
 * Shows, for one date and meal, a census of every ward and a list of patients with no order yet,
 * and prints runs for the wards ticked in the census. showCensus loads both tables into locals,
 * reads the change and special-tray counts, then swaps the tables into m_census and m_noOrder.
 * withTicks keeps each ward's tick across the swap, putChangeCounts writes the counts into the
 * census, and arrangeCensusBlocks splits its rows over two grids that share one CensusModel. The
 * print buttons go through printRun, printChanges and printSpecials. Each of these loads the
 * census first when it is empty and acts on tickedWards. The meal list must be loaded before any
 * census; showEvent and showCensus both call reloadLists when m_listsLoaded is still false.
 */
#include "kitchen/AllWardsTab.h"

#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "kitchen/core/DietLines.h"
#include "kitchen/core/KitchenError.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/MealTimes.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/store/Ledger.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/export/GridExport.h"
#include "reports/ReportPrint.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "thai/ThaiDate.h"
#include "ui/DataGrid.h"
#include "ui/Handler.h"
#include "ui/LookupComboBox.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

namespace galloran
{

namespace
{

// Names of the columns that withTicks appends to the loaded census; kTick also identifies the
// check column in CensusModel.
const QString kTick = QStringLiteral("print");
const QString kChanges = QStringLiteral("changes");
const QString kSpecials = QStringLiteral("specials");

// Column order is tick, ward name, one column per diet line, then no-order, total, changes and
// specials. CensusModel centres every column from index 2 on, and setWardTicked writes to column
// 0, so the tick and ward name must stay first.
QVector<GridColumn> censusColumns()
{
    using K = GridColumn::Kind;
    QVector<GridColumn> out;
    // The check column stores "Y" or "N" in the kTick field; tickedWards and withTicks compare
    // against "Y".
    GridColumn tick{"census_print", kTick, QStringLiteral("พิมพ์"), K::Check};
    tick.checkedValue = QStringLiteral("Y");
    tick.uncheckedValue = QStringLiteral("N");
    out << tick << GridColumn{"census_ward_name", "ward_name", "หอผู้ป่วย", K::Text};
    // The diet lines under their numbers: the legend and the header tips give the captions.
    for (const DietLine& line : DietLines())
        out << GridColumn{QStringLiteral("census_") + line.field(), line.field(),
                          QString::number(line.number), K::Text};
    out << GridColumn{"census_no_order", "no_order", "ยังไม่สั่ง", K::Text}
        << GridColumn{"census_total", "total", "รวม", K::Text}
        << GridColumn{"census_changes", kChanges, "เปลี่ยน", K::Text}
        << GridColumn{"census_specials", kSpecials, "ถาดพิเศษ", K::Text};
    return out;
}

// The census grid's model: the totals row has no tick, the diet line headers give their
// captions as tips, and the counts stand centred under their short headers.
class CensusModel : public GridModel
{
public:
    using GridModel::GridModel;

    // For the totals row the tick column returns an empty variant for every role, so neither a box
    // nor text is drawn there.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && isTickColumn(index.column()) && isTotals(index.row()))
            return {};
        // Columns 0 and 1 (tick and ward name) keep the base alignment; every later column holds a
        // count.
        if (role == Qt::TextAlignmentRole && index.isValid() && index.column() >= 2)
            return int(Qt::AlignCenter);
        if (role == Qt::FontRole && index.isValid() && isTotals(index.row())) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return GridModel::data(index, role);
    }
    // Clearing ItemIsUserCheckable as well as hiding the box keeps the totals row's tick from
    // being toggled through the keyboard.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags fl = GridModel::flags(index);
        if (index.isValid() && isTickColumn(index.column()) && isTotals(index.row()))
            fl &= ~Qt::ItemIsUserCheckable;
        return fl;
    }
    // A tip is found by matching the column's field against each diet line's field. Columns with
    // no matching line, and every other role, fall through to the base model.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // The bound on section keeps gridColumns().at() within range.
        if (o == Qt::Horizontal && role == Qt::ToolTipRole && section < columnCount()) {
            const QString field = gridColumns().at(section).field;
            for (const DietLine& line : DietLines())
                if (line.field() == field)
                    return line.caption;
        }
        return GridModel::headerData(section, o, role);
    }

private:
    bool isTickColumn(int column) const { return gridColumns().at(column).field == kTick; }
    // The totals row is the row whose ward code is empty. When the table has no ward column, or
    // the row lies past its end, no row counts as totals.
    bool isTotals(int row) const
    {
        const int c = table()->columnIndex(QStringLiteral("ward"));
        return c >= 0 && row < table()->rowCount() && table()->text(row, c).isEmpty();
    }
};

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

// Gives each button an object name taken from name and a 32-pixel minimum height.
QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(32);
    return b;
}

// The census with a tick and a change count per ward: the ticks of `before` kept by ward,
// a ward new to the census ticked.
MemoryTable withTicks(const MemoryTable& census, const MemoryTable& before)
{
    // Maps ward code to tick text. The loop is skipped when before lacks either column, as on the
    // first show when m_census is still empty; then every ward starts ticked.
    QHash<QString, QString> ticks;
    const int oldWard = before.columnIndex(QStringLiteral("ward"));
    const int oldTick = before.columnIndex(kTick);
    for (int r = 0; oldWard >= 0 && oldTick >= 0 && r < before.rowCount(); ++r)
        ticks.insert(before.text(r, oldWard), before.text(r, oldTick));

    MemoryTable out;
    // The three columns go after the census's own, so the loaded column indexes stay valid in the
    // result.
    QVector<MemoryColumn> columns = census.columns();
    for (const QString& name : {kTick, kChanges, kSpecials}) {
        MemoryColumn c;
        c.name = name;
        columns << c;
    }
    out.setColumns(columns);
    const int ward = census.columnIndex(QStringLiteral("ward"));
    for (int r = 0; r < census.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < census.columnCount(); ++c)
            row << census.value(r, c);
        const QString code = census.text(r, ward);
        // Example: before has ward A ticked "N", and the census has A and B. A keeps "N", B gets
        // the default "Y", and the totals row (empty code) gets a null tick. The changes and
        // specials cells start null; putChangeCounts fills them.
        row << (code.isEmpty() ? QVariant() : QVariant(ticks.value(code, QStringLiteral("Y"))))
            << QVariant() << QVariant();
        out.appendRow(row);
    }
    // Building the rows through appendRow would otherwise count them as edits.
    out.clearChanges();
    return out;
}

// "วันพุธ 12 มิถุนายน 2567"
QString thaiDay(const QDate& date)
{
    // QDate::dayOfWeek numbers Monday 1 to Sunday 7, which is the numbering QLocale::dayName
    // takes.
    return QLocale(QLocale::Thai, QLocale::Thailand).dayName(date.dayOfWeek()) + u' ' +
           FormatThaiDate(QStringLiteral("d mmmm yyyy"), QDateTime(date, QTime(0, 0)));
}

} // namespace

AllWardsTab::AllWardsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cxTabSheet3"));

    // The date in the Buddhist era with its weekday, as on the board.
    allwards_date = new ThaiDateEdit(this);
    allwards_date->setObjectName(QStringLiteral("allwards_date"));
    // Setting the date here emits dateChanged, but that handler does nothing until m_listsLoaded
    // is true.
    allwards_date->setDate(Today());
    // The combo reads its rows from m_meals, showing the name column and giving the meal column as
    // its value. m_meals stays empty until reloadLists runs.
    allwards_meal =
        new LookupComboBox(&m_meals, QStringLiteral("name"), QStringLiteral("meal"), this);
    allwards_meal->setObjectName(QStringLiteral("allwards_meal"));
    allwards_meal->setMinimumContentsLength(8);
    allwards_show = button(QStringLiteral("แสดง"), "allwards_show", this);
    census_when = new QLabel(this);
    census_when->setObjectName(QStringLiteral("census_when"));
    QFont bold = census_when->font();
    bold.setBold(true);
    census_when->setFont(bold);
    print_census = button(QStringLiteral("พิมพ์ใบสรุปจำนวนอาหาร"), "print_census", this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("วันที่"), this));
    top->addWidget(allwards_date);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("มื้อ"), this));
    top->addWidget(allwards_meal);
    top->addWidget(allwards_show);
    top->addSpacing(8);
    top->addWidget(census_when, 1);
    top->addWidget(print_census);

    // The census: compact rows in the window's type two points smaller, in two blocks
    // side by side when one block does not fit the height (40 wards at the default size).
    m_censusModel = new CensusModel(&m_census, censusColumns(), this);
    // Both grids show the same model; arrangeCensusBlocks hides in each view the rows the other
    // one shows.
    census_grid = new DataGrid(QStringLiteral("census_grid"), QStringLiteral("census_view"),
                               m_censusModel, this);
    census_grid2 = new DataGrid(QStringLiteral("census_grid2"), QStringLiteral("census_view2"),
                                m_censusModel, this);
    QFont small = font();
    // Example: a 10-point window font gives 8 points; a 9-point font also gives 8, because of the
    // floor.
    small.setPointSizeF(std::max(8.0, small.pointSizeF() - 2));
    for (DataGrid* g : {census_grid, census_grid2}) {
        QTableView* v = g->view();
        v->setFont(small);
        v->horizontalHeader()->setFont(small);
        // As tall as the type's line (Thai marks above and below included), no more.
        const int rowHeight = QFontMetrics(small).height();
        // The minimum is set as well as the default, so the header cannot keep rows taller than
        // the font's line.
        v->verticalHeader()->setMinimumSectionSize(rowHeight);
        v->verticalHeader()->setDefaultSectionSize(rowHeight);
        v->setWordWrap(false);
        v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        g->footer()->parentWidget()->hide(); // the totals row is the census's own
    }
    // The second block stays hidden until arrangeCensusBlocks finds that the rows do not fit one
    // block.
    census_grid2->hide();
    InstallExportMenu(census_grid, QStringLiteral("census_menu"), QStringLiteral("census_excel"),
                      this);
    InstallExportMenu(census_grid2, QStringLiteral("census_menu2"), QStringLiteral("census_excel2"),
                      this);
    QStringList legend;
    for (const DietLine& line : DietLines())
        legend << line.caption;
    census_legend = new QLabel(legend.join(QStringLiteral("    ")), this);
    census_legend->setObjectName(QStringLiteral("census_legend"));
    census_legend->setFont(small);

    auto* censusPage = new QWidget(this);
    auto* blocks = new QHBoxLayout;
    blocks->setSpacing(6);
    blocks->addWidget(census_grid);
    blocks->addWidget(census_grid2);
    blocks->addStretch(1);
    auto* censusLay = new QVBoxLayout(censusPage);
    censusLay->setContentsMargins(0, 0, 0, 0);
    censusLay->setSpacing(0);
    censusLay->addLayout(blocks, 1);
    censusLay->addWidget(census_legend);

    m_noOrderModel = new GridModel(&m_noOrder, noOrderColumns(), this);
    noorder_grid = new DataGrid(QStringLiteral("noorder_grid"), QStringLiteral("noorder_view"),
                                m_noOrderModel, this);
    // The footer of the no-order list counts its rows by the an field.
    noorder_grid->setFooterSummary(DataGrid::Summary::Count, QStringLiteral("an"));
    InstallExportMenu(noorder_grid, QStringLiteral("noorder_menu"), QStringLiteral("noorder_excel"),
                      this);
    auto* noOrderPage = new QWidget(this);
    print_noorder = button(QStringLiteral("พิมพ์รายชื่อที่ยังไม่สั่งอาหาร"), "print_noorder", noOrderPage);
    auto* noOrderLay = new QVBoxLayout(noOrderPage);
    noOrderLay->setContentsMargins(0, 2, 0, 0);
    noOrderLay->addWidget(noorder_grid, 1);
    noOrderLay->addWidget(print_noorder, 0, Qt::AlignLeft);

    // By the time this filter is installed, censusLay has moved both grids into censusPage, so
    // census_grid->parentWidget() is this page and eventFilter recognises its resizes.
    censusPage->installEventFilter(this);
    census_pages = new QTabWidget(this);
    census_pages->setObjectName(QStringLiteral("census_pages"));
    census_pages->setDocumentMode(true);
    census_pages->addTab(censusPage, QStringLiteral("สรุปจำนวนอาหารทุกหอผู้ป่วย"));
    census_pages->addTab(noOrderPage, QStringLiteral("ผู้ป่วยที่ยังไม่มีรายการอาหาร"));

    print_stickers = button(QStringLiteral("พิมพ์สติกเกอร์ หอที่เลือก"), "print_stickers", this);
    print_foodlists = button(QStringLiteral("พิมพ์รายการอาหาร หอที่เลือก"), "print_foodlists", this);
    print_changes = button(QStringLiteral("พิมพ์เฉพาะที่เปลี่ยนแปลง หอที่เลือก"), "print_changes", this);
    print_specials = button(QStringLiteral("พิมพ์รายการถาดพิเศษ หอที่เลือก"), "print_specials", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(print_stickers);
    bottom->addWidget(print_foodlists);
    bottom->addWidget(print_changes);
    bottom->addWidget(print_specials);
    bottom->addStretch(1);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 2, 6, 2);
    lay->setSpacing(2);
    lay->addLayout(top);
    lay->addWidget(census_pages, 1);
    lay->addLayout(bottom);

    // Every click that rebuilds the census runs inside RunHandler, like the date and meal handlers
    // below.
    connect(allwards_show, &QPushButton::clicked, this,
            [this] { RunHandler([this] { showCensus(); }); });
    // Only a chosen meal re-shows the census. reloadLists blocks this combo's signals, so its own
    // selectRow never comes here.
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
    // The census sheet and the no-order list are printed through printRun too, told apart only by
    // their kind.
    connect(print_census, &QPushButton::clicked, this, [this] { printRun(MealRunKind::Census); });
    connect(print_noorder, &QPushButton::clicked, this, [this] { printRun(MealRunKind::NoOrder); });
    connect(print_changes, &QPushButton::clicked, this, [this] { printChanges(); });
    connect(print_specials, &QPushButton::clicked, this, [this] { printSpecials(); });
}

AllWardsTab::~AllWardsTab() = default;

// Lists and census load on the first show with a connected database. When there is no connection,
// m_listsLoaded stays false and the next show tries again.
void AllWardsTab::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!m_listsLoaded && TDSDM::instance() && TDSDM::instance()->isConnected())
        RunHandler([this] {
            reloadLists();
            showCensus();
        });
}

bool AllWardsTab::eventFilter(QObject* watched, QEvent* event)
{
    // The census page got its size: as many rows in the first block as fit.
    if (watched == census_grid->parentWidget() && event->type() == QEvent::Resize)
        arrangeCensusBlocks();
    return QWidget::eventFilter(watched, event);
}

// A meal chosen before the reload is kept by its code. On the first load, the meal the kitchen
// works towards replaces it, together with its date. Example: chosen code found at row 1 gives row
// 1; a code no longer present gives row 0; an empty meal table gives -1.
void AllWardsTab::reloadLists()
{
    // Read before reload(), which repopulates the combo and could change what it reports.
    const std::optional<QString> chosen = allwards_meal->value();
    GetSQLData(QStringLiteral("select * from meal"), m_meals);
    // The first time: the meal the kitchen works towards now, by the meal times.
    const std::optional<ComingMeal> coming =
        m_listsLoaded ? std::nullopt : FindComingMeal(m_meals, Now());
    {
        // The date's own signal stays on (its weekday name follows it); its handler does
        // nothing before the lists are loaded.
        QSignalBlocker blockMeal(allwards_meal);
        allwards_meal->reload();
        int row = m_meals.rowCount() > 0 ? 0 : -1;
        for (int r = 0; chosen && r < m_meals.rowCount(); ++r)
            if (m_meals.text(r, QStringLiteral("meal")) == *chosen)
                row = r;
        if (coming) {
            row = coming->row;
            // On the first load this emits dateChanged while m_listsLoaded is still false, so no
            // extra census is shown; m_listsLoaded is set just below.
            allwards_date->setDate(coming->date);
        }
        allwards_meal->selectRow(row);
    }
    m_listsLoaded = true;
}

// The totals row has an empty code and is never returned. Wards come in census row order, with
// every duplicate row listed.
QStringList AllWardsTab::tickedWards() const
{
    QStringList out;
    const int ward = m_census.columnIndex(QStringLiteral("ward"));
    const int tick = m_census.columnIndex(kTick);
    for (int r = 0; ward >= 0 && tick >= 0 && r < m_census.rowCount(); ++r)
        if (!m_census.text(r, ward).isEmpty() && m_census.text(r, tick) == u"Y")
            out << m_census.text(r, ward);
    return out;
}

// Goes through the model's setData on column 0, the tick column, instead of writing m_census
// directly. Every row with that ward code is changed.
void AllWardsTab::setWardTicked(const QString& ward, bool ticked)
{
    const int w = m_census.columnIndex(QStringLiteral("ward"));
    for (int r = 0; w >= 0 && r < m_census.rowCount(); ++r)
        if (m_census.text(r, w) == ward)
            m_censusModel->setData(m_censusModel->index(r, 0), ticked ? Qt::Checked : Qt::Unchecked,
                                   Qt::CheckStateRole);
}

// The census queries are keyed by the weekday derived from the chosen date, not by the date
// itself.
QString AllWardsTab::weekday() const
{
    return WeekdayNumber(allwards_date->date());
}

// With no meal chosen this throws KitchenError; every caller here runs inside RunHandler.
QString AllWardsTab::meal() const
{
    const std::optional<QString> m = allwards_meal->value();
    if (!m)
        throw KitchenError(QStringLiteral("ไม่ได้เลือกมื้ออาหาร"));
    return *m;
}

// Lists are loaded first when needed, so a census is never built before a meal can be chosen.
void AllWardsTab::showCensus()
{
    if (!m_listsLoaded)
        reloadLists();
    const QString mealCode = meal();
    const QString wd = weekday();
    const QDateTime readAt = Now();
    // Loaded aside first, so that a failing query leaves the grids as they were.
    MemoryTable census;
    LoadCensus(mealCode, wd, {}, census);
    AppendCensusTotals(census);
    MemoryTable noOrder;
    LoadNoOrder(mealCode, wd, {}, noOrder);
    // Every read before the grids change: the message pump before each statement would
    // otherwise paint the new census once without its change counts and again with them.
    readChangeCounts();
    // withTicks reads the current m_census before it is replaced; that is how ticks survive a
    // refresh.
    m_census = withTicks(census, m_census);
    m_noOrder = std::move(noOrder);
    // The models are reset only after both tables are replaced, so neither view sees a
    // half-updated table.
    m_censusModel->reset();
    m_noOrderModel->reset();
    noorder_grid->refreshFooter();
    // Tab 1 is the no-order page; its title carries the number of patients in the list.
    census_pages->setTabText(
        1, QStringLiteral("ผู้ป่วยที่ยังไม่มีรายการอาหาร (%1)").arg(m_noOrder.rowCount()));
    census_when->setText(thaiDay(allwards_date->date()) + QStringLiteral("   มื้อ") +
                         allwards_meal->shownText() + QStringLiteral("   ข้อมูล ณ ") +
                         readAt.time().toString(QStringLiteral("HH:mm")));
    // Runs after withTicks, because the changes and specials columns exist only from then on.
    putChangeCounts();
    // The row count may have changed, so the split between the blocks is worked out again.
    arrangeCensusBlocks();
    emit censusShown();
}

// m_arranging stops re-entry: the width and layout changes below can resize the census page, which
// calls this again through eventFilter. The scope guard clears the flag even when a step throws.
void AllWardsTab::arrangeCensusBlocks()
{
    if (m_arranging)
        return;
    m_arranging = true;
    const auto done = qScopeGuard([this] { m_arranging = false; });
    QTableView* first = census_grid->view();
    QTableView* second = census_grid2->view();
    const int rows = m_censusModel->rowCount();
    const int rowHeight = first->verticalHeader()->defaultSectionSize();
    // Height left for rows is the grid's height minus the column header and both frame edges.
    const int height =
        census_grid->height() - first->horizontalHeader()->height() - 2 * first->frameWidth();
    const bool two = rows > 0 && rows * rowHeight > height;
    // Example: 41 rows of 20 pixels against 600 pixels gives 820 > 600, so two blocks. The first
    // takes (41+1)/2 = 21 rows and the second 20; 21×20 = 420 fits, so neither scrolls.
    m_firstBlockRows = two ? (rows + 1) / 2 : rows;
    // A block that still does not fit scrolls: its scroll bar takes width of its own.
    const bool scrolls = m_firstBlockRows * rowHeight > height;
    for (int r = 0; r < rows; ++r) {
        first->setRowHidden(r, r >= m_firstBlockRows);
        second->setRowHidden(r, r < m_firstBlockRows);
    }
    census_grid2->setVisible(two);
    // Each column as wide as its widest text in either block (headers included), so the
    // two blocks line up and nothing is cut.
    first->resizeColumnsToContents();
    second->resizeColumnsToContents();
    int width = 2 * first->frameWidth();
    for (int c = 0; c < m_censusModel->columnCount(); ++c) {
        // The second block's widths count only while it is shown.
        const int w = std::max(first->columnWidth(c), two ? second->columnWidth(c) : 0);
        first->setColumnWidth(c, w);
        second->setColumnWidth(c, w);
        width += w;
    }
    if (scrolls)
        width += first->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, first);
    // The fixed width keeps the blocks at their content width; the stretch after them takes the
    // rest of the row.
    census_grid->setFixedWidth(width);
    census_grid2->setFixedWidth(width);
    // Placed now, not at the next layout pass: what is shown is what was arranged.
    census_grid->parentWidget()->layout()->activate();
    first->doItemsLayout();
    second->doItemsLayout();
}

// Fills a MealRunRequest from the tab's date, meal, weekday and ticked wards. Stickers go to
// RunStickers and every other kind to PrintMealDocuments.
void AllWardsTab::printRun(MealRunKind kind)
{
    RunHandler([&] {
        // An empty census means nothing could be ticked, so it is loaded first. meal() below still
        // throws when no meal is chosen.
        if (m_census.rowCount() == 0)
            showCensus();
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
        // A run that produced no pages gets a message instead of silence.
        if (outcome.run.pages.pages.isEmpty()) {
            ShowMessage(QStringLiteral("ไม่มีรายการอาหารของหอผู้ป่วยที่เลือกในมื้อนี้"));
            return;
        }
        // Only a sticker run rereads the counts, so the changes column reflects the run just made.
        if (kind == MealRunKind::Stickers)
            showChangeCounts();
    });
}

void AllWardsTab::showChangeCounts()
{
    readChangeCounts();
    putChangeCounts();
}

// Both hashes are cleared first, so with no meal chosen both stay empty. Otherwise they are filled
// with the counts since the last run for the chosen meal and date.
void AllWardsTab::readChangeCounts()
{
    RunHandler([this] {
        m_changeCounts.clear();
        m_specialCounts.clear();
        if (const std::optional<QString> m = allwards_meal->value()) {
            WardTrayCounts counts =
                WardTrayCountsSinceLastRun(WindowStore(), *m, allwards_date->date());
            m_changeCounts = std::move(counts.changes);
            m_specialCounts = std::move(counts.specials);
        }
    });
}

// Zero counts are written as empty cells. The totals row takes the sum of the specials of the rows
// before it, so it must come after the wards. Example: A has 2 and B has 3, so the totals row
// shows 5. Nothing is written when the ward or changes column is missing.
void AllWardsTab::putChangeCounts()
{
    RunHandler([this] {
        const int ward = m_census.columnIndex(QStringLiteral("ward"));
        const int changes = m_census.columnIndex(kChanges);
        const int specials = m_census.columnIndex(kSpecials);
        int allSpecials = 0;
        for (int r = 0; ward >= 0 && changes >= 0 && r < m_census.rowCount(); ++r) {
            const QString code = m_census.text(r, ward);
            const int n = m_changeCounts.value(code);
            m_census.setValue(r, changes, n > 0 ? QVariant(n) : QVariant());
            // The totals row (no ward code) sums the wards' special trays.
            const int s = code.isEmpty() ? allSpecials : m_specialCounts.value(code);
            allSpecials += code.isEmpty() ? 0 : s;
            if (specials >= 0)
                m_census.setValue(r, specials, s > 0 ? QVariant(s) : QVariant());
        }
        // The counts are not user edits, so the change tracking is cleared. Only the two count
        // columns are then reported to the views.
        m_census.clearChanges();
        m_censusModel->fieldsChanged({kChanges, kSpecials});
    });
}

// Opens a preview of the ticked wards' special trays for the chosen meal and date. An empty ward
// list gets a message instead.
void AllWardsTab::printSpecials()
{
    RunHandler([&] {
        if (m_census.rowCount() == 0)
            showCensus();
        const QStringList wards = tickedWards();
        if (wards.isEmpty()) {
            ShowMessage(QStringLiteral("ไม่ได้เลือกหอผู้ป่วย"));
            return;
        }
        const QString mealCode = meal();
        const QDate day = allwards_date->date();
        const QList<SpecialTray> trays = SpecialTrays(WindowStore(), mealCode, day, wards);
        PreviewSink preview;
        preview.print(BuildSpecialsList(trays, mealCode, day), SpecialsTemplate());
    });
}

// Asks for the meal before the wards, so a missing meal raises its error first. When nothing
// changed, the message lists each unconfirmed ledger row with ward, bed, patient and reason, one
// per line.
void AllWardsTab::printChanges()
{
    RunHandler([&] {
        if (m_census.rowCount() == 0)
            showCensus();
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
        // After a change run the counts are reread, so the census shows what remains.
        showChangeCounts();
    });
}

} // namespace galloran
