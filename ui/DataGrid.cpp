/*
 * Wraps a read-only table view over a GridModel, a pop-up menu for the view, and a footer label
 * showing one count or sum. The label sits in a strip below the view, outside any layout:
 * placeFooter moves it under the summed field's column when header sections resize, move or
 * scroll, or the strip resizes or shows. refreshFooter recomputes its text from the model's table
 * on a model reset, on a data change that can touch the summed field, and when setFooterSummary
 * picks a field.
 */
#include "ui/DataGrid.h"
#include "ui/GridDelegate.h"

#include <QAccessible>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace galloran
{

namespace
{

// The grid's table view. For a block of changed cells QTableView repaints its whole
// viewport; this one repaints only the part of the block that is in view (nothing when
// the changed columns are scrolled out of sight), so refreshing a few columns of a long
// list does not redraw every visible cell.
class GridTableView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override
    {
        // A single cell, an invalid index, a hidden view or reordered rows go to the base class;
        // with moved rows the logical top and bottom rows need not bound the block on screen.
        if (topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid() ||
            !isVisible() || verticalHeader()->sectionsMoved()) {
            QTableView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        // Only the left edge and width of this union are used; hidden columns add nothing, so when
        // all changed columns are hidden it stays empty and nothing repaints. Example: x 100 width
        // 80 and x 180 width 60 give left 100, width 140.
        QRect columns;
        for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
            if (!isColumnHidden(c))
                columns |= QRect(columnViewportPosition(c), 0, columnWidth(c), 1);
        const int top = rowViewportPosition(topLeft.row());
        // Rows 5 to 7 of height 26, scrolled to the top, give top 130 and bottom 208; clipping to
        // the viewport then empties the rectangle for rows scrolled away.
        const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
        const QRect dirty =
            QRect(columns.left(), top, columns.width(), bottom - top) & viewport()->rect();
        if (!dirty.isEmpty())
            viewport()->update(dirty);
#if QT_CONFIG(accessibility)
        // As the base class is not called here, the view sends the accessibility change event
        // itself.
        if (QAccessible::isActive()) {
            QAccessibleTableModelChangeEvent event(this,
                                                   QAccessibleTableModelChangeEvent::DataChanged);
            event.setFirstRow(topLeft.row());
            event.setFirstColumn(topLeft.column());
            event.setLastRow(bottomRight.row());
            event.setLastColumn(bottomRight.column());
            QAccessible::updateAccessibility(&event);
        }
#endif
    }
};

} // namespace

DataGrid::DataGrid(const QString& gridName, const QString& viewName, GridModel* model,
                   QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(gridName);
    // Read-only (no editors), so a changed cell needs only its repaint.
    m_view = new GridTableView(this);
    m_view->setObjectName(viewName);
    m_view->setModel(model);
    m_view->setItemDelegate(new GridDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setDefaultSectionSize(26);
    m_view->verticalHeader()->setVisible(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    m_footerStrip = new QFrame(this);
    static_cast<QFrame*>(m_footerStrip)->setFrameShape(QFrame::StyledPanel);
    m_footer = new QLabel(m_footerStrip);
    m_footer->setObjectName(gridName + QStringLiteral("Footer"));
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setContentsMargins(3, 0, 3, 0);

    m_menu = new QMenu(this);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_view->viewport()->mapToGlobal(pos)); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view);
    lay->addWidget(m_footerStrip);
    m_footerStrip->setFixedHeight(m_footer->fontMetrics().height() + 8);
    // The filter runs placeFooter when the strip itself is resized or shown, since the label's
    // place is relative to the strip.
    m_footerStrip->installEventFilter(this);

    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::refreshFooter);
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Only a change of the summed field changes the footer (a field the grid
                // does not show may change with any cell).
                const auto& columns = m_model->gridColumns();
                // Example: with the summed field in column 4, a change to columns 0 to 2 finds it
                // shown but not hit and leaves the footer alone.
                bool shown = false, hit = false;
                for (int c = 0; c < columns.size(); ++c) {
                    if (columns.at(c).field != m_summaryField)
                        continue;
                    shown = true;
                    hit = hit || (c >= topLeft.column() && c <= bottomRight.column());
                }
                if (hit || !shown)
                    refreshFooter();
            });
    QHeaderView* header = m_view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &DataGrid::placeFooter);
    connect(header, &QHeaderView::sectionMoved, this, &DataGrid::placeFooter);
    connect(header, &QHeaderView::geometriesChanged, this, &DataGrid::placeFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::placeFooter);
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_footerStrip &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeFooter();
    return QWidget::eventFilter(watched, event);
}

void DataGrid::placeFooter()
{
    int column = -1;
    const auto& columns = m_model->gridColumns();
    // When several columns show the summed field the last one wins; no such column, or a hidden
    // one, hides the footer.
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).field == m_summaryField)
            column = c;
    const QHeaderView* header = m_view->horizontalHeader();
    if (column < 0 || header->isSectionHidden(column)) {
        m_footer->hide();
        return;
    }
    // The header's sections start after the view's frame (and its row header, hidden here).
    const int left = header->mapTo(this, QPoint(header->sectionViewportPosition(column), 0)).x() -
                     m_footerStrip->x();
    // left is the section's start in the strip's coordinates: a section at 120 in the header's
    // viewport, with the header at x 1 in the grid and the strip at x 0, gives 121.
    m_footer->setGeometry(left, 0, header->sectionSize(column), m_footerStrip->height());
    m_footer->show();
}

void DataGrid::setFooterSummary(Summary kind, const QString& field)
{
    m_summary = kind;
    m_summaryField = field;
    refreshFooter();
    placeFooter();
}

void DataGrid::refreshFooter()
{
    MemoryTable* t = m_model->table();
    // When col is negative neither loop counts or adds anything, so the footer shows 0.
    const int col = t->columnIndex(m_summaryField);
    if (m_summary == Summary::Count) {
        int n = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            if (col >= 0 && !t->value(r, col).isNull())
                ++n;
        m_footer->setText(QString::number(n));
    } else {
        double sum = 0;
        for (int r = 0; r < t->rowCount(); ++r)
            if (col >= 0)
                sum += t->value(r, col).toDouble();
        // English grouping with no decimals, so a sum of 1234.6 shows as "1,235".
        m_footer->setText(QLocale(QLocale::English).toString(sum, 'f', 0));
    }
}

QString DataGrid::footerText() const
{
    return m_footer->text();
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // A row outside the model clears the current index, so currentRow then gives -1.
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, 0));
}

void DataGrid::setColumnWidths(const QList<int>& widths)
{
    // Widths beyond the model's column count are ignored, and columns without a width keep theirs.
    for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
        m_view->setColumnWidth(i, widths.at(i));
}

} // namespace galloran
