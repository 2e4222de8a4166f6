#include "kitchen/Application.h"

#include "ui/GuardedApplication.h"
#include "ui/ModalSeam.h"
#include "kitchen/StartForm.h"
#include "reports/dialogs/ReportDialogs.h"
#include "reports/functions/ReportFunctions.h"

#include <QFont>

namespace galloran {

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
    Tstart_f w;
    w.show();
    return app.exec();
}

} // namespace galloran
