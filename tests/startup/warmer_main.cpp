// The start-up warmer as the program's main() uses it: made before the application
// object, in a process of its own, because Qt settles which thread is the program's
// main thread once per process. Its own main(), not the shared test main.
#include "kitchen/Application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTextBoundaryFinder>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{

QStringList g_messages;
galloran::StartUpWarmer* g_warmer = nullptr;

TEST(StartUpWarmer, TheApplicationKeepsItsMainThreadAndThaiTextAndFontsWork)
{
    g_warmer->wait();
    EXPECT_EQ(qApp->thread(), QThread::currentThread());
    for (const QString& m : g_messages)
        EXPECT_FALSE(m.contains(QStringLiteral("main() thread"))) << m.toStdString();

    // Thai breaks between its words (the dictionary the helper loaded), not only at the ends.
    QTextBoundaryFinder words(QTextBoundaryFinder::Line, QStringLiteral("ระบบบริหารโรงครัว"));
    QList<qsizetype> breaks;
    for (qsizetype at = words.toNextBoundary(); at > 0; at = words.toNextBoundary())
        breaks << at;
    EXPECT_GE(breaks.size(), 3) << "breaks found: " << breaks.size();

    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Loma")));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        g_messages << message;
    });
    galloran::StartUpWarmer warmer;
    // The helpers get ahead of the application object, as they do when the program's
    // own start is slow (a cold disk): they must not take Qt's main thread from it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QApplication app(argc, argv);
    g_warmer = &warmer;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
