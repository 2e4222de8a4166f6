#pragma once
// Everything modal: dialogs and message boxes.
//
// The program runs every modal dialog through ExecModal() and every message box
// through MessageBox(). Normally they simply exec(). Tests install responders
// (PushModalResponder, SetFallbackModalResponder in data/Seams.h) that answer in advance
// (set fields, press a button, record a text) so that widget tests run headless without
// sleeping.
#include "data/Seams.h"

#include <QMessageBox>
#include <exception>

class QDialog;
class QWidget;

namespace galloran
{

// Runs the dialog modally, or hands it to the next queued responder / the fallback.
int ExecModal(QDialog* dialog);

// A plain message box with the given icon and buttons, through ExecModal().
QMessageBox::StandardButton MessageBox(QWidget* parent, QMessageBox::Icon icon,
                                       const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Routes galloran::ShowMessage() (data/Notify.h) to MessageBox().
void InstallMessageBoxHandler();

// The application's standard error box; an empty text shows a fixed sentence instead.
void ShowErrorBox(const QString& text);
// The standard error box for an error: its Thai window text (ui/ErrorTexts.h), which
// says what failed, where and what to do.
void ShowErrorBox(const std::exception& e);

} // namespace galloran
