// The main window starts without a script engine; the first print that builds a layout
// creates one.
#include "KitchenFixture.h"

#include "reports/ReportPrint.h"
#include "reports/engine/ScriptEngine.h"

using namespace galloran;

class ScriptEngineOnDemand : public kitchentest::KitchenFixture
{
};

TEST_F(ScriptEngineOnDemand, StartUpCreatesNoneAndAPrintCreatesOne)
{
    writeSettings();
    // The counter is shared by the whole process, so only its change from this baseline is checked
    // and engines made by earlier tests do not matter.
    const int before = ScriptEngine::createdCount();
    startWindow();
    EXPECT_EQ(ScriptEngine::createdCount(), before);

    int printed = 0;
    // The old output is kept and put back after the print, so later tests print where they did
    // before; the lambda only adds up pages.
    const PrintOutput previous = SetPrintOutput([&](const PageModel& pages) {
        printed += int(pages.pages.size());
    });
    PrintReportWithParam(QStringLiteral("IPD-WARD-FOOD-STICKER-1-korvan"), QStringLiteral("2"),
                         QStringLiteral("3"), QStringLiteral("01"), QStringLiteral("%"));
    SetPrintOutput(previous);
    EXPECT_GT(printed, 0);
    EXPECT_EQ(ScriptEngine::createdCount(), before + 1);
}
