#pragma once
// Test support shared by every test executable.
//
//  * main() (TestMain.cpp) creates a QApplication (tests run with QT_QPA_PLATFORM=offscreen),
//    routes ShowMessage() to message boxes and installs a fallback modal responder that
//    answers every message box with its default/OK button and records its text. Any
//    other dialog that reaches the fallback is rejected and fails the test: queue an
//    answer with galloran::PushModalResponder() first.
//  * TestDb gives each test executable its own scratch database loaded from
//    db/schema.sql + db/demo.sql on the project's private server (scripts/db).
#include "data/DSDM.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport
{

// Processes events until `done` holds; false when `timeoutMs` passed first. The window
// works through timers and the database: there is nothing to sleep for, and the limit
// only keeps a broken test from hanging.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Texts of the message boxes answered by the fallback since the last clear.
QStringList& shownMessages();
void clearShownMessages();

// Makes at `path` what another local user could make there before the program starts: as
// root, a real folder (mode 0700) given to the user "nobody" (uid 65534); as a normal user,
// who cannot give a folder away, a link to a folder of root's ("/"). False when neither
// could be made.
bool PlantForeignFolder(const QString& path);

struct DbSettings {
    QString host;
    int port;
    QString user;
    QString password;
    QString database;
};

class TestDb
{
public:
    // Database name: "t_" + the test's name (GALLORAN_TEST_NAME) + a short tag of the
    // build folder.
    static QString defaultName();
    // Drops and re-creates `name` from schema + demo data (or "scale").
    static void load(const QString& name, const QString& kind = QStringLiteral("demo"));
    static DbSettings settings(const QString& name);
    // Loads a fresh database (once per call) and connects the process's TDSDM to it,
    // creating the TDSDM when there is none. Returns the data module.
    static galloran::TDSDM* freshAndConnect(const QString& name = defaultName());
    // Connects the process's TDSDM (created when there is none) to the database of `s`,
    // as the program connects. Returns the data module.
    static galloran::TDSDM* connect(const DbSettings& s);
    // Runs a statement as root on the given database through the mariadb client
    // (set-up that the application user may not do). Returns the client's output.
    static QString rootSql(const QString& database, const QString& sql);
};

} // namespace testsupport
