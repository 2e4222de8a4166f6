// Replays the fuzz targets' seed corpus and every kept crashing input (fuzz/corpus and
// fuzz/regressions) through the same target bodies, in the ordinary build: a fault that
// the fuzzer once found must stay fixed. Under the sanitizer build (scripts/sanitize) the
// replay also checks memory and undefined behaviour.
#include "TestSupport.h"

#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FuzzReplay, EveryKeptInputRunsThroughItsTarget)
{
    // The INI target writes scratch files into the temporary folder.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    qputenv("TMPDIR", scratch.path().toUtf8());

    int inputs = 0, regressions = 0;
    for (const fuzztargets::Target& t : fuzztargets::targets()) {
        for (const char* kind : {"corpus", "regressions"}) {
            const QString folder = QStringLiteral(GALLORAN_SOURCE_DIR "/fuzz/%1/%2")
                                       .arg(QLatin1String(kind), QLatin1String(t.name));
            QDirIterator it(folder, QDir::Files);
            while (it.hasNext()) {
                QFile f(it.next());
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
                const QByteArray data = f.readAll();
                SCOPED_TRACE(f.fileName().toStdString());
                t.body(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
                ++inputs;
                if (std::strcmp(kind, "regressions") == 0)
                    ++regressions;
            }
        }
    }
    std::printf("fuzz replay: %d inputs (%d kept failing inputs) through %d targets\n", inputs,
                regressions, int(fuzztargets::targets().size()));
    EXPECT_GT(inputs, 0);
}
