#pragma once
// A grid: a table view over a GridModel, a footer with one summary (count or sum of a
// field), and a pop-up menu.
#include "ui/GridModel.h"

#include <QWidget>

class QTableView;
class QLabel;
class QMenu;

namespace galloran
{

class DataGrid : public QWidget
{
    Q_OBJECT
public:
    enum class Summary { Count, Sum };

    DataGrid(const QString& gridName, const QString& viewName, GridModel* model,
             QWidget* parent = nullptr);

    QTableView* view() const { return m_view; }
    GridModel* model() const { return m_model; }
    QMenu* popupMenu() const { return m_menu; }
    QLabel* footer() const { return m_footer; }

    // The footer's summary over `field`.
    void setFooterSummary(Summary kind, const QString& field);
    // Recomputes the footer (after a reload or an edit).
    void refreshFooter();
    QString footerText() const;

    // The current row of the view (-1 when none); setCurrentRow moves it.
    int currentRow() const;
    void setCurrentRow(int row);

    // Column widths in pixels, by position.
    void setColumnWidths(const QList<int>& widths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the footer's summary under the column of its field, as the columns are
    // resized, moved or scrolled sideways.
    void placeFooter();

    GridModel* m_model;
    QTableView* m_view;
    QWidget* m_footerStrip;
    QLabel* m_footer;
    QMenu* m_menu;
    Summary m_summary = Summary::Count;
    QString m_summaryField;
};

} // namespace galloran
