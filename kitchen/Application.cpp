#include "kitchen/Application.h"

#include "data/ModalSeam.h"

#include <QApplication>
#include <QMainWindow>

namespace galloran {

int RunApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Galloran ระบบบริหารโรงครัว รพ.กอร์วาน"));
    InstallMessageBoxHandler();
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ระบบบริหารโรงครัว รพ.กอร์วาน [build 680701]"));
    w.resize(1053, 640);
    w.show();
    return app.exec();
}

} // namespace galloran
