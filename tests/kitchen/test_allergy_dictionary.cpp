// The dietitian's allergen dictionary window, on a real kitchen store: a note typed in
// the box reads live; a note that held trays is listed under "ข้อความที่ยังไม่รู้จัก";
// the dietitian adds a group, marks the word in the note, maps it once, and the note
// reads and leaves the list.
#include "TestSupport.h"

#include "kitchen/AllergyDictionaryDialog.h"
#include "kitchen/core/store/KitchenStore.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

template <typename T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

TEST(AllergyDictionaryWindow, AWordMappedOnceReadsInEveryNote)
{
    QTemporaryDir temp;
    StoreSettings settings;
    settings.file = temp.path() + QStringLiteral("/kitchen.sqlite");
    const auto store = OpenKitchenStore(settings);
    const QString held = QStringLiteral("แพ้ผักชี และกุ้ง");
    NoteUnmapped(*store, {held});

    AllergyDictionaryDialog dialog(*store);
    dialog.show();
    auto* note = child<QPlainTextEdit>(dialog, "noteEdit");
    auto* unmapped = child<QTableWidget>(dialog, "unmappedTable");

    // Live reading of a pasted note.
    note->insertPlainText(QStringLiteral("แพ้นมวัว ไม่แพ้ปลา"));
    EXPECT_TRUE(dialog.readingText().contains(QStringLiteral("แพ้: นมวัว"))) << dialog.readingText().toStdString();
    EXPECT_FALSE(dialog.readingText().contains(QStringLiteral("ปลา"))) << dialog.readingText().toStdString();

    // The held note is listed; choosing it puts it in the box, where it reads as unknown.
    ASSERT_EQ(unmapped->rowCount(), 1);
    unmapped->selectRow(0);
    EXPECT_EQ(note->toPlainText(), held);
    EXPECT_TRUE(dialog.readingText().contains(QStringLiteral("ยังไม่รู้จัก"))) << dialog.readingText().toStdString();

    // A new group.
    child<QLineEdit>(dialog, "groupCodeEdit")->setText(QStringLiteral("coriander"));
    child<QLineEdit>(dialog, "groupThaiEdit")->setText(QStringLiteral("ผักชี"));
    child<QLineEdit>(dialog, "groupEnglishEdit")->setText(QStringLiteral("Coriander"));
    QTest::mouseClick(child<QPushButton>(dialog, "saveGroupButton"), Qt::LeftButton);

    // The word marked in the note, taken over, its group ticked, saved.
    QTextCursor cursor = note->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    note->setTextCursor(cursor);
    QTest::mouseClick(child<QPushButton>(dialog, "useSelectionButton"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(dialog, "termEdit")->text(), QStringLiteral("ผักชี"));
    auto* groups = child<QListWidget>(dialog, "termGroupList");
    bool ticked = false;
    for (int i = 0; i < groups->count(); ++i)
        if (groups->item(i)->data(Qt::UserRole).toString() == u"CORIANDER") {
            groups->item(i)->setCheckState(Qt::Checked);
            ticked = true;
        }
    ASSERT_TRUE(ticked);
    QTest::mouseClick(child<QPushButton>(dialog, "saveTermButton"), Qt::LeftButton);

    EXPECT_EQ(unmapped->rowCount(), 0);
    note->setPlainText(held);
    EXPECT_TRUE(dialog.readingText().contains(QStringLiteral("แพ้: ผักชี, กุ้ง"))) << dialog.readingText().toStdString();
    EXPECT_FALSE(dialog.readingText().contains(QStringLiteral("ยังไม่รู้จัก")));
    if (qEnvironmentVariableIsSet("GALLORAN_SCREENSHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("GALLORAN_SCREENSHOT_DIR") +
                           QStringLiteral("/allergy-dictionary.png"));

    // Another PC reads the same store with the word.
    const AllergyReader reader(LoadAllergyDictionary(*OpenKitchenStore(settings)));
    EXPECT_EQ(reader.read(held).groups,
              (QStringList{QStringLiteral("CORIANDER"), QStringLiteral("CRUSTACEANS")}));
}

} // namespace
