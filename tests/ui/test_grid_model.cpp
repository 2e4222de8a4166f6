// The grids' item model over an in-memory table: every column of the table (the patient
// search) or a chosen set of columns (the kitchen's grids, tested with their windows).
#include "TestSupport.h"

#include "data/MemoryTable.h"
#include "data/QueryHelpers.h"
#include "ui/GridModel.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

using namespace galloran;

// Row 0 of this table holds a null name, and the tester, in fatal mode, checks every answer and
// signal of the model against Qt's model rules while it lives, so the edits, append, delete and
// reset further down are checked as well.
TEST(GridModel, EveryColumnPassesTheModelTesterAndShowsNullAsEmpty)
{
    MemoryTable t;
    t.setColumns({MemoryColumn{"id", QMetaType::Int}, MemoryColumn{"name", QMetaType::QString}});
    t.appendRow({1, QVariant()});
    t.appendRow({2, "b"});
    GridModel model(&t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    // A null field comes back as an invalid QVariant for display and edit alike, which the view
    // paints as an empty cell.
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::EditRole).isValid());
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString("b"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString("name"));
    // The caption is keyed by the field's name, not by the column's position.
    model.setCaption("name", "ชื่อ");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString("ชื่อ"));

    // Read-only until made editable; an edit to the same value is ignored.
    EXPECT_FALSE(model.setData(model.index(1, 1), "c"));
    model.setEditable(true);
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    // Cleared first so that hasChanges below reflects only the setData call that follows.
    t.clearChanges();
    EXPECT_FALSE(model.setData(model.index(1, 1), "b"));
    EXPECT_FALSE(t.hasChanges());
    EXPECT_TRUE(model.setData(model.index(1, 1), "c"));
    EXPECT_EQ(t.text(1, "name"), QString("c"));

    // Two rows, plus one, minus one, leaves two.
    model.appendRow({3, "d"});
    model.deleteRow(0);
    EXPECT_EQ(model.rowCount(), 2);
    // The columns follow the table at a reset; a caption stays with its field.
    t.setColumns({MemoryColumn{"only", QMetaType::QString}, MemoryColumn{"name"}});
    // After the reset the model takes its columns from the table again: two fields, and no rows,
    // since the table's rows are gone after setColumns. "name" still has a column, so its caption
    // comes back with it.
    model.reset();
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString("ชื่อ"));
}

TEST(GridModel, AGridShowsATableLoadedFromAQuery)
{
    testsupport::TestDb::freshAndConnect();
    MemoryTable none;
    // The table given for statements that return no rows.
    GetSQLData("drop table if exists gm_keyed", none);
    GetSQLData("create table gm_keyed (id int primary key, name varchar(50), small tinyint)", none);
    // Row 2 has a null name, and the tinyint column gets a negative value and a positive one.
    GetSQLData(R"(insert into gm_keyed values (1, "ข้าวต้ม", -3), (2, null, 4))", none);
    MemoryTable t;
    GetSQLData("select id, name, small from gm_keyed order by id", t);
    GridModel model(&t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView view;
    view.setModel(&model);
    view.resize(400, 200);
    view.show();
    EXPECT_EQ(view.model()->rowCount(), 2);
    EXPECT_EQ(view.model()->index(0, 1).data().toString(), QString("ข้าวต้ม"));
    // The number column is right-aligned and the text column left-aligned, both centred
    // vertically.
    EXPECT_EQ(Qt::Alignment(view.model()->index(0, 0).data(Qt::TextAlignmentRole).toInt()),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(view.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt()),
              Qt::AlignLeft | Qt::AlignVCenter);
    // A TINYINT column shows its number, right-aligned like every number.
    EXPECT_EQ(view.model()->index(0, 2).data().toString(), QString("-3"));
    EXPECT_EQ(Qt::Alignment(view.model()->index(0, 2).data(Qt::TextAlignmentRole).toInt()),
              Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(view.horizontalHeader()->model()->headerData(1, Qt::Horizontal).toString(),
              QString("name"));
    // The same table is refilled with one column, so after reset the model has one column and one
    // row, whose null name is invalid.
    GetSQLData("select name from gm_keyed where id=2", t);
    model.reset();
    EXPECT_EQ(view.model()->columnCount(), 1);
    EXPECT_EQ(view.model()->rowCount(), 1);
    EXPECT_FALSE(view.model()->index(0, 0).data().isValid());
}
