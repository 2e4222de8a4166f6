#include "ui/Handler.h"

#include "ui/ErrorTexts.h"
#include "ui/ModalSeam.h"

#include <cstdio>
#include <exception>

namespace galloran
{

void ReportCurrentError() noexcept
{
    try {
        ShowErrorBox(CurrentWindowErrorText());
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
