#include "ui/DataGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace galloran {

DataGrid::DataGrid(const QString& gridName, const QString& viewName, GridModel* model,
                   QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(gridName);
    m_view = new QTableView(this);
    m_view->setObjectName(viewName);
    m_view->setModel(model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setDefaultSectionSize(26);
    m_view->verticalHeader()->setVisible(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    m_footer = new QLabel(this);
    m_footer->setObjectName(gridName + QStringLiteral("Footer"));
    m_footer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footer->setFrameShape(QFrame::StyledPanel);
    m_footer->setMargin(3);

    m_menu = new QMenu(this);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_view->viewport()->mapToGlobal(pos)); });

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view);
    lay->addWidget(m_footer);

    connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::refreshFooter);
    connect(model, &QAbstractItemModel::dataChanged, this, &DataGrid::refreshFooter);
}

void DataGrid::setFooterSummary(Summary kind, const QString& field)
{
    m_summary = kind;
    m_summaryField = field;
    refreshFooter();
}

void DataGrid::refreshFooter()
{
    MemoryTable* t = m_model->table();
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
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->setCurrentIndex(QModelIndex());
        return;
    }
    m_view->setCurrentIndex(m_model->index(row, 0));
}

void DataGrid::setColumnWidths(const QList<int>& widths)
{
    for (int i = 0; i < widths.size() && i < m_model->columnCount(); ++i)
        m_view->setColumnWidth(i, widths.at(i));
}

} // namespace galloran
