/*
 * Builds the kitchen's production sheet for one date and one meal or the whole day, and shows one
 * grid row per dish. The sheet comes from the kitchen store through a freshly loaded tray checker.
 * showSheet keeps both the checker and the sheet, and saveActuals, setMargin and printSheet work
 * from them. Grid row r always stands for m_sheet.dishes[r], so saving actuals and setting margins
 * pick a dish by row number. Staff enter only the made, left and temperature cells. Saving them
 * needs a sheet shown first; without one the save silently does nothing.
 */
#include "kitchen/ProductionTab.h"

#include "data/Clock.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/Workstation.h"
#include "kitchen/WindowRuns.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/export/GridExport.h"
#include "reports/dialogs/ThaiDateEdit.h"
#include "thai/ThaiDate.h"
#include "ui/Handler.h"
#include "ui/ModalSeam.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

// Makes a push button owned by `parent` and gives it an object name, as every widget in this tab
// gets one.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A grid column: `name` is the key that column() looks up, and `caption` is the header text shown.
struct Column {
    const char* name;
    const char* caption;
};

// The figures first, next to the dish; the long texts (by diet, by texture) last.
const Column kColumns[] = {
    {"meal", "มื้อ"},
    {"area", "หมวด"},
    {"dish", "รายการอาหาร"},
    {"to_make", "ต้องทำ"},
    {"moved", "เปลี่ยน"},
    {"planned", "ตามเมนู"},
    {"as_substitute", "ทดแทน"},
    {"allergen_free", "ผู้แพ้อาหาร"},
    {"held", "ระงับ"},
    {"spare", "สำรอง"},
    {"made", "ทำจริง"},
    {"left", "เหลือ"},
    {"temperature", "อุณหภูมิ"},
    {"last_time", "ครั้งก่อน"},
    {"by_level", "ระดับเนื้อ (IDDSI)"},
    {"by_diet", "ตามชนิดอาหาร"},
};

// Cells are read-only unless `editable` is set. Only values stored as Int are centred, so a
// planned count of 12 is centred while the dish name stays left-aligned.
QTableWidgetItem* cell(const QVariant& value, bool editable = false)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    if (value.typeId() == QMetaType::Int)
        item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Reads an entered count. An absent or blank cell gives no value with *ok true, meaning nothing
// was entered. " 7 " gives 7. "-1" or "abc" gives no value with *ok false.
std::optional<int> wholeNumber(const QTableWidgetItem* item, bool* ok)
{
    *ok = true;
    const QString text = item ? item->text().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (!isNumber || n < 0) {
        *ok = false;
        return std::nullopt;
    }
    return n;
}

} // namespace

ProductionTab::ProductionTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("productionTab"));
    // m_columns keeps kColumns' order, so column(name) and the header captions built below share
    // the same index for each column.
    for (const Column& c : kColumns)
        m_columns << QString::fromLatin1(c.name);

    production_date = new ThaiDateEdit(this);
    production_date->setObjectName(QStringLiteral("production_date"));
    // The sheet defaults to tomorrow, the day being prepared for.
    production_date->setDate(Today().addDays(1));
    production_meal = new QComboBox(this);
    production_meal->setObjectName(QStringLiteral("production_meal"));
    production_meal->setMinimumContentsLength(8);
    production_show = button(QStringLiteral("แสดง"), "production_show", this);
    production_summary = new QLabel(this);
    production_summary->setObjectName(QStringLiteral("production_summary"));
    production_summary->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("วันที่"), this));
    top->addWidget(production_date);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("มื้อ"), this));
    top->addWidget(production_meal);
    top->addWidget(production_show);
    top->addSpacing(8);
    top->addWidget(production_summary, 1);

    production_grid = new QTableWidget(0, int(m_columns.size()), this);
    production_grid->setObjectName(QStringLiteral("production_grid"));
    QStringList captions;
    for (const Column& c : kColumns)
        captions << QString::fromUtf8(c.caption);
    production_grid->setHorizontalHeaderLabels(captions);
    production_grid->verticalHeader()->setVisible(false);
    production_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Any trigger may start an edit, but cell() grants ItemIsEditable only to made, left and
    // temperature, so only those three accept input.
    production_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    production_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    print_sheet = button(QStringLiteral("พิมพ์ใบสั่งผลิต"), "print_sheet", this);
    print_pull = button(QStringLiteral("พิมพ์ใบเบิกวัตถุดิบ"), "print_pull", this);
    export_sheet = button(QStringLiteral("ส่งออก Excel"), "export_sheet", this);
    save_actuals = button(QStringLiteral("บันทึกผลการผลิต"), "save_actuals", this);
    set_margin = button(QStringLiteral("ตั้งค่าสำรอง..."), "set_margin", this);
    import_recipes = button(QStringLiteral("นำเข้าสูตรอาหาร (CSV)..."), "import_recipes", this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(import_recipes);
    bottom->addWidget(set_margin);
    bottom->addStretch(1);
    bottom->addWidget(save_actuals);
    bottom->addWidget(export_sheet);
    bottom->addWidget(print_pull);
    bottom->addWidget(print_sheet);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(production_grid, 1);
    lay->addLayout(bottom);

    connect(production_show, &QPushButton::clicked, this, [this] { RunHandler([this] { showSheet(); }); });
    connect(print_sheet, &QPushButton::clicked, this, [this] { RunHandler([this] { printSheet(false); }); });
    connect(print_pull, &QPushButton::clicked, this, [this] { RunHandler([this] { printSheet(true); }); });
    connect(export_sheet, &QPushButton::clicked, this, [this] { RunHandler([this] { exportSheet(); }); });
    connect(save_actuals, &QPushButton::clicked, this, [this] { RunHandler([this] { saveActuals(); }); });
    connect(set_margin, &QPushButton::clicked, this, [this] { RunHandler([this] { setMargin(); }); });
    connect(import_recipes, &QPushButton::clicked, this, [this] { RunHandler([this] { importRecipes(); }); });
}

ProductionTab::~ProductionTab() = default;

int ProductionTab::column(const QString& name) const
{
    return int(m_columns.indexOf(name));
}

// Refills the meal list from the meal table and appends the whole-day entry "all" last. The
// previous choice is found again by its code and kept; if it is gone, the first meal is chosen.
void ProductionTab::reloadLists()
{
    const QVariant chosen = production_meal->currentData();
    production_meal->clear();
    MemoryTable meals;
    GetSQLData(QStringLiteral("select meal, name from meal order by meal"), meals);
    for (int r = 0; r < meals.rowCount(); ++r)
        production_meal->addItem(meals.value(r, 1).toString(), meals.value(r, 0).toString());
    production_meal->addItem(QStringLiteral("ทั้งวัน"), QStringLiteral("all"));
    const int i = production_meal->findData(chosen);
    production_meal->setCurrentIndex(i >= 0 ? i : 0);
}

// "all" expands to every meal code in the list. For example, a list of B, L, D and all gives [B,
// L, D]; any other choice gives just that one code.
QStringList ProductionTab::chosenMeals() const
{
    const QString meal = production_meal->currentData().toString();
    if (meal != u"all")
        return {meal};
    QStringList all;
    for (int i = 0; i < production_meal->count(); ++i)
        if (production_meal->itemData(i).toString() != u"all")
            all << production_meal->itemData(i).toString();
    return all;
}

// Fills the meal list on first use if it is still empty. Each call loads a new checker, so the
// sheet reflects the store as it is at that moment.
void ProductionTab::showSheet()
{
    if (production_meal->count() == 0)
        reloadLists();
    KitchenStore& store = WindowStore();
    m_checker = LoadTrayChecker(store);
    m_sheet = BuildProductionSheet(store, *m_checker, {production_date->date(), chosenMeals(), {}});
    // ProductionRows is read with the same row index as m_sheet.dishes, so the two must stay in
    // step.
    const MemoryTable rows = ProductionRows(m_sheet);
    // Clearing to zero rows first drops the old items. Because of this, every call also empties
    // any made, left or temperature values typed but not yet saved.
    production_grid->setRowCount(0);
    production_grid->setRowCount(int(m_sheet.dishes.size()));
    for (int r = 0; r < m_sheet.dishes.size(); ++r) {
        const DishProduction& d = m_sheet.dishes.at(r);
        const auto set = [&](const char* name, const QVariant& v, bool editable = false) {
            production_grid->setItem(r, column(QString::fromLatin1(name)), cell(v, editable));
        };
        set("meal", d.mealName);
        set("area", d.area);
        set("dish", d.dish);
        set("by_diet", rows.text(r, QStringLiteral("by_diet")));
        set("by_level", rows.text(r, QStringLiteral("by_level")));
        set("planned", d.planned);
        set("as_substitute", d.asSubstitute);
        set("allergen_free", d.allergenFree);
        set("held", d.held);
        set("spare", d.spare);
        set("to_make", d.toMake());
        set("moved", d.movedText());
        set("last_time", rows.text(r, QStringLiteral("last_time")));
        set("made", QString(), true);
        set("left", QString(), true);
        set("temperature", QString(), true);
        QFont bold = production_grid->font();
        bold.setBold(true);
        // The to-make figure is bold, and a non-empty moved text is shown in dark red so changes
        // stand out.
        production_grid->item(r, column(QStringLiteral("to_make")))->setFont(bold);
        if (!d.movedText().isEmpty())
            production_grid->item(r, column(QStringLiteral("moved")))->setForeground(QColor(0xb0, 0, 0));
    }
    // The meal column is shown only when the sheet spans two or more meals.
    production_grid->setColumnHidden(column(QStringLiteral("meal")), m_sheet.meals.size() < 2);
    QString summary = QStringLiteral("%1   ถาดที่มีอาหาร %2   ระงับ %3   ไม่มีถาด %4")
                          .arg(ThaiShownDate(m_sheet.date))
                          .arg(m_sheet.trays)
                          .arg(m_sheet.held)
                          .arg(m_sheet.noTray);
    // The no-menu count and the count of dishes without a recipe are added to the summary only
    // when they are non-zero.
    if (m_sheet.noMenu > 0)
        summary += QStringLiteral("   ไม่มีเมนู %1").arg(m_sheet.noMenu);
    if (!m_sheet.dishesWithoutRecipe.isEmpty())
        summary += QStringLiteral("   ยังไม่มีสูตร %1 รายการ").arg(m_sheet.dishesWithoutRecipe.size());
    production_summary->setText(summary);
}

void ProductionTab::printSheet(bool pullList)
{
    // Rebuilding first means the printout matches the store's current orders. Like any showSheet
    // call, it also clears unsaved entries in the grid.
    showSheet(); // the orders as they are now
    PreviewSink preview;
    const PageModel pages = pullList ? BuildPullListPages(m_sheet) : BuildProductionPages(m_sheet);
    const auto printed = preview.print(pages, pullList ? PullListTemplate() : ProductionTemplate());
    // A sheet counts as printed only when the preview printed it: the next sheet shows
    // what moved against it.
    if (printed && !pullList)
        RecordProductionPrinted(WindowStore(), m_sheet);
}

// Exports only the columns that are not hidden, in grid order. Each cell's DisplayRole value is
// exported as it stands, so numbers stay numbers, and a missing item becomes a null value.
void ProductionTab::exportSheet()
{
    SheetData sheet;
    for (int c = 0; c < production_grid->columnCount(); ++c)
        if (!production_grid->isColumnHidden(c))
            sheet.columns << SheetColumn{production_grid->horizontalHeaderItem(c)->text()};
    for (int r = 0; r < production_grid->rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < production_grid->columnCount(); ++c)
            if (!production_grid->isColumnHidden(c)) {
                const QTableWidgetItem* item = production_grid->item(r, c);
                row << (item ? item->data(Qt::DisplayRole) : QVariant());
            }
        sheet.rows << row;
    }
    ExportSheetToExcel(sheet);
}

// Builds one actual for each dish row. It stops at the first row whose made or left count is
// invalid, shows an error and saves nothing at all. The checker passed on is the one loaded
// together with the shown sheet.
void ProductionTab::saveActuals()
{
    if (!m_checker || m_sheet.dishes.isEmpty())
        return;
    QList<ProductionActual> actuals;
    for (int r = 0; r < m_sheet.dishes.size(); ++r) {
        const DishProduction& d = m_sheet.dishes.at(r);
        bool madeOk = true, leftOk = true;
        ProductionActual a;
        a.date = m_sheet.date;
        a.meal = d.meal;
        a.dish = d.dish;
        // A blank made or left cell is saved as no value, not as zero.
        a.made = wholeNumber(production_grid->item(r, column(QStringLiteral("made"))), &madeOk);
        a.left = wholeNumber(production_grid->item(r, column(QStringLiteral("left"))), &leftOk);
        const QTableWidgetItem* t = production_grid->item(r, column(QStringLiteral("temperature")));
        a.temperature = t ? t->text().trimmed() : QString();
        if (!madeOk || !leftOk) {
            ShowErrorBox(QStringLiteral("\"%1\": ทำจริงและเหลือต้องเป็นจำนวนเต็มตั้งแต่ 0 ขึ้นไป").arg(d.dish));
            return;
        }
        actuals << a;
    }
    SaveProductionActuals(WindowStore(), *m_checker, actuals, SignedInName());
    ShowMessage(QStringLiteral("บันทึกผลการผลิตแล้ว"));
}

// Works on the selected grid row, which by the row invariant is dish r of the sheet. Without a
// selection it only asks the user to choose a dish.
void ProductionTab::setMargin()
{
    const int r = production_grid->currentRow();
    if (r < 0 || r >= m_sheet.dishes.size()) {
        ShowMessage(QStringLiteral("เลือกรายการอาหารในตารางก่อน"));
        return;
    }
    const DishProduction& d = m_sheet.dishes.at(r);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("marginDialog"));
    dialog.setWindowTitle(QStringLiteral("ตั้งค่าสำรอง"));
    auto* forDish = new QRadioButton(QStringLiteral("อาหารนี้: %1").arg(d.dish), &dialog);
    forDish->setObjectName(QStringLiteral("marginForDish"));
    auto* forArea = new QRadioButton(QStringLiteral("ทั้งหมวด: %1").arg(d.area), &dialog);
    forArea->setObjectName(QStringLiteral("marginForArea"));
    // A dish with no area can only get a margin of its own.
    forArea->setEnabled(!d.area.isEmpty());
    forDish->setChecked(true);
    auto* kind = new QComboBox(&dialog);
    kind->setObjectName(QStringLiteral("marginKind"));
    // The item data records the margin kind: true means a percentage of the to-make count, false
    // means a fixed number of portions.
    kind->addItem(QStringLiteral("ร้อยละของจำนวนที่ต้องทำ"), true);
    kind->addItem(QStringLiteral("จำนวนที่ (ที่)"), false);
    auto* value = new QDoubleSpinBox(&dialog);
    value->setObjectName(QStringLiteral("marginValue"));
    value->setRange(0, 1000);
    value->setDecimals(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow(forDish);
    form->addRow(forArea);
    form->addRow(QStringLiteral("สำรอง"), kind);
    form->addRow(QStringLiteral("ค่า"), value);
    form->addRow(buttons);
    if (ExecModal(&dialog) != QDialog::Accepted)
        return;
    const bool area = forArea->isChecked();
    // The margin is keyed by the area name or the dish name according to the scope chosen. For
    // example, choosing the area with a percentage of 10 saves Area, d.area, true, 10.0.
    SaveSpareMargin(WindowStore(), {area ? SpareMargin::Scope::Area : SpareMargin::Scope::Dish,
                                    area ? d.area : d.dish, kind->currentData().toBool(),
                                    value->value()});
    // Rebuilds the sheet so the new spare counts appear at once.
    showSheet();
}

void ProductionTab::importRecipes()
{
    QFileDialog dialog(this, QStringLiteral("นำเข้าสูตรอาหาร"), QString(),
                       QStringLiteral("CSV (*.csv);;ทุกไฟล์ (*)"));
    dialog.setObjectName(QStringLiteral("recipeFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // A cancelled dialog, or one with no file chosen, imports nothing.
    if (ExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    try {
        // Reports how many dishes and ingredients were imported, and names any dishes that were
        // not found in the dish list.
        const RecipeImportResult r = ImportRecipesCsv(WindowStore(), dialog.selectedFiles().first());
        QString text = QStringLiteral("นำเข้าสูตรอาหาร %1 รายการ วัตถุดิบ %2 รายการ").arg(r.dishes).arg(r.ingredients);
        if (!r.unknownDishes.isEmpty())
            text += QStringLiteral("\nไม่มีในรายการอาหาร: ") + r.unknownDishes.join(QStringLiteral(", "));
        ShowMessage(text);
    } catch (const RecipeImportError& e) {
        QStringList lines = e.lineErrors();
        // Shows at most 20 line errors. For example, 25 errors show the first 20 followed by "...
        // อีก 5 บรรทัด".
        if (lines.size() > 20) {
            const qsizetype more = lines.size() - 20;
            lines = lines.mid(0, 20);
            lines << QStringLiteral("... อีก %1 บรรทัด").arg(more);
        }
        ShowErrorBox(QStringLiteral("ไม่ได้นำเข้าสูตรอาหาร (ไม่มีการเปลี่ยนแปลง): %1\n%2")
                         .arg(e.message(), lines.join(u'\n')));
        return;
    }
    // A sheet already on screen is rebuilt so recipe-dependent figures refresh. If none has been
    // shown yet, nothing is built.
    if (production_grid->rowCount() > 0)
        showSheet();
}

} // namespace galloran
