/*
 * Builds the bold caption strip with a blue vertical gradient used at the top of the small input
 * dialogs.
 */
#include "reports/dialogs/HeaderPanel.h"

#include <QLabel>

namespace galloran
{

QLabel* CreateHeaderPanel(const QString& text, QWidget* parent)
{
    auto* header = new QLabel(text, parent);
    header->setObjectName(QStringLiteral("JvNavPanelHeader1"));
    header->setMinimumHeight(26);
    // The selector names the object, so the style applies to this label alone.
    header->setStyleSheet(QStringLiteral(
        "QLabel#JvNavPanelHeader1 { color: white; font-weight: bold; padding: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b7fb4, stop:1 #2f4f86); }"));
    return header;
}

} // namespace galloran
