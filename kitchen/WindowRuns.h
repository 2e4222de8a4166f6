#pragma once
// The window's side of the run protocol (kitchen/core/RunProtocol.h): the kitchen store
// of this program (opened once, from the settings file of the connection), the print
// preview as the place the pages go, and the template build that asks the start-label
// question.
#include "kitchen/core/RunProtocol.h"

namespace galloran
{

// The kitchen store named by the connection settings file ([KITCHEN] STORE); opened at
// the first use and kept. Throws StoreError when it cannot be opened (tried again at the
// next use).
KitchenStore& WindowStore();
// Closes the window's store: the next use opens it again (after new settings).
void ResetWindowStore();

// The modal preview: printed when the user printed from it.
class PreviewSink : public PageSink
{
public:
    std::optional<QString> print(const PageModel& pages, const QString& title) override;
};

// The window's template build: the start-label question, the "not found" and "no data"
// messages (BuildReportAsking).
TemplateBuild WindowTemplateBuild();

// One run of the window: the store, the preview and this PC's name.
class WindowRun
{
public:
    WindowRun();
    RunContext& context() { return m_context; }
    operator RunContext&() { return m_context; }

private:
    PreviewSink m_sink;
    RunContext m_context;
};

} // namespace galloran
