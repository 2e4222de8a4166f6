#pragma once
// Seams between the widget-free layers and the user interface.
//
// Code below the windows never opens a message box itself: it calls ShowMessage(),
// which the application routes to a real message box (see ui/ModalSeam.h) and tests
// route to a recorder. "Today" comes from one clock that tests can fix.
#include <QDateTime>
#include <QString>
#include <functional>

namespace galloran
{

enum class MessageKind { Information, Warning, Error };

using MessageHandler = std::function<void(MessageKind, const QString& text)>;

// Shows a plain message (OK button) through the installed handler; without one the
// text goes to stderr.
void ShowMessage(const QString& text, MessageKind kind = MessageKind::Information);
// Installs the handler; returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// Lets pending window messages (timers, clicks) run, as every query helper does first.
void ProcessMessages();

// The clock. Tests fix it with SetClockOverride(); an invalid value restores the real clock.
QDateTime Now();
QDate Today();
void SetClockOverride(const QDateTime& fixedNow);

} // namespace galloran
