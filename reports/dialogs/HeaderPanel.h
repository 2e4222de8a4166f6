#pragma once
// The caption strip at the top of the small input dialogs.
#include <QString>

class QLabel;
class QWidget;

namespace galloran
{

// A styled label strip named "JvNavPanelHeader1" showing `text`.
QLabel* CreateHeaderPanel(const QString& text, QWidget* parent);

} // namespace galloran
