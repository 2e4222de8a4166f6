#include "kitchen/SignIn.h"

#include "data/DSDM.h"
#include "data/QueryHelpers.h"
#include "data/Session.h"
#include "data/SystemVariables.h"
#include "data/Workstation.h"

namespace galloran
{

QString SignIn(TDSDM& dm, const std::function<void(const QString& name)>& identified)
{
    dm.CheckApplogin();
    // The user signed on to the hospital system at this computer, by the operating
    // system's computer name.
    const QString online =
        GetSQLVariantData(
            QStringLiteral("select kskloginname from onlineuser  where servername=\"") +
            SqlText(GetLocalComputerName()) + QStringLiteral("\" "))
            .toString();
    session().LoginName = online.isEmpty() ? session().AppLoginUser : online;
    const QString name =
        GetSQLVariantData(QStringLiteral("select name from opduser where loginname=\"") +
                          SqlText(session().LoginName) + QStringLiteral("\" "))
            .toString();
    if (identified)
        identified(name);
    LoadSessionSettings();
    return name;
}

} // namespace galloran
