#pragma once
// Messages from the widget-free layers.
//
// Code below the windows never opens a message box itself: it calls ShowMessage(),
// which the application routes to a real message box (ui/ModalSeam.h) and tests route to
// a recorder (SetMessageHandler, data/Seams.h).
#include "data/Seams.h"

#include <QString>

namespace galloran
{

enum class MessageKind { Information, Warning, Error };

// Shows a plain message (OK button) through the installed handler; without one the
// text goes to stderr.
void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);

// Lets pending window messages (timers, clicks) run, as every query helper does first.
void ProcessMessages();

} // namespace galloran
