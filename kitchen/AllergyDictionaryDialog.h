#pragma once
// The kitchen's allergen dictionary, for the dietitian: a box that shows live how a text
// reads, the words with their kind and groups, the allergen groups, and the list of notes
// that read as UNMAPPED ("ข้อความที่ยังไม่รู้จัก"), where a word is mapped once and every
// later note with it reads.
#include "kitchen/core/allergy/AllergyReader.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace galloran
{

class KitchenStore;

class AllergyDictionaryDialog : public QDialog
{
    Q_OBJECT
public:
    // Reads the dictionary from the store. Throws StoreError.
    explicit AllergyDictionaryDialog(KitchenStore& store, QWidget* parent = nullptr);
    ~AllergyDictionaryDialog() override;

    // The reading shown for the text in the box, as a line of Thai.
    QString readingText() const;

private:
    void buildUi();
    void reload();
    void showReading();
    void fillTerms();
    void fillGroups();
    void fillUnmapped();
    void termChosen();
    void saveTerm();
    void removeTerm();
    void saveGroup();
    void useSelection();

    KitchenStore& m_store;
    std::unique_ptr<AllergyReader> m_reader;

    QPlainTextEdit* m_note = nullptr;
    QLabel* m_reading = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_filter = nullptr;
    QTableWidget* m_terms = nullptr;
    QLineEdit* m_term = nullptr;
    QComboBox* m_kind = nullptr;
    QListWidget* m_termGroups = nullptr;
    QPushButton* m_saveTerm = nullptr;
    QPushButton* m_removeTerm = nullptr;
    QTableWidget* m_unmapped = nullptr;
    QPushButton* m_useSelection = nullptr;
    QTableWidget* m_groups = nullptr;
    QLineEdit* m_groupCode = nullptr;
    QLineEdit* m_groupTh = nullptr;
    QLineEdit* m_groupEn = nullptr;
    QPushButton* m_saveGroup = nullptr;
};

} // namespace galloran
