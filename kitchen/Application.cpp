#include "kitchen/Application.h"

#include "data/Workstation.h"
#include "kitchen/StartForm.h"
#include "reports/dialogs/ReportDialogs.h"
#include "reports/functions/ReportFunctions.h"
#include "ui/GuardedApplication.h"
#include "ui/ModalSeam.h"
#include "ui/SingleInstance.h"

#include <QFont>
#include <memory>

namespace galloran
{

int RunApplication(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Galloran ระบบบริหารโรงครัว รพ.กอร์วาน"));
    // A Thai font a kitchen can read; other systems fall back to their default.
    QFont f(QStringLiteral("Loma"));
    f.setPointSize(11);
    QApplication::setFont(f);
    InstallMessageBoxHandler();
    InstallReportDialogs();
    RegisterReportFunctions();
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
