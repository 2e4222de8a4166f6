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

int RunApplication(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Galloran ระบบบริหารโรงครัว รพ.กอร์วาน"));
    QApplication::setFont(ProgramFont());
    InstallMessageBoxHandler();
    // The report function library, and the dialogs of its functions that ask: those
    // only a program with windows registers.
    RegisterReportFunctions();
    RegisterDialogReportFunctions();
    // One window per user: the site files have fixed names. When the temporary folder
    // cannot be used the window reports that itself.
    std::unique_ptr<SingleInstance> single;
    try {
        single = std::make_unique<SingleInstance>(GetTempDir());
    } catch (const WorkstationError&) {
    }
    if (single && !StartAsOnlyInstance(*single))
        return 0;
    Tstart_f w;
    if (single)
        single->setWindow(&w);
    w.show();
    return app.exec();
}

} // namespace galloran
