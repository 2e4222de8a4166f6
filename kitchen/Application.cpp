#include "kitchen/Application.h"

#include "data/Workstation.h"
#include "kitchen/StartForm.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/dialogs/DialogFunctions.h"
#include "ui/GuardedApplication.h"
#include "ui/ModalSeam.h"
#include "ui/SingleInstance.h"

#include <QFont>
#include <QTextBoundaryFinder>
#include <QThread>
#include <fontconfig/fontconfig.h>
#include <memory>

namespace galloran
{

QFont ProgramFont()
{
    QFont f(QStringLiteral("Loma"));
    f.setPointSize(11);
    return f;
}

StartUpWarmer::StartUpWarmer()
{
    // Qt takes the first thread that asks for its thread data as the program's main
    // thread: this one must ask before the helpers do.
    QThread::currentThread();
    m_fonts = std::thread([] { FcInit(); });
    m_thai = std::thread([] {
        // Breaking a Thai text into lines makes Qt load libthai and its dictionary.
        QTextBoundaryFinder thai(QTextBoundaryFinder::Line, QStringLiteral("ระบบบริหารโรงครัว"));
        thai.toNextBoundary();
    });
}

void StartUpWarmer::wait()
{
    for (std::thread* t : {&m_fonts, &m_thai})
        if (t->joinable())
            t->join();
}

bool PrepareApplication(std::unique_ptr<SingleInstance>& single, StartUpWarmer* warmer)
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
    if (warmer)
        warmer->wait();
    return !single || StartAsOnlyInstance(*single);
}

int RunApplication(int argc, char** argv, StartUpWarmer* warmer)
{
    GuardedApplication app(argc, argv);
    std::unique_ptr<SingleInstance> single;
    if (!PrepareApplication(single, warmer))
        return 0;
    Tstart_f w;
    if (single)
        single->setWindow(&w);
    w.show();
    return app.exec();
}

} // namespace galloran
