// galloran: the kitchen workstation's main window.
//
//   galloran              start the program
//   galloran --help       the options, and where the program keeps its files
//   galloran --version    the version of this build
//
// The two options are answered before the window system is touched, so they work on a
// machine without a display (over ssh, in an install check).
#include "GalloranVersion.h"
#include "kitchen/Application.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace
{

constexpr char kDescription[] =
    "The inpatient kitchen workstation: ward patient lists, diet counts, food stickers\n"
    "and food lists from the hospital database.\n"
    "\n"
    "Connection settings: $XDG_CONFIG_HOME/galloran/Kitchen-WIN32.INI (default\n"
    "~/.config/galloran/); press F1 in the main window for the connection dialog, or\n"
    "write the file with galloran-connection. Other arguments (Qt's own, such as\n"
    "-platform offscreen) are passed on to Qt.";

// Answers --help and --version (and exits); anything else is left to the program.
void AnswerInformationOptions(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(kDescription));
    p.addHelpOption();
    p.addVersionOption();
    // Qt's own options are single-dash words (-platform, -reverse, -stylesheet): read
    // as words, not as bundles of letters that would hold "v" or "h". Unknown here,
    // they are not errors.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.parse(QCoreApplication::arguments());
    if (p.isSet(QStringLiteral("help")))
        p.showHelp(0);
    if (p.isSet(QStringLiteral("version")))
        p.showVersion();
}

} // namespace

int main(int argc, char** argv)
{
    AnswerInformationOptions(argc, argv);
    galloran::StartUpWarmer warmer;
    return galloran::RunApplication(argc, argv, &warmer);
}
