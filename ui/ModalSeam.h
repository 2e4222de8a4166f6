#pragma once
// One seam for everything modal: dialogs and message boxes.
//
// The program runs every modal dialog through ExecModal() and every message box
// through MessageBox(). Normally they simply exec(). Tests install responders that
// answer in advance (set fields, press a button, record a text) so that widget tests
// run headless without sleeping.
#include <QMessageBox>
#include <functional>

class QDialog;
class QWidget;

namespace galloran
{

// A responder receives the dialog (already built and filled, not yet shown) and
// returns the dialog result the caller should see (QDialog::Accepted/Rejected, or the
// QMessageBox::StandardButton for message boxes). It may change the dialog's widgets
// before returning, exactly as a user would.
using ModalResponder = std::function<int(QDialog*)>;

// Runs the dialog modally, or hands it to the next queued responder / the fallback.
int ExecModal(QDialog* dialog);

// A plain message box with the given icon and buttons, through ExecModal().
QMessageBox::StandardButton MessageBox(QWidget* parent, QMessageBox::Icon icon,
                                       const QString& title, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// Queue a responder for the next modal dialog or message box (first in, first out).
void PushModalResponder(ModalResponder responder);
// Used when the queue is empty; without it the dialog really runs (exec()).
void SetFallbackModalResponder(ModalResponder responder);
void ClearModalResponders();
bool HasQueuedModalResponders();

// Routes galloran::ShowMessage() (data/Notify.h) to MessageBox().
void InstallMessageBoxHandler();

// The application's standard error box; an empty text shows a fixed sentence instead.
void ShowErrorBox(const QString& text);

} // namespace galloran
