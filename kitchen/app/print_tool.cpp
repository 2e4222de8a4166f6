// galloran-print: prints one meal's stickers, food lists, census or "no order yet" list for
// chosen wards in one job, without a window, for a scheduled job on the kitchen PC.
//
//   galloran-print --meal CODE|NAME --date YYYY-MM-DD|today|tomorrow --wards all|01,02
//                  --what stickers|foodlist|census|no-order
//                  --to pdf:FILE|printer:NAME|printer:default [--settings FILE]
//
// Progress goes to standard error. Exit status: 0 every page produced; 1 the database,
// a template or the output failed; 2 a bad option, an unknown meal or ward; 3 nothing to
// print (no chosen ward has an order for the meal).
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/PrintTarget.h"
#include "kitchen/core/Weekday.h"
#include "reports/engine/ReportError.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>
#include <cstdio>

#ifndef GALLORAN_VERSION_STRING
#define GALLORAN_VERSION_STRING "0.1"
#endif

using namespace galloran;

namespace
{

enum Exit { Ok = 0, Failed = 1, Usage = 2, Nothing = 3 };

struct Stop {
    int status;
    QString message;
};

void say(const QString& line)
{
    std::fprintf(stderr, "galloran-print: %s\n", qPrintable(line));
}

// One line: a message that spans lines (server messages may) is joined.
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text.trimmed();
}

QDate parseDate(const QString& text)
{
    if (text == u"today")
        return Today();
    if (text == u"tomorrow")
        return Today().addDays(1);
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw Stop{Usage,
                   QStringLiteral("bad --date \"%1\" (YYYY-MM-DD, today or tomorrow)").arg(text)};
    return d;
}

MealRunKind parseWhat(const QString& text)
{
    if (text == u"stickers")
        return MealRunKind::Stickers;
    if (text == u"foodlist")
        return MealRunKind::FoodList;
    if (text == u"census")
        return MealRunKind::Census;
    if (text == u"no-order")
        return MealRunKind::NoOrder;
    throw Stop{
        Usage,
        QStringLiteral("bad --what \"%1\" (stickers, foodlist, census or no-order)").arg(text)};
}

// A meal code, or a meal name that gives one.
QString resolveMeal(const QString& text)
{
    const QVariant code = GetSQLVariantData(QStringLiteral("select meal from meal where meal=\"") +
                                            SqlText(text) + QStringLiteral("\""));
    if (!code.isNull())
        return code.toString();
    if (const auto byName = MealCode(text))
        return *byName;
    throw Stop{Usage, QStringLiteral("unknown meal \"%1\"").arg(text)};
}

QList<WardEntry> resolveWards(const QString& text)
{
    if (text == u"all")
        return AllWards();
    QStringList codes;
    for (const QString& c : text.split(u',', Qt::SkipEmptyParts))
        codes << c.trimmed();
    if (codes.isEmpty())
        throw Stop{Usage,
                   QStringLiteral("bad --wards \"%1\" (all or codes such as 01,02)").arg(text)};
    try {
        return WardsByCode(codes);
    } catch (const MealRunError& e) {
        throw Stop{Usage, e.message()};
    }
}

int run(const QCommandLineParser& p, const QCommandLineOption& meal, const QCommandLineOption& date,
        const QCommandLineOption& wards, const QCommandLineOption& what,
        const QCommandLineOption& to, const QCommandLineOption& settings)
{
    for (const QCommandLineOption* o : {&meal, &date, &wards, &what, &to})
        if (!p.isSet(*o))
            throw Stop{Usage,
                       QStringLiteral("--%1 is required (see --help)").arg(o->names().constLast())};
    if (!p.positionalArguments().isEmpty())
        throw Stop{
            Usage,
            QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first())};
    const QDate day = parseDate(p.value(date));
    const MealRunKind kind = parseWhat(p.value(what));
    const auto target = ParsePrintTarget(p.value(to));
    if (!target)
        throw Stop{Usage,
                   QStringLiteral("bad --to \"%1\" (pdf:FILE, printer:NAME or printer:default)")
                       .arg(p.value(to))};

    // A printer that is not there fails before any work is done.
    if (target->kind == PrintTarget::Kind::Printer)
        CheckPrintTarget(*target);

    const QString ini = p.isSet(settings) ? p.value(settings) : DefaultConnectionIniFile();
    if (!QFileInfo::exists(ini))
        throw Stop{Failed, QStringLiteral("connection settings file %1 not found").arg(ini)};
    TDSDM dm;
    dm.connection_ini_file = ini;
    dm.CheckConnection();

    MealRunRequest request;
    request.kind = kind;
    request.meal = resolveMeal(p.value(meal));
    request.weekday = WeekdayNumber(day);
    request.wards = resolveWards(p.value(wards));
    say(QStringLiteral("%1, meal %2, %3 (weekday %4), %5 wards")
            .arg(p.value(what), request.meal, day.toString(Qt::ISODate), request.weekday)
            .arg(request.wards.size()));

    const MealRunResult result = BuildMealRun(request, say);
    if (result.pages.pages.isEmpty())
        throw Stop{Nothing,
                   QStringLiteral("nothing to print: no chosen ward has an order for this meal")};
    SendPages(result.pages, *target, MealRunTemplate(kind));
    say(QStringLiteral("%1 pages sent to %2").arg(result.pages.pages.size()).arg(p.value(to)));
    return Ok;
}

} // namespace

int main(int argc, char** argv)
{
    // A scheduled job has no display: draw off screen unless a platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --help and --version draw nothing: they answer on any machine, display or not,
    // without starting the window system.
    bool infoOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        infoOnly = infoOnly || a == "--help" || a == "-h" || a == "-?" || a == "--version" ||
                   a == "-v";
    }
    const std::unique_ptr<QCoreApplication> app =
        infoOnly ? std::make_unique<QCoreApplication>(argc, argv)
                 : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran-print"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));
    // Messages of the layers below go to standard error, never to a dialog.
    SetMessageHandler([](MessageKind, const QString& text) { say(oneLine(text)); });

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints one meal's stickers, food lists, census or \"no order yet\" list for the chosen "
        "wards in one job.\nExit status: 0 every page produced; 1 database, template or output "
        "failure; 2 bad option, unknown meal or ward; 3 nothing to print."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption meal(QStringLiteral("meal"), QStringLiteral("Meal code or name."),
                                  QStringLiteral("CODE|NAME"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Day of the meal."),
                                  QStringLiteral("YYYY-MM-DD|today|tomorrow"));
    const QCommandLineOption wards(QStringLiteral("wards"), QStringLiteral("Wards, in ward order."),
                                   QStringLiteral("all|01,02"));
    const QCommandLineOption what(QStringLiteral("what"), QStringLiteral("What to print."),
                                  QStringLiteral("stickers|foodlist|census|no-order"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Where the job goes."),
                                QStringLiteral("pdf:FILE|printer:NAME|printer:default"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Connection settings file (default: the program's)."),
        QStringLiteral("FILE"));
    p.addOptions({meal, date, wards, what, to, settings});
    if (!p.parse(QCoreApplication::arguments())) {
        say(oneLine(p.errorText()));
        return Usage;
    }
    if (p.isSet(QStringLiteral("help"))) {
        std::printf("%s", qPrintable(p.helpText()));
        return Ok;
    }
    if (p.isSet(QStringLiteral("version"))) {
        std::printf("galloran-print %s\n", GALLORAN_VERSION_STRING);
        return Ok;
    }
    try {
        return run(p, meal, date, wards, what, to, settings);
    } catch (const Stop& s) {
        say(oneLine(s.message));
        return s.status;
    } catch (const std::exception& e) {
        say(oneLine(QString::fromUtf8(e.what())));
        return Failed;
    }
}
