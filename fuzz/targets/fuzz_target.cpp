// One libFuzzer program per target of fuzz/FuzzTargets.h; FUZZ_TARGET_NAME picks it.
#include "fuzz/FuzzTargets.h"

#include <QGuiApplication>
#include <cstring>

namespace
{
void (*g_body)(const uint8_t*, size_t) = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text measuring needs a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    static QGuiApplication app(*argc, *argv);
    for (const fuzztargets::Target& t : fuzztargets::targets())
        if (std::strcmp(t.name, FUZZ_TARGET_NAME) == 0)
            g_body = t.body;
    if (!g_body)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_body(data, size);
    return 0;
}
