// galloran-print: prints one meal's stickers, food lists, census or "no order yet" list for
// chosen wards in one job, without a window, for a scheduled job on the kitchen PC.
//
//   galloran-print --meal CODE|NAME --date YYYY-MM-DD|today|tomorrow --wards all|01,02
//                  --what stickers|foodlist|census|no-order|specials|production|pull-list
//                  --to pdf:FILE|printer:NAME|printer:default [--settings FILE]
//                  [--run-record FILE]
//   galloran-print --changes-only --meal .. --date .. --wards .. --to .. : only what
//                  changed since the last sticker run of the meal and date: a summary
//                  page, then a sticker ("ใหม่", changed, moved) or a pull slip per change
//   galloran-print --check-qr TEXT : "current", "unknown admission", or what changed since
//                  the sticker whose QR code reads TEXT was printed; TEXT must have the
//                  form GLN1|AN|MEAL|YYYY-MM-DD|8 lower-case hex digits
//
//   galloran-print --import-run-record FILE : moves an earlier version's run record (an
//                  SQLite file) into the kitchen store of the settings (idempotent)
//   galloran-print --store-sql [SCHEMA] : the administrator's SQL of the MariaDB store
//   galloran-print --read-allergy TEXT : the allergen groups the kitchen's dictionary reads
//                  in TEXT, one code per line (sorted), NONE, or UNMAPPED and the groups
//   galloran-print --import-recipes FILE : reads recipes from a CSV file into the kitchen
//                  store (every bad line listed, nothing imported then)
//   galloran-print --import-menu FILE : reads a menu file (JSON: dishes, menu days, diet
//                  textures, confirmed restrictions) into the kitchen store
//
// Every sticker is checked against the day's menu (kitchen/core/menu/TrayCheck.h): a
// tray whose patient's note names an allergen of a dish gets the allergy banner and the
// substitute, or a hold slip "ระงับถาด ตรวจสอบอาหาร" in the sticker's place. --what
// specials prints the list of those trays and writes them to standard output, one per
// line: ward, bed, HN, AN, patient, BANNER|HOLD, finding, dishes, remark (tab-separated).
// --what production prints the production sheet of the meal (--meal all: every meal of
// the day) and writes one line per dish: meal, area, dish, planned, as substitute,
// allergen-free, held, spare, to make, moved since the last printed sheet; --what
// pull-list the storeroom's ingredients: ingredient, quantity, unit, dishes.
//
// A sticker run (whole or change-only) claims its trays in the kitchen store (the
// settings file's [KITCHEN] STORE: an SQLite file, by default
// ~/.local/share/galloran/kitchen.sqlite, or the hospital's MariaDB shared by every PC)
// before its pages are sent, and confirms them once they were sent (kitchen/core/
// RunProtocol.h). --run-record FILE names another SQLite store file.
//
// A PDF is written as a new file beside FILE and renamed over it once whole: a link at
// FILE is replaced, not followed, and a PDF that cannot be written whole (a full disk)
// leaves FILE as it was, is named in the message, and its trays' claims are released.
//
// Progress goes to standard error; nothing ever opens a dialog (a template that asks the
// user fails: its first two parameters have date defaults, or its layout calls a function
// with a dialog). Exit status: 0 every page produced (--check-qr: the sticker is
// current); 1 the database, a template (also one that asks), the output or the kitchen
// store failed; 2 a bad option, an unknown meal or ward, a text that is no sticker code;
// 3 nothing to print (no chosen ward has an order for the meal; --changes-only: no change
// since the last run); 4 --check-qr: the sticker is not current (changed, moved, pulled,
// or no order for its meal and date); 5 --check-qr: the hospital has no admission with
// the code's AN.
#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/QueryHelpers.h"
#include "data/Workstation.h"
#include "kitchen/core/KitchenQueries.h"
#include "kitchen/core/allergy/AllergyReader.h"
#include "kitchen/core/production/Production.h"
#include "kitchen/core/MealChanges.h"
#include "kitchen/core/MealRun.h"
#include "kitchen/core/PrintTarget.h"
#include "kitchen/core/RunProtocol.h"
#include "kitchen/core/store/Ledger.h"
#include "kitchen/core/Weekday.h"
#include "kitchen/core/menu/TrayCheck.h"
#include "kitchen/core/store/KitchenStore.h"
#include "reports/core/functions/ReportFunctions.h"
#include "reports/engine/ReportError.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

#ifndef GALLORAN_VERSION_STRING
#define GALLORAN_VERSION_STRING "0.1"
#endif

using namespace galloran;

namespace
{

enum Exit { Ok = 0, Failed = 1, Usage = 2, Nothing = 3, Outdated = 4, UnknownAdmission = 5 };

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
        QStringLiteral("bad --what \"%1\" (stickers, foodlist, census, no-order, specials, "
                       "production or pull-list)")
            .arg(text)};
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

struct Options {
    QCommandLineOption meal, date, wards, what, to, settings, changesOnly, checkQr, runRecord,
        importRecord, importMenu, readAllergy, importRecipes;
};

QStringList codesOf(const QList<WardEntry>& wards)
{
    QStringList out;
    for (const WardEntry& w : wards)
        out << w.ward;
    return out;
}

QString settingsFile(const QCommandLineParser& p, const Options& o)
{
    const QString ini = p.isSet(o.settings) ? p.value(o.settings) : DefaultConnectionIniFile();
    if (!QFileInfo::exists(ini))
        throw Stop{Failed, QStringLiteral("connection settings file %1 not found").arg(ini)};
    return ini;
}

void connect(const QCommandLineParser& p, const Options& o, TDSDM& dm)
{
    dm.connection_ini_file = settingsFile(p, o);
    dm.CheckConnection();
}

// The kitchen store of the settings file, or the SQLite file of --run-record.
std::unique_ptr<KitchenStore> openStore(const QCommandLineParser& p, const Options& o)
{
    StoreSettings settings = ReadStoreSettings(settingsFile(p, o));
    if (p.isSet(o.runRecord)) {
        if (p.value(o.runRecord).trimmed().isEmpty())
            throw Stop{Usage, QStringLiteral("--run-record needs a file name")};
        if (settings.engine != StoreEngine::Sqlite)
            throw Stop{Usage, QStringLiteral("--run-record names an SQLite store file, but this "
                                             "PC's kitchen store is on MariaDB ([KITCHEN] STORE)")};
        settings.file = p.value(o.runRecord);
    }
    return OpenKitchenStore(settings);
}

// The trays whose claim nobody confirmed, one line each, for the person who reads the
// job's output.
void sayUnconfirmed(const QList<LedgerRow>& claims)
{
    for (const LedgerRow& r : claims)
        say(QStringLiteral("ward %1 bed %2 AN %3: %4")
                .arg(r.tray.ward, r.tray.bed, r.tray.an, UnconfirmedText(r)));
}

int checkQr(const QCommandLineParser& p, const Options& o)
{
    if (!ParseTrayQr(p.value(o.checkQr)))
        throw Stop{Usage, QStringLiteral("not a sticker code: \"%1\" (GLN1|AN|MEAL|YYYY-MM-DD|"
                                         "8 lower-case hex digits)")
                              .arg(p.value(o.checkQr))};
    TDSDM dm;
    connect(p, o, dm);
    const auto store = openStore(p, o);
    const TrayQrAnswer answer = CheckTrayQr(*store, p.value(o.checkQr));
    std::printf("%s\n", qPrintable(answer.text));
    switch (answer.status) {
    case TrayQrStatus::Current:
        return Ok;
    case TrayQrStatus::UnknownAdmission:
        return UnknownAdmission;
    case TrayQrStatus::NotCurrent:
        break;
    }
    return Outdated;
}

// What the reader of allergy notes finds in TEXT with this kitchen's dictionary: one
// group code per line, "NONE", or "UNMAPPED" and the groups it did find.
int readAllergy(const QCommandLineParser& p, const Options& o)
{
    const auto store = openStore(p, o);
    const AllergyReader reader(LoadAllergyDictionary(*store));
    const AllergyReading reading = reader.read(p.value(o.readAllergy));
    std::fputs(reading.text().toUtf8().constData(), stdout);
    for (const AllergyFinding& f : reading.findings)
        say(QStringLiteral("found \"%1\": %2").arg(f.word, f.groups.join(u' ')));
    for (const QString& clause : reading.unmappedClauses)
        say(QStringLiteral("no group known for \"%1\"").arg(clause));
    return Ok;
}

int importRecord(const QCommandLineParser& p, const Options& o)
{
    const auto store = openStore(p, o);
    const ImportResult r =
        ImportRunRecord(*store, p.value(o.importRecord), GetLocalComputerName());
    say(QStringLiteral("%1: %2 rows of %3 trays taken over, %4 trays were in the store already")
            .arg(store->where())
            .arg(r.rows)
            .arg(r.trays)
            .arg(r.skippedTrays));
    return Ok;
}

// Recipes from a CSV file (README "Production"): every bad line listed, nothing imported
// then.
int importRecipes(const QCommandLineParser& p, const Options& o)
{
    const auto store = openStore(p, o);
    try {
        const RecipeImportResult r = ImportRecipesCsv(*store, p.value(o.importRecipes));
        say(QStringLiteral("%1: %2 recipes with %3 ingredients imported")
                .arg(store->where())
                .arg(r.dishes)
                .arg(r.ingredients));
        if (!r.unknownDishes.isEmpty())
            say(QStringLiteral("not on the menu (imported all the same): %1")
                    .arg(r.unknownDishes.join(QStringLiteral(", "))));
    } catch (const RecipeImportError& e) {
        for (const QString& line : e.lineErrors())
            say(line);
        throw Stop{Failed, e.message()};
    }
    return Ok;
}

int importMenu(const QCommandLineParser& p, const Options& o)
{
    const auto store = openStore(p, o);
    const MenuImportResult r = ImportMenuFile(*store, p.value(o.importMenu));
    say(QStringLiteral("%1: %2 dishes, %3 menu entries, %4 diet textures, %5 restrictions")
            .arg(store->where())
            .arg(r.dishes)
            .arg(r.entries)
            .arg(r.textures)
            .arg(r.restrictions));
    return Ok;
}

// One line per field: tabs and line breaks inside a value become spaces.
QString cell(QString text)
{
    text.replace(u'\t', u' ');
    return oneLine(text);
}

// The special trays of the meal: printed as a list and written to standard output.
int specials(RunContext& ctx, const QCommandLineParser& p, const Options& o,
             const MealRunRequest& request)
{
    const QStringList codes = p.value(o.wards) == u"all" ? QStringList() : codesOf(request.wards);
    const QList<SpecialTray> trays = SpecialTrays(ctx.store, request.meal, request.date, codes);
    for (const SpecialTray& t : trays) {
        const QStringList fields{cell(t.ward),
                                 cell(t.bed),
                                 cell(t.hn),
                                 cell(t.an),
                                 cell(t.ptname),
                                 t.result.kindText(),
                                 cell(t.result.findingText()),
                                 cell(t.result.dishes.join(QStringLiteral(", "))),
                                 cell(t.remark)};
        std::printf("%s\n", fields.join(u'\t').toUtf8().constData());
    }
    std::fflush(stdout);
    const PageModel pages = BuildSpecialsList(trays, request.meal, request.date);
    const std::optional<QString> where = ctx.sink.print(pages, SpecialsTemplate());
    say(QStringLiteral("%1 special trays, %2 pages sent to %3")
            .arg(trays.size())
            .arg(pages.pages.size())
            .arg(where.value_or(p.value(o.to))));
    return Ok;
}

// The production sheet (or the storeroom's pull list) of a meal or of the whole day
// (--meal all): printed, its lines written to standard output, and the sheet's portions
// recorded as printed so that a later sheet shows what moved.
int production(RunContext& ctx, const QCommandLineParser& p, const Options& o,
               const QStringList& meals, const QDate& day, const QList<WardEntry>& wards,
               bool pullList)
{
    const QStringList codes = p.value(o.wards) == u"all" ? QStringList() : codesOf(wards);
    const auto checker = LoadTrayChecker(ctx.store);
    const ProductionSheet sheet = BuildProductionSheet(ctx.store, *checker, {day, meals, codes});
    if (pullList) {
        for (const PullLine& l : sheet.pull)
            std::printf("%s\n", QStringList{cell(l.ingredient), QString::number(l.quantity, 'g', 12),
                                            cell(l.unit), cell(l.dishes.join(QStringLiteral(", ")))}
                                    .join(u'\t')
                                    .toUtf8()
                                    .constData());
    } else {
        for (const DishProduction& d : sheet.dishes)
            std::printf("%s\n",
                        QStringList{d.meal, cell(d.area), cell(d.dish), QString::number(d.planned),
                                    QString::number(d.asSubstitute), QString::number(d.allergenFree),
                                    QString::number(d.held), QString::number(d.spare),
                                    QString::number(d.toMake()), d.movedText()}
                            .join(u'\t')
                            .toUtf8()
                            .constData());
    }
    std::fflush(stdout);
    const PageModel pages = pullList ? BuildPullListPages(sheet) : BuildProductionPages(sheet);
    const std::optional<QString> where =
        ctx.sink.print(pages, pullList ? PullListTemplate() : ProductionTemplate());
    if (!pullList)
        RecordProductionPrinted(ctx.store, sheet);
    say(QStringLiteral("%1: %2 dishes, %3 trays (%4 held, %5 no tray), %6 pages sent to %7")
            .arg(pullList ? QStringLiteral("pull list") : QStringLiteral("production sheet"))
            .arg(pullList ? sheet.pull.size() : sheet.dishes.size())
            .arg(sheet.trays)
            .arg(sheet.held)
            .arg(sheet.noTray)
            .arg(pages.pages.size())
            .arg(where.value_or(p.value(o.to))));
    if (!sheet.dishesWithoutRecipe.isEmpty())
        say(QStringLiteral("dishes without a recipe: %1").arg(sheet.dishesWithoutRecipe.join(QStringLiteral(", "))));
    return Ok;
}

int changesOnly(RunContext& ctx, const QCommandLineParser& p, const Options& o,
                const QString& meal, const QDate& day, const QList<WardEntry>& wards)
{
    const QStringList codes = p.value(o.wards) == u"all" ? QStringList() : codesOf(wards);
    const RunOutcome out = RunChangesOnly(ctx, meal, day, codes);
    sayUnconfirmed(out.unconfirmed);
    if (out.changes.isEmpty())
        throw Stop{Nothing, QStringLiteral("no changes since the last run: nothing printed")};
    QHash<TrayChangeKind, int> byKind;
    for (const TrayChange& c : out.changes) {
        ++byKind[c.kind];
        say(QStringLiteral("%1 ward %2 bed %3 AN %4")
                .arg(ChangeKindText(c.kind), c.now.ward, c.now.bed, c.now.an));
    }
    say(QStringLiteral("%1 changes (%2 new, %3 changed, %4 moved, %5 pull), %6 pages sent to %7")
            .arg(out.changes.size())
            .arg(byKind.value(TrayChangeKind::New))
            .arg(byKind.value(TrayChangeKind::Changed))
            .arg(byKind.value(TrayChangeKind::Moved))
            .arg(byKind.value(TrayChangeKind::Pull))
            .arg(out.pages)
            .arg(p.value(o.to)));
    return Ok;
}

int run(const QCommandLineParser& p, const Options& o)
{
    if (p.isSet(o.checkQr))
        return checkQr(p, o);
    if (p.isSet(o.importRecord))
        return importRecord(p, o);
    if (p.isSet(o.readAllergy))
        return readAllergy(p, o);
    if (p.isSet(o.importMenu))
        return importMenu(p, o);
    if (p.isSet(o.importRecipes))
        return importRecipes(p, o);
    const QCommandLineOption& meal = o.meal;
    const QCommandLineOption& date = o.date;
    const QCommandLineOption& wards = o.wards;
    const QCommandLineOption& what = o.what;
    const QCommandLineOption& to = o.to;
    const bool onlyChanges = p.isSet(o.changesOnly);
    for (const QCommandLineOption* opt : {&meal, &date, &wards, &what, &to}) {
        if (onlyChanges && opt == &what)
            continue;
        if (!p.isSet(*opt))
            throw Stop{
                Usage,
                QStringLiteral("--%1 is required (see --help)").arg(opt->names().constLast())};
    }
    if (onlyChanges && p.isSet(what) && p.value(what) != u"stickers")
        throw Stop{Usage, QStringLiteral("--changes-only prints stickers only")};
    if (!p.positionalArguments().isEmpty())
        throw Stop{
            Usage,
            QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first())};
    const QDate day = parseDate(p.value(date));
    const bool specialsList = !onlyChanges && p.value(what) == u"specials";
    const bool productionSheet = !onlyChanges && p.value(what) == u"production";
    const bool pullList = !onlyChanges && p.value(what) == u"pull-list";
    const bool sheetOfDay = productionSheet || pullList;
    const MealRunKind kind = onlyChanges || specialsList || sheetOfDay ? MealRunKind::Stickers
                                                                       : parseWhat(p.value(what));
    const auto target = ParsePrintTarget(p.value(to));
    if (!target)
        throw Stop{Usage,
                   QStringLiteral("bad --to \"%1\" (pdf:FILE, printer:NAME or printer:default)")
                       .arg(p.value(to))};

    // A printer that is not there fails before any work is done.
    if (target->kind == PrintTarget::Kind::Printer)
        CheckPrintTarget(*target);

    TDSDM dm;
    connect(p, o, dm);
    const auto store = openStore(p, o);

    MealRunRequest request;
    request.kind = kind;
    const bool wholeDay = sheetOfDay && p.value(meal) == u"all";
    request.meal = wholeDay ? QStringLiteral("all") : resolveMeal(p.value(meal));
    request.weekday = WeekdayNumber(day);
    request.date = day;
    request.wards = resolveWards(p.value(wards));
    say(QStringLiteral("%1, meal %2, %3 (weekday %4), %5 wards")
            .arg(onlyChanges ? QStringLiteral("changes only") : p.value(what), request.meal,
                 day.toString(Qt::ISODate), request.weekday)
            .arg(request.wards.size()));
    TargetSink sink(*target);
    RunContext ctx{*store, sink, GetLocalComputerName(), say};
    if (onlyChanges)
        return changesOnly(ctx, p, o, request.meal, day, request.wards);
    if (specialsList)
        return specials(ctx, p, o, request);
    if (sheetOfDay) {
        QStringList meals{request.meal};
        if (wholeDay) {
            meals.clear();
            MemoryTable all;
            GetSQLData(QStringLiteral("select meal from meal order by meal"), all);
            for (int r = 0; r < all.rowCount(); ++r)
                meals << all.value(r, 0).toString();
        }
        return production(ctx, p, o, meals, day, request.wards, pullList);
    }

    const RunOutcome out = RunStickers(ctx, request);
    if (out.run.pages.pages.isEmpty())
        throw Stop{Nothing,
                   QStringLiteral("nothing to print: no chosen ward has an order for this meal")};
    sayUnconfirmed(out.unconfirmed);
    say(QStringLiteral("%1 pages sent to %2").arg(out.pages).arg(p.value(to)));
    return Ok;
}

} // namespace

int main(int argc, char** argv)
{
    // The options are read before the window system starts, so that --help and
    // --version answer on a machine where no window system can start.
    auto core = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran-print"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Prints one meal's stickers, food lists, census or \"no order yet\" list for the chosen "
        "wards in one job, or only the stickers that changed since the last run.\nA PDF is "
        "written as a new file and renamed over FILE once whole: a link at FILE is replaced, not "
        "followed; a PDF that cannot be written whole (a full disk) leaves FILE as it was.\nExit "
        "status: 0 every page produced (--check-qr: current); 1 database, template (also one "
        "that asks the user: it needs the window), output (the message names the file) or kitchen "
        "store failure, nothing recorded as printed; 2 bad option, unknown meal or ward, a --check-qr text "
        "that is no sticker code; 3 nothing to print (--changes-only: no change); 4 --check-qr: "
        "the sticker is not current (changed, moved, pulled, or no order for its meal and "
        "date); 5 --check-qr: unknown admission (no admission has the code's AN)."));
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption meal(QStringLiteral("meal"), QStringLiteral("Meal code or name."),
                                  QStringLiteral("CODE|NAME"));
    const QCommandLineOption date(QStringLiteral("date"), QStringLiteral("Day of the meal."),
                                  QStringLiteral("YYYY-MM-DD|today|tomorrow"));
    const QCommandLineOption wards(QStringLiteral("wards"), QStringLiteral("Wards, in ward order."),
                                   QStringLiteral("all|01,02"));
    const QCommandLineOption what(QStringLiteral("what"), QStringLiteral("What to print."),
                                  QStringLiteral("stickers|foodlist|census|no-order|specials|production|pull-list"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("Where the job goes."),
                                QStringLiteral("pdf:FILE|printer:NAME|printer:default"));
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Connection settings file (default: the program's)."),
        QStringLiteral("FILE"));
    const QCommandLineOption changesOnly(
        QStringLiteral("changes-only"),
        QStringLiteral("Only the stickers that changed since the last run."));
    const QCommandLineOption checkQr(
        QStringLiteral("check-qr"),
        QStringLiteral("Whether the sticker with this QR text (GLN1|AN|MEAL|YYYY-MM-DD|8 "
                       "lower-case hex digits) is current."),
        QStringLiteral("TEXT"));
    const QCommandLineOption runRecord(
        QStringLiteral("run-record"),
        QStringLiteral("The SQLite kitchen store file (default: the settings' [KITCHEN] store)."),
        QStringLiteral("FILE"));
    const QCommandLineOption importRecord(
        QStringLiteral("import-run-record"),
        QStringLiteral("Move an earlier version's run record (SQLite file) into the kitchen "
                       "store; running it again adds nothing."),
        QStringLiteral("FILE"));
    const QCommandLineOption importMenu(
        QStringLiteral("import-menu"),
        QStringLiteral("Read a menu file (JSON: dishes, menu days, diet textures, confirmed "
                       "restrictions) into the kitchen store, all or nothing."),
        QStringLiteral("FILE"));
    const QCommandLineOption storeSql(
        QStringLiteral("store-sql"),
        QStringLiteral("Print the SQL an administrator runs to create the kitchen store on MariaDB "
                       "(schema name as argument, default galloran_kitchen)."));
    const QCommandLineOption importRecipes(
        QStringLiteral("import-recipes"),
        QStringLiteral("Read recipes from a CSV file (dish,area,portion_size,portion_unit,utensil,"
                       "ingredient,quantity,unit) into the kitchen store: all or nothing."),
        QStringLiteral("FILE"));
    const QCommandLineOption readAllergy(
        QStringLiteral("read-allergy"),
        QStringLiteral("What the kitchen's allergen dictionary reads in TEXT (an order's "
                       "remark): one group code per line, NONE, or UNMAPPED and the groups "
                       "found."),
        QStringLiteral("TEXT"));
    p.addOptions({meal, date, wards, what, to, settings, changesOnly, checkQr, runRecord,
                  importRecord, importMenu, storeSql, readAllergy, importRecipes});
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
    if (p.isSet(storeSql)) {
        // The administrator's SQL for the MariaDB store (the default schema name unless
        // one is given): written from the migrations this program applies.
        const QStringList args = p.positionalArguments();
        const QString schema = args.isEmpty() ? QStringLiteral("galloran_kitchen") : args.first();
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
        if (args.size() > 1 || !identifier.match(schema).hasMatch()) {
            say(QStringLiteral("--store-sql takes one schema name (letters, digits and _)"));
            return Usage;
        }
        std::fputs(StoreAdministratorSql(schema).toUtf8().constData(), stdout);
        return Ok;
    }
    core.reset();

    // A scheduled job has no display: draw off screen unless a platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran-print"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));
    // Messages of the layers below go to standard error, never to a dialog.
    SetMessageHandler([](MessageKind, const QString& text) { say(oneLine(text)); });
    // The layouts' scripts call the report function library (GetUserParameter, ...). Its
    // functions that ask the user get no dialog here: a layout calling one fails.
    RegisterReportFunctions();
    try {
        return run(p, Options{meal, date, wards, what, to, settings, changesOnly, checkQr,
                              runRecord, importRecord, importMenu, readAllergy, importRecipes});
    } catch (const Stop& s) {
        say(oneLine(s.message));
        return s.status;
    } catch (const std::exception& e) {
        say(oneLine(ErrorText(e)));
        return Failed;
    }
}
