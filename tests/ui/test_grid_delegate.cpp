// The grids' cell painter keeps each text's layout; what it paints must be what Qt's own
// item delegate paints: Thai and Latin text, right-aligned numbers, a text elided to its
// column, a text that wraps, a selected row, an empty cell and a check box.
#include "TestSupport.h"

#include "ui/GridDelegate.h"

#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <gtest/gtest.h>

using namespace galloran;

namespace
{

QImage paintWith(QAbstractItemDelegate* delegate, QStandardItemModel& model, bool wordWrap)
{
    QTableView view;
    view.setItemDelegate(delegate);
    view.setModel(&model);
    view.setWordWrap(wordWrap);
    view.setAlternatingRowColors(true);
    view.verticalHeader()->setDefaultSectionSize(26);
    view.setColumnWidth(0, 60);
    view.setColumnWidth(1, 120);
    view.setColumnWidth(2, 70);
    view.resize(360, 260);
    view.show();
    view.selectRow(1);
    QImage shot = view.grab().toImage();
    // Twice: the second paint draws from the kept layouts.
    QImage again = view.grab().toImage();
    EXPECT_EQ(shot, again);
    return shot;
}

} // namespace

TEST(GridDelegate, PaintsEveryCellAsQtsOwnDelegate)
{
    QStandardItemModel model(5, 3);
    const char* const rows[][3] = {
        {"1", "นายสมชาย ใจดี", "อาหารอ่อน"},
        {"12", "นางสาวพิมพ์ชนก ศรีสุวรรณวงศ์ใหญ่", "Soft diet, no pork"},
        {"", "ไม่เผ็ด; แพ้อาหารทะเล ทุกมื้อ", "อาหารธรรมดา-เบาหวาน-จืด"},
        {"1,234", "Mr. O'Brien \"Jr\"", ""},
        {"7", "ก", "ข"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QStandardItem(QString::fromUtf8(rows[r][c]));
            if (c == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (r == 4 && c == 0) {
                item->setCheckable(true);
                item->setCheckState(Qt::Checked);
            }
            model.setItem(r, c, item);
        }
    for (const bool wrap : {true, false}) {
        const QImage ours = paintWith(new GridDelegate, model, wrap);
        const QImage qts = paintWith(new QStyledItemDelegate, model, wrap);
        EXPECT_EQ(ours, qts) << "word wrap " << wrap;

    }
}
