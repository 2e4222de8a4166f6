/*
 * Keeps one kitchen store per process, opened on first use from the data module's connection
 * settings file (or the default file) and dropped by ResetWindowStore. Pages go to the report
 * preview, and templates are built by the report build that asks the user.
 */
#include "kitchen/WindowRuns.h"

#include "data/DSDM.h"
#include "data/Workstation.h"
#include "reports/ReportPrint.h"

#include <memory>

namespace galloran
{

namespace
{

std::unique_ptr<KitchenStore>& windowStore()
{
    static std::unique_ptr<KitchenStore> store;
    return store;
}

} // namespace

KitchenStore& WindowStore()
{
    std::unique_ptr<KitchenStore>& store = windowStore();
    // If the open throws, the pointer stays empty, so the next call tries again.
    if (!store) {
        const TDSDM* dm = TDSDM::instance();
        const QString ini = dm ? dm->connection_ini_file : DefaultConnectionIniFile();
        store = OpenKitchenStore(ReadStoreSettings(ini));
    }
    return *store;
}

void ResetWindowStore()
{
    windowStore().reset();
}

std::optional<QString> PreviewSink::print(const PageModel& pages, const QString& title)
{
    return ShowReportPages(pages, title);
}

TemplateBuild WindowTemplateBuild()
{
    return [](const QString& name, const QStringList& values, const BuildOptions& options) {
        return BuildReportAsking(name, values, options);
    };
}

// m_sink is declared before m_context, so it already exists when m_context takes it.
WindowRun::WindowRun() : m_context{WindowStore(), m_sink, GetLocalComputerName()} {}

} // namespace galloran
