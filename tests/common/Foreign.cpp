/*
 * As root, makes a mode 0700 folder owned by uid 65534 at path; otherwise a link to "/" there;
 * true only when each step succeeded.
 */
#include "TestSupport.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{

bool PlantForeignFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::geteuid() == 0)
        return ::mkdir(native.constData(), 0700) == 0 &&
               ::chown(native.constData(), 65534, 65534) == 0;
    return ::symlink("/", native.constData()) == 0;
}

} // namespace testsupport
