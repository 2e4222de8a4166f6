#include "ui/Handler.h"

#include "data/Error.h"
#include "ui/ModalSeam.h"

#include <cstdio>
#include <exception>

namespace galloran
{

QString CurrentErrorText()
{
    try {
        throw;
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ReportCurrentError() noexcept
{
    try {
        ShowErrorBox(CurrentErrorText());
    } catch (...) {
        // The error box itself failed (no display, a responder that threw): the error is
        // not lost, it goes to the log.
        try {
            std::fprintf(stderr, "galloran: %s\n", qPrintable(CurrentErrorText()));
        } catch (...) {
        }
    }
}

} // namespace galloran
