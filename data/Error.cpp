/*
 * Turns exceptions into user text, preferring a galloran::Error's QString message over what().
 */
#include "data/Error.h"

#include <exception>

namespace galloran
{

QString ErrorText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromUtf8(e.what());
}

QString CurrentErrorText()
{
    try {
        // Rethrows the exception being handled so the catches below can sort it by type.
        throw;
    } catch (const std::exception& e) {
        return ErrorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace galloran
