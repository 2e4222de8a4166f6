#pragma once
// Every seam of the program, in one place.
//
// A seam is a point where the program asks for something it must not decide alone in a
// test: the time, the answer to a dialog, where a print's pages go, how a file is opened.
// The program wires its own answers at start-up (message boxes, the pick-one dialog) and
// tests replace them. Each seam is declared here, so the whole list is in view, and is
// defined next to the code that consults it:
//
//   seam                       set with                   consulted by
//   -------------------------  -------------------------  ---------------------------------
//   the clock                  SetClockOverride           Now()/Today() (data/Clock.h)
//   plain messages             SetMessageHandler          ShowMessage() (data/Notify.h)
//   the pick-one list          SetPickupProvider          GetPickupList() (data/QueryHelpers.h)
//   modal dialogs and boxes    PushModalResponder,        ExecModal(), MessageBox()
//                              SetFallbackModalResponder  (ui/ModalSeam.h)
//   a print's start            SetPrintInterceptor        PrintReportWithParam()
//   a print's pages            SetPrintOutput             (reports/ReportPrint.h)
//   opening an exported file   SetFileOpener              ExportGridToExcel()
//                                                         (kitchen/export/GridExport.h)
//   the session values         session()                  sign-in, start-up, the reports
//                                                         (data/Session.h)
//   the date format settings   setDateTimeSettings        FormatDateTimeEx(), Thai dates
//                                                         (data/DateTimeFormat.h)
//
// MarkSeamsBaseline() records the state of every seam (the test programs call it before
// each test, once the program's and the suite's wiring is in place); ResetSeams() brings
// every seam back to it (after each test): the one reset, whatever a test replaced.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QUrl;

namespace galloran
{

class PageModel;
enum class MessageKind;

// --- the seams ---------------------------------------------------------------------------

// The clock: a valid value fixes Now() and Today(); an invalid one restores the real clock.
void SetClockOverride(const QDateTime& fixedNow);

// Plain messages (ShowMessage): the handler shows them; without one the text goes to
// stderr. Returns the previous handler.
using MessageHandler = std::function<void(MessageKind, const QString& text)>;
MessageHandler SetMessageHandler(MessageHandler handler);

// The pick-one list (GetPickupList): the chosen item, or nothing when cancelled. The
// reports layer installs its dialog; without a provider the answer is empty.
using PickupProvider = std::function<std::optional<QString>(const QStringList& items)>;
void SetPickupProvider(PickupProvider provider);

// Modal dialogs and message boxes (ExecModal, MessageBox). A responder receives the
// dialog, built and filled but not shown, may change its widgets as a user would, and
// returns the result the caller sees (QDialog::Accepted/Rejected, or the
// QMessageBox::StandardButton of a message box). Queued responders answer the next
// dialogs in order; the fallback answers when the queue is empty; without either the
// dialog really runs.
using ModalResponder = std::function<int(QDialog*)>;
void PushModalResponder(ModalResponder responder);
void SetFallbackModalResponder(ModalResponder responder);
void ClearModalResponders(); // empties the queue
bool HasQueuedModalResponders();

// A print's start: PrintReportWithParam first hands the report name and its ten values
// to the interceptor; when that returns true the print ends there. Returns the previous.
using PrintInterceptor = std::function<bool(const QString& name, const QStringList& values)>;
PrintInterceptor SetPrintInterceptor(PrintInterceptor interceptor);

// A print's pages: when set, the built pages go here instead of the modal preview.
// Returns the previous output.
using PrintOutput = std::function<void(const PageModel& pages)>;
PrintOutput SetPrintOutput(PrintOutput output);

// Opening an exported file (default QDesktopServices::openUrl; an empty function restores
// it). Returns the previous opener.
using FileOpener = std::function<bool(const QUrl&)>;
FileOpener SetFileOpener(FileOpener opener);

// --- the one reset -----------------------------------------------------------------------

void MarkSeamsBaseline();
void ResetSeams();

// The storage of one seam: the definition of each seam above holds one (a function-local
// static), which registers itself for MarkSeamsBaseline()/ResetSeams().
class SeamSlotBase
{
public:
    SeamSlotBase();
    virtual ~SeamSlotBase();
    SeamSlotBase(const SeamSlotBase&) = delete;
    SeamSlotBase& operator=(const SeamSlotBase&) = delete;
    virtual void markBaseline() = 0;
    virtual void reset() = 0;
};

template <class T> class SeamSlot final : public SeamSlotBase
{
public:
    SeamSlot() = default;
    explicit SeamSlot(T initial) : m_value(initial), m_baseline(std::move(initial)) {}
    T& get() { return m_value; }
    T replace(T value) { return std::exchange(m_value, std::move(value)); }
    void markBaseline() override { m_baseline = m_value; }
    void reset() override { m_value = m_baseline; }

private:
    T m_value{};
    T m_baseline{};
};

} // namespace galloran
