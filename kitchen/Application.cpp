#include "kitchen/Application.h"

#include "data/Workstation.h"
#include "kitchen/StartForm.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/dialogs/DialogFunctions.h"
#include "ui/GuardedApplication.h"
#include "ui/ModalSeam.h"
#include "ui/SingleInstance.h"

#include <QFont>
#include <memory>

namespace galloran
{

QFont ProgramFont()
{
    QFont f(QStringLiteral("Loma"));
    f.setPointSize(11);
    return f;
}

bool PrepareApplication(std::unique_ptr<SingleInstance>& single)
{
    QApplication::setApplicationName(QStringLiteral("Galloran ระบบบริหารโรงครัว รพ.กอร์วาน"));
    QApplication::setFont(ProgramFont());
    InstallMessageBoxHandler();
    // The report function library, and the dialogs of its functions that ask: those
    // only a program with windows registers.
    RegisterReportFunctions();
    RegisterDialogReportFunctions();
    // One window per user: the site files have fixed names. When the temporary folder
    // cannot be used the window reports that itself.
    try {
        single = std::make_unique<SingleInstance>(GetTempDir());
    } catch (const WorkstationError&) {
    }
    return !single || StartAsOnlyInstance(*single);
}

int RunApplication(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    std::unique_ptr<SingleInstance> single;
    if (!PrepareApplication(single))
        return 0;
    Tstart_f w;
    if (single)
        single->setWindow(&w);
    w.show();
    return app.exec();
}

} // namespace galloran
