#pragma once
// The tab "เมนูอาหาร": the kitchen's menu, as a dietitian keeps it.
//   - "เมนูตามวัน": a cycle day (or one date) x meal x diet item -> its dishes, in order;
//   - "อาหาร": the dishes, their allergen groups (directly, through an ingredient, or
//     "may contain"), IDDSI levels, the diet items they suit and their substitutes;
//   - "เนื้ออาหารตามประเภทอาหาร": each diet item's texture, or no tray;
//   - "ข้อจำกัดผู้ป่วย": what a dietitian confirmed for a patient (HN -> groups, texture).
// Each save is one unit of work of the kitchen store; the next sticker run checks its
// trays with what was saved.
#include "kitchen/core/menu/KitchenMenu.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace galloran
{

class MenuTab : public QWidget
{
    Q_OBJECT
public:
    explicit MenuTab(QWidget* parent = nullptr);

    // Reads the menu from the store and the meals and diet items from the hospital.
    void reload();

    QTabWidget* menu_pages = nullptr;
    // The menu of one day, meal and diet item.
    QComboBox* menu_day = nullptr;
    QLineEdit* menu_date = nullptr; // a date (yyyy-mm-dd) whose dishes replace the cycle's
    QComboBox* menu_meal = nullptr;
    QComboBox* menu_diet = nullptr;
    QListWidget* menu_dishes = nullptr;
    QComboBox* menu_add_dish = nullptr;
    QPushButton* menu_add = nullptr;
    QPushButton* menu_remove = nullptr;
    QPushButton* menu_save = nullptr;
    // The dishes.
    QTableWidget* dish_grid = nullptr;
    QLineEdit* dish_name = nullptr;
    QComboBox* dish_food = nullptr;
    QComboBox* dish_drink = nullptr;
    QLineEdit* dish_allergens = nullptr; // "CRUSTACEANS:กุ้ง, SESAME?" (? may contain)
    QLineEdit* dish_suits = nullptr;     // diet item codes
    QLineEdit* dish_subs = nullptr;      // dish names, first choice first
    QPushButton* dish_save = nullptr;
    QPushButton* dish_remove = nullptr;
    // The diet items' textures.
    QTableWidget* texture_grid = nullptr;
    QComboBox* texture_food = nullptr;
    QComboBox* texture_drink = nullptr;
    QCheckBox* texture_no_tray = nullptr;
    QPushButton* texture_save = nullptr;
    // The patients' confirmed restrictions.
    QTableWidget* restriction_grid = nullptr;
    QLineEdit* restriction_hn = nullptr;
    QLineEdit* restriction_groups = nullptr;
    QComboBox* restriction_food = nullptr;
    QComboBox* restriction_drink = nullptr;
    QLineEdit* restriction_note = nullptr;
    QPushButton* restriction_save = nullptr;
    QPushButton* restriction_remove = nullptr;

    // The allergens field's text of a dish, and the dish's allergens from such a text.
    static QString AllergenText(const QList<DishAllergen>& allergens);
    static QList<DishAllergen> AllergensOf(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString chosenDay() const;
    void showMenuEntry();
    void saveMenuEntry();
    void showDish();
    void saveDish();
    void removeDish();
    void showTexture();
    void saveTexture();
    void showRestriction();
    void saveRestriction();
    void removeRestriction();
    void fillGrids();

    KitchenMenu m_menu;
    bool m_loaded = false;
};

} // namespace galloran
