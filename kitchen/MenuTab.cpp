/*
 * Builds a four-page editor over the kitchen menu held in the window's store: day menus, dishes,
 * diet-item textures and confirmed patient restrictions. The first time the tab is shown it calls
 * reload. reload reads the store into m_menu, fills the meal and diet pick lists from the hospital
 * database when one is configured, then refills the grids and the current day's dish list.
 * Choosing a grid row copies that record into the form below it. Each save or remove button writes
 * through a store function and calls reload again, so the grids always show what the store holds.
 * The level boxes carry an optional level as item data, with an invalid QVariant meaning none.
 */
#include "kitchen/MenuTab.h"

#include "data/DSDM.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "kitchen/WindowRuns.h"
#include "ui/Handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

// Monday comes first: cycle day d from 1 to 7 takes kDayNames[d - 1].
const QStringList kDayNames{QStringLiteral("จันทร์"), QStringLiteral("อังคาร"),
                            QStringLiteral("พุธ"),    QStringLiteral("พฤหัสบดี"),
                            QStringLiteral("ศุกร์"),  QStringLiteral("เสาร์"),
                            QStringLiteral("อาทิตย์")};

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Returns the same pointer, so creating a widget and naming it fit in one expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A level chooser: "ไม่ระบุ" (none), then lo..hi with their IDDSI names.
QComboBox* levelBox(bool food, const char* name, QWidget* parent)
{
    auto* box = named(new QComboBox(parent), name);
    // The "none" item carries an invalid QVariant, which levelOf turns into nullopt.
    box->addItem(QStringLiteral("ไม่ระบุ"), QVariant());
    static const QStringList foods{QStringLiteral("3 เหลว/ปั่นละเอียด"), QStringLiteral("4 บดละเอียด"),
                                   QStringLiteral("5 สับละเอียดชุ่ม"), QStringLiteral("6 นุ่มชิ้นเล็ก"),
                                   QStringLiteral("7 ปกติ")};
    static const QStringList drinks{QStringLiteral("0 ใส"), QStringLiteral("1 ข้นเล็กน้อย"),
                                    QStringLiteral("2 ข้นน้อย"), QStringLiteral("3 ข้นปานกลาง"),
                                    QStringLiteral("4 ข้นมาก")};
    const QStringList& names = food ? foods : drinks;
    // The five names get data lo, lo+1, …, lo+4 in list order.
    const int lo = food ? kFoodLevelMin : kDrinkLevelMin;
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names[i], lo + i);
    return box;
}

std::optional<int> levelOf(const QComboBox* box)
{
    const QVariant v = box->currentData();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

void showLevel(QComboBox* box, const std::optional<int>& level)
{
    // A level with no matching item falls back to index 0, the "none" entry.
    const int i = level ? box->findData(*level) : 0;
    box->setCurrentIndex(i < 0 ? 0 : i);
}

QString levelText(const std::optional<int>& level)
{
    return level ? QString::number(*level) : QString();
}

// Worked example: "A, ,B,," gives ["A", "B"]. Empty parts and blank parts are both dropped, and
// every kept part is trimmed.
QStringList listOf(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    return out;
}

void setRow(QTableWidget* grid, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Grid cells are read-only; changes go through the form fields and their save buttons.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, c, item);
    }
}

QTableWidget* grid(const QStringList& headers, const char* name, QWidget* parent)
{
    auto* g = named(new QTableWidget(0, int(headers.size()), parent), name);
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}

// A pick list of the hospital's codes and names ("code name" shown, code kept).
void fillCodes(QComboBox* box, const QString& sql)
{
    // The previously chosen code is restored after the refill. Each index change here also fires
    // the connected showMenuEntry for the meal and diet boxes.
    const QString keep = box->currentData().toString();
    box->clear();
    MemoryTable t;
    GetSQLData(sql, t);
    for (int r = 0; r < t.rowCount(); ++r)
        box->addItem(t.text(r, 0) + QStringLiteral(" ") + t.text(r, 1), t.text(r, 0));
    const int i = box->findData(keep);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

// The inverse of AllergensOf. For example, {CRUSTACEANS, กุ้ง, false} and {SESAME, "", true} give
// "CRUSTACEANS:กุ้ง, SESAME?".
QString MenuTab::AllergenText(const QList<DishAllergen>& allergens)
{
    QStringList parts;
    for (const DishAllergen& a : allergens)
        parts << a.group + (a.ingredient.isEmpty() ? QString() : u':' + a.ingredient) +
                     (a.mayContain ? QStringLiteral("?") : QString());
    return parts.join(QStringLiteral(", "));
}

// Example: "crustaceans:กุ้ง, sesame?" gives groups CRUSTACEANS and SESAME, the second marked
// may-contain. The "?" is removed before splitting on the first colon, and a part with an empty
// group such as ":x" is dropped.
QList<DishAllergen> MenuTab::AllergensOf(const QString& text)
{
    QList<DishAllergen> out;
    for (QString part : listOf(text)) {
        DishAllergen a;
        a.mayContain = part.endsWith(u'?');
        if (a.mayContain)
            part.chop(1);
        a.group = part.section(u':', 0, 0).trimmed().toUpper();
        a.ingredient = part.section(u':', 1).trimmed();
        if (!a.group.isEmpty())
            out << a;
    }
    return out;
}

MenuTab::MenuTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("menu_tab"));
    menu_pages = named(new QTabWidget(this), "menu_pages");

    // The menu of a day.
    auto* dayPage = new QWidget(this);
    menu_day = named(new QComboBox(dayPage), "menu_day");
    // Fourteen cycle days with data "1".."14"; days 8–14 are labelled as the second week of the
    // 14-day cycle.
    for (int d = 1; d <= 14; ++d)
        menu_day->addItem(d <= 7 ? QStringLiteral("วันที่ %1 (%2)").arg(d).arg(kDayNames[d - 1])
                                 : QStringLiteral("วันที่ %1 (รอบ 14 วัน)").arg(d),
                          QString::number(d));
    menu_date = named(new QLineEdit(dayPage), "menu_date");
    menu_date->setPlaceholderText(QStringLiteral("หรือเฉพาะวันที่ ปปปป-ดด-วว (ค.ศ.)"));
    menu_meal = named(new QComboBox(dayPage), "menu_meal");
    menu_diet = named(new QComboBox(dayPage), "menu_diet");
    menu_dishes = named(new QListWidget(dayPage), "menu_dishes");
    menu_add_dish = named(new QComboBox(dayPage), "menu_add_dish");
    menu_add = button(QStringLiteral("เพิ่มอาหาร"), "menu_add", dayPage);
    menu_remove = button(QStringLiteral("เอาออก"), "menu_remove", dayPage);
    menu_save = button(QStringLiteral("บันทึกเมนู"), "menu_save", dayPage);
    auto* dayForm = new QFormLayout;
    dayForm->addRow(QStringLiteral("วันในรอบเมนู"), menu_day);
    dayForm->addRow(QStringLiteral("เฉพาะวันที่"), menu_date);
    dayForm->addRow(QStringLiteral("มื้อ"), menu_meal);
    dayForm->addRow(QStringLiteral("ประเภทอาหาร"), menu_diet);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(menu_add_dish, 1);
    addRow->addWidget(menu_add);
    addRow->addWidget(menu_remove);
    addRow->addWidget(menu_save);
    auto* dayLay = new QVBoxLayout(dayPage);
    dayLay->addLayout(dayForm);
    dayLay->addWidget(menu_dishes, 1);
    dayLay->addLayout(addRow);

    // The dishes.
    auto* dishPage = new QWidget(this);
    dish_grid = grid({QStringLiteral("อาหาร"), QStringLiteral("ระดับอาหาร"), QStringLiteral("ระดับเครื่องดื่ม"),
                      QStringLiteral("สารก่อภูมิแพ้"), QStringLiteral("เหมาะกับ"), QStringLiteral("อาหารแทน")},
                     "dish_grid", dishPage);
    dish_name = named(new QLineEdit(dishPage), "dish_name");
    dish_food = levelBox(true, "dish_food", dishPage);
    dish_drink = levelBox(false, "dish_drink", dishPage);
    dish_allergens = named(new QLineEdit(dishPage), "dish_allergens");
    dish_allergens->setPlaceholderText(QStringLiteral("เช่น CRUSTACEANS:กุ้ง, SESAME? (? = อาจมี)"));
    dish_suits = named(new QLineEdit(dishPage), "dish_suits");
    dish_suits->setPlaceholderText(QStringLiteral("รหัสประเภทอาหาร คั่นด้วย , (ว่าง = ทุกประเภท)"));
    dish_subs = named(new QLineEdit(dishPage), "dish_subs");
    dish_subs->setPlaceholderText(QStringLiteral("ชื่ออาหารแทน เรียงตามลำดับที่เลือกก่อน คั่นด้วย ,"));
    dish_save = button(QStringLiteral("บันทึกอาหาร"), "dish_save", dishPage);
    dish_remove = button(QStringLiteral("ลบอาหาร"), "dish_remove", dishPage);
    auto* dishForm = new QFormLayout;
    dishForm->addRow(QStringLiteral("ชื่ออาหาร"), dish_name);
    dishForm->addRow(QStringLiteral("ระดับเนื้ออาหาร (IDDSI)"), dish_food);
    dishForm->addRow(QStringLiteral("ระดับความข้นเครื่องดื่ม"), dish_drink);
    dishForm->addRow(QStringLiteral("กลุ่มสารก่อภูมิแพ้"), dish_allergens);
    dishForm->addRow(QStringLiteral("เหมาะกับประเภทอาหาร"), dish_suits);
    dishForm->addRow(QStringLiteral("อาหารแทน"), dish_subs);
    auto* dishButtons = new QHBoxLayout;
    dishButtons->addWidget(dish_save);
    dishButtons->addWidget(dish_remove);
    dishButtons->addStretch(1);
    auto* dishLay = new QVBoxLayout(dishPage);
    dishLay->addWidget(dish_grid, 1);
    dishLay->addLayout(dishForm);
    dishLay->addLayout(dishButtons);

    // The diet items' textures.
    auto* texturePage = new QWidget(this);
    texture_grid = grid({QStringLiteral("รหัส"), QStringLiteral("ประเภทอาหาร"), QStringLiteral("ระดับอาหาร"),
                         QStringLiteral("ระดับเครื่องดื่ม"), QStringLiteral("ไม่ส่งถาด")},
                        "texture_grid", texturePage);
    texture_food = levelBox(true, "texture_food", texturePage);
    texture_drink = levelBox(false, "texture_drink", texturePage);
    texture_no_tray = named(new QCheckBox(QStringLiteral("ไม่ส่งถาด (งดอาหาร, ให้ทางสาย)"), texturePage),
                            "texture_no_tray");
    texture_save = button(QStringLiteral("บันทึก"), "texture_save", texturePage);
    auto* textureForm = new QFormLayout;
    textureForm->addRow(QStringLiteral("ระดับเนื้ออาหารสูงสุด"), texture_food);
    textureForm->addRow(QStringLiteral("ความข้นเครื่องดื่มอย่างน้อย"), texture_drink);
    textureForm->addRow(QString(), texture_no_tray);
    textureForm->addRow(QString(), texture_save);
    auto* textureLay = new QVBoxLayout(texturePage);
    textureLay->addWidget(texture_grid, 1);
    textureLay->addLayout(textureForm);

    // The confirmed restrictions.
    auto* restrictionPage = new QWidget(this);
    restriction_grid = grid({QStringLiteral("HN"), QStringLiteral("กลุ่มที่แพ้"), QStringLiteral("ระดับอาหาร"),
                             QStringLiteral("ระดับเครื่องดื่ม"), QStringLiteral("ข้อความที่อ่าน"),
                             QStringLiteral("ยืนยันโดย"), QStringLiteral("เมื่อ")},
                            "restriction_grid", restrictionPage);
    restriction_hn = named(new QLineEdit(restrictionPage), "restriction_hn");
    restriction_groups = named(new QLineEdit(restrictionPage), "restriction_groups");
    restriction_groups->setPlaceholderText(QStringLiteral("รหัสกลุ่ม คั่นด้วย , เช่น CRUSTACEANS, MILK"));
    restriction_food = levelBox(true, "restriction_food", restrictionPage);
    restriction_drink = levelBox(false, "restriction_drink", restrictionPage);
    restriction_note = named(new QLineEdit(restrictionPage), "restriction_note");
    restriction_note->setPlaceholderText(QStringLiteral("ข้อความแพ้อาหารที่อ่านแล้วตัดสิน"));
    restriction_save = button(QStringLiteral("ยืนยันข้อจำกัด"), "restriction_save", restrictionPage);
    restriction_remove = button(QStringLiteral("ลบ"), "restriction_remove", restrictionPage);
    auto* restrictionForm = new QFormLayout;
    restrictionForm->addRow(QStringLiteral("HN"), restriction_hn);
    restrictionForm->addRow(QStringLiteral("กลุ่มที่แพ้"), restriction_groups);
    restrictionForm->addRow(QStringLiteral("ระดับเนื้ออาหารสูงสุด"), restriction_food);
    restrictionForm->addRow(QStringLiteral("ความข้นเครื่องดื่มอย่างน้อย"), restriction_drink);
    restrictionForm->addRow(QStringLiteral("ข้อความที่อ่าน"), restriction_note);
    auto* restrictionButtons = new QHBoxLayout;
    restrictionButtons->addWidget(restriction_save);
    restrictionButtons->addWidget(restriction_remove);
    restrictionButtons->addStretch(1);
    auto* restrictionLay = new QVBoxLayout(restrictionPage);
    restrictionLay->addWidget(restriction_grid, 1);
    restrictionLay->addLayout(restrictionForm);
    restrictionLay->addLayout(restrictionButtons);

    menu_pages->addTab(dayPage, QStringLiteral("เมนูตามวัน"));
    menu_pages->addTab(dishPage, QStringLiteral("อาหาร"));
    menu_pages->addTab(texturePage, QStringLiteral("เนื้ออาหารตามประเภทอาหาร"));
    menu_pages->addTab(restrictionPage, QStringLiteral("ข้อจำกัดผู้ป่วย"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 2, 6, 2);
    lay->addWidget(menu_pages);

    // Changing the day, meal or diet rebuilds the dish list from m_menu, so dishes added but not
    // yet saved are dropped.
    for (QComboBox* box : {menu_day, menu_meal, menu_diet})
        connect(box, &QComboBox::currentIndexChanged, this,
                [this] { RunHandler([this] { showMenuEntry(); }); });
    connect(menu_date, &QLineEdit::editingFinished, this,
            [this] { RunHandler([this] { showMenuEntry(); }); });
    // A dish is added only if it is non-empty and not already in the list as an exact match.
    // Nothing is stored until menu_save.
    connect(menu_add, &QPushButton::clicked, this, [this] {
        const QString dish = menu_add_dish->currentText().trimmed();
        if (!dish.isEmpty() && menu_dishes->findItems(dish, Qt::MatchExactly).isEmpty())
            menu_dishes->addItem(dish);
    });
    // Deleting the item removes it from the list widget; with no current item this deletes a null
    // pointer and does nothing.
    connect(menu_remove, &QPushButton::clicked, this, [this] { delete menu_dishes->currentItem(); });
    connect(menu_save, &QPushButton::clicked, this, [this] { RunHandler([this] { saveMenuEntry(); }); });
    connect(dish_grid, &QTableWidget::itemSelectionChanged, this, [this] { showDish(); });
    connect(dish_save, &QPushButton::clicked, this, [this] { RunHandler([this] { saveDish(); }); });
    connect(dish_remove, &QPushButton::clicked, this, [this] { RunHandler([this] { removeDish(); }); });
    connect(texture_grid, &QTableWidget::itemSelectionChanged, this, [this] { showTexture(); });
    connect(texture_save, &QPushButton::clicked, this, [this] { RunHandler([this] { saveTexture(); }); });
    connect(restriction_grid, &QTableWidget::itemSelectionChanged, this, [this] { showRestriction(); });
    connect(restriction_save, &QPushButton::clicked, this,
            [this] { RunHandler([this] { saveRestriction(); }); });
    connect(restriction_remove, &QPushButton::clicked, this,
            [this] { RunHandler([this] { removeRestriction(); }); });
}

void MenuTab::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The store is read only on the first show; later shows keep m_menu until a save or remove
    // reloads it.
    if (!m_loaded)
        RunHandler([this] { reload(); });
}

void MenuTab::reload()
{
    m_menu = LoadKitchenMenu(WindowStore());
    m_loaded = true;
    // Without a configured database the meal and diet boxes keep their previous items. On a first
    // load they stay empty, so the texture grid has no rows.
    if (TDSDM::instance() && TDSDM::instance()->isConfigured()) {
        fillCodes(menu_meal, QStringLiteral("select meal, name from meal order by meal"));
        fillCodes(menu_diet, QStringLiteral("select nutrition_items_id, name from nutrition_items "
                                            "order by lpad(nutrition_items_id, 5, \"0\")"));
    }
    fillGrids();
    showMenuEntry();
}

QString MenuTab::chosenDay() const
{
    const QString date = menu_date->text().trimmed();
    // A typed date overrides the cycle day. Either way the text is matched by plain string
    // equality in showMenuEntry.
    return date.isEmpty() ? menu_day->currentData().toString() : date;
}

void MenuTab::fillGrids()
{
    // The sorted dish names fill both the add-dish chooser and the dish grid, so the two list the
    // same dishes.
    QStringList names = m_menu.dishes.keys();
    names.sort();
    menu_add_dish->clear();
    menu_add_dish->addItems(names);
    dish_grid->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        const Dish& d = m_menu.dishes[names[r]];
        setRow(dish_grid, r,
               {d.name, levelText(d.foodLevel), levelText(d.drinkLevel), AllergenText(d.allergens),
                d.suits.join(QStringLiteral(", ")), d.substitutes.join(QStringLiteral(", "))});
    }
    // Every diet item of the hospital, with the texture the store has for it.
    texture_grid->setRowCount(menu_diet->count());
    for (int r = 0; r < menu_diet->count(); ++r) {
        const QString item = menu_diet->itemData(r).toString();
        const DietTexture t = m_menu.textures.value(item, DietTexture{item, {}, {}, false});
        // The diet box shows "code name", and section(' ', 1) keeps everything after the first
        // space, the name.
        setRow(texture_grid, r,
               {item, menu_diet->itemText(r).section(u' ', 1), levelText(t.foodLevel),
                levelText(t.drinkLevel), t.noTray ? QStringLiteral("ไม่ส่งถาด") : QString()});
    }
    QStringList hns = m_menu.restrictions.keys();
    hns.sort();
    restriction_grid->setRowCount(int(hns.size()));
    for (int r = 0; r < hns.size(); ++r) {
        const PatientRestriction& p = m_menu.restrictions[hns[r]];
        setRow(restriction_grid, r,
               {p.hn, p.groups.join(QStringLiteral(", ")), levelText(p.foodLevel),
                levelText(p.drinkLevel), p.note, p.confirmedBy,
                p.confirmedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    }
}

void MenuTab::showMenuEntry()
{
    menu_dishes->clear();
    const QString day = chosenDay();
    const QString meal = menu_meal->currentData().toString();
    const QString item = menu_diet->currentData().toString();
    // Every entry matching the day, meal code and diet code adds its dishes, in entry order.
    for (const MenuEntry& e : m_menu.entries)
        if (e.day == day && e.meal == meal && e.dietItem == item)
            menu_dishes->addItems(e.dishes);
}

void MenuTab::saveMenuEntry()
{
    QStringList dishes;
    for (int i = 0; i < menu_dishes->count(); ++i)
        dishes << menu_dishes->item(i)->text();
    // The dishes are saved in the order the list shows them.
    SetMenuDishes(WindowStore(), chosenDay(), menu_meal->currentData().toString(),
                  menu_diet->currentData().toString(), dishes);
    reload();
}

void MenuTab::showDish()
{
    const int r = dish_grid->currentRow();
    // No chosen row, or a row without a first cell, leaves the form as it is.
    if (r < 0 || !dish_grid->item(r, 0))
        return;
    const Dish d = m_menu.dishes.value(dish_grid->item(r, 0)->text());
    dish_name->setText(d.name);
    showLevel(dish_food, d.foodLevel);
    showLevel(dish_drink, d.drinkLevel);
    dish_allergens->setText(AllergenText(d.allergens));
    dish_suits->setText(d.suits.join(QStringLiteral(", ")));
    dish_subs->setText(d.substitutes.join(QStringLiteral(", ")));
}

void MenuTab::saveDish()
{
    Dish d;
    d.name = dish_name->text().trimmed();
    d.foodLevel = levelOf(dish_food);
    d.drinkLevel = levelOf(dish_drink);
    d.allergens = AllergensOf(dish_allergens->text());
    d.suits = listOf(dish_suits->text());
    d.substitutes = listOf(dish_subs->text());
    // The row chosen in the grid is the dish being edited: a new name renames it.
    const int r = dish_grid->currentRow();
    const QString old = r >= 0 && dish_grid->item(r, 0) ? dish_grid->item(r, 0)->text() : QString();
    // The grid row's name is passed on as the previous name only when the typed name is not yet a
    // dish. Example: renaming "soup" to an unused name passes "soup"; saving with a name that
    // already exists passes an empty name.
    SaveDish(WindowStore(), d, m_menu.dishes.contains(d.name) ? QString() : old);
    reload();
}

void MenuTab::removeDish()
{
    const QString name = dish_name->text().trimmed();
    // Removal goes by the name typed in the form, not by the grid row; a name unknown to m_menu
    // does nothing.
    if (name.isEmpty() || !m_menu.dishes.contains(name))
        return;
    RemoveDish(WindowStore(), name);
    reload();
}

void MenuTab::showTexture()
{
    const int r = texture_grid->currentRow();
    if (r < 0 || !texture_grid->item(r, 0))
        return;
    const DietTexture t = m_menu.textures.value(texture_grid->item(r, 0)->text());
    showLevel(texture_food, t.foodLevel);
    showLevel(texture_drink, t.drinkLevel);
    texture_no_tray->setChecked(t.noTray);
}

void MenuTab::saveTexture()
{
    const int r = texture_grid->currentRow();
    if (r < 0 || !texture_grid->item(r, 0)) {
        // Texture rows always come from the grid, so without a chosen row there is no diet item to
        // save.
        ShowMessage(QStringLiteral("เลือกประเภทอาหารในตารางก่อน"));
        return;
    }
    SaveDietTexture(WindowStore(), {texture_grid->item(r, 0)->text(), levelOf(texture_food),
                                    levelOf(texture_drink), texture_no_tray->isChecked()});
    reload();
}

void MenuTab::showRestriction()
{
    const int r = restriction_grid->currentRow();
    if (r < 0 || !restriction_grid->item(r, 0))
        return;
    const PatientRestriction p = m_menu.restrictions.value(restriction_grid->item(r, 0)->text());
    restriction_hn->setText(p.hn);
    restriction_groups->setText(p.groups.join(QStringLiteral(", ")));
    showLevel(restriction_food, p.foodLevel);
    showLevel(restriction_drink, p.drinkLevel);
    restriction_note->setText(p.note);
}

void MenuTab::saveRestriction()
{
    PatientRestriction p;
    p.hn = restriction_hn->text().trimmed();
    for (const QString& g : listOf(restriction_groups->text()))
        p.groups << g.toUpper();
    p.foodLevel = levelOf(restriction_food);
    p.drinkLevel = levelOf(restriction_drink);
    p.note = restriction_note->text();
    // Who confirmed it: the user the program works for.
    p.confirmedBy = session().LoginName.isEmpty() ? session().AppLoginUser : session().LoginName;
    if (p.confirmedBy.isEmpty())
        p.confirmedBy = QStringLiteral("-");
    SaveRestriction(WindowStore(), p);
    reload();
}

void MenuTab::removeRestriction()
{
    const QString hn = restriction_hn->text().trimmed();
    // A blank HN is ignored.
    if (hn.isEmpty())
        return;
    RemoveRestriction(WindowStore(), hn);
    reload();
}

} // namespace galloran
