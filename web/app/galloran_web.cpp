// galloran-web: the kitchen's wall page and the wards' pages on the hospital network.
//
//   galloran-web [--settings FILE] [--listen ADDRESS:PORT]
//       serves /kitchen (the wall) and /ward/<code> (a ward's page), read only; the
//       address comes from --listen, else [WEB] LISTEN of the settings, else
//       127.0.0.1:8417
//   galloran-web --new-token WARD [--days N] [--note TEXT]
//       makes a token for a ward's page and prints it with the page's address (once:
//       the store keeps only its hash)
//   galloran-web --list-tokens | --revoke-token ID
//   galloran-web --ack-pull AN[#ORDER] --meal CODE --date YYYY-MM-DD
//       the kitchen saw to a printed pull slip: the wall stops pinning it
//
// The settings file is the program's connection settings file (section SECURITY: the
// hospital database; KITCHEN: the kitchen store; MEAL-TIME, MEAL-CUTOFF; WEB).
// Exit status: 0 done (serving: stopped); 1 database, store or listening failure; 2 bad
// option.
#include "data/Clock.h"
#include "data/DSDM.h"
#include "data/DbError.h"
#include "data/Notify.h"
#include "data/Seams.h"
#include "data/Workstation.h"
#include "web/WebService.h"
#include "web/WebTokens.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

using namespace galloran;

namespace
{

// The same codes the help text promises.
enum Exit { Ok = 0, Failed = 1, Usage = 2 };

// Thrown from any step below main to end the run: main prints the message and returns the status.
struct Stop {
    int status;
    QString message;
};

// Messages go to stderr, leaving stdout to the printed results; the flush makes each line appear
// at once, even when stderr is redirected.
void say(const QString& text)
{
    std::fprintf(stderr, "galloran-web: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString settingsFile(const QCommandLineParser& p)
{
    const QString ini = p.isSet(QStringLiteral("settings")) ? p.value(QStringLiteral("settings"))
                                                             : DefaultConnectionIniFile();
    // A missing file is a failure (1), not a bad option (2).
    if (!QFileInfo::exists(ini))
        throw Stop{Failed, QStringLiteral("connection settings file %1 not found").arg(ini)};
    return ini;
}

// --new-token is handled before --revoke-token when both are given; any other call that reaches
// this function lists the tokens.
int tokens(const QCommandLineParser& p, KitchenStore& store)
{
    if (p.isSet(QStringLiteral("new-token"))) {
        const QString ward = p.value(QStringLiteral("new-token")).trimmed();
        // Used when --days is absent; a value that is not an integer, or is outside 1..3650, ends
        // the run with status 2.
        int days = 180;
        if (p.isSet(QStringLiteral("days"))) {
            bool ok = false;
            days = p.value(QStringLiteral("days")).toInt(&ok);
            if (!ok || days < 1 || days > 3650)
                throw Stop{Usage, QStringLiteral("--days takes 1 to 3650")};
        }
        // The hospital connection is set up and checked only for a new token and before WardExists
        // is asked, so an unknown ward code ends with status 2 before any token is written.
        TDSDM dm;
        dm.connection_ini_file = settingsFile(p);
        dm.CheckConnection();
        if (!WardExists(ward))
            throw Stop{Usage, QStringLiteral("no ward has the code \"%1\"").arg(ward)};
        const NewWardToken t =
            CreateWardToken(store, ward, days, p.value(QStringLiteral("note")), Now());
        // The only place the secret is ever shown. The ward is percent-encoded in the path and the
        // token follows "#t=", so for ward "4 B" the line reads "/ward/4%20B#t=" followed by the
        // token.
        std::printf("token %s for ward %s, valid until %s\n/ward/%s#t=%s\n", qPrintable(t.id),
                    qPrintable(ward), qPrintable(t.expiresAt.toString(Qt::ISODate)),
                    QUrl::toPercentEncoding(ward).constData(), qPrintable(t.token));
        return Ok;
    }
    if (p.isSet(QStringLiteral("revoke-token"))) {
        const QString id = p.value(QStringLiteral("revoke-token")).trimmed();
        if (!RevokeWardToken(store, id, Now()))
            throw Stop{Usage, QStringLiteral("no token %1 that is not revoked already").arg(id)};
        std::printf("token %s revoked\n", qPrintable(id));
        return Ok;
    }
    // Read once so that every row is judged against the same instant.
    const QDateTime now = Now();
    for (const WardTokenInfo& t : WardTokens(store)) {
        // Revoked is reported before expired, and a token that expires exactly now is listed as
        // expired, the same way WardTokenValid refuses it.
        const QString state = t.revokedAt.isValid() ? QStringLiteral("revoked")
                              : t.expiresAt <= now  ? QStringLiteral("expired")
                                                    : QStringLiteral("valid");
        std::printf("%s\tward %s\t%s until %s\tmade %s\t%s\n", qPrintable(t.id),
                    qPrintable(t.ward), qPrintable(state),
                    qPrintable(t.expiresAt.toString(Qt::ISODate)),
                    qPrintable(t.createdAt.toString(Qt::ISODate)), qPrintable(t.note));
    }
    return Ok;
}

int ackPull(const QCommandLineParser& p, KitchenStore& store)
{
    const QString text = p.value(QStringLiteral("ack-pull")).trimmed();
    const QString an = text.section(u'#', 0, 0);
    bool ok = true;
    // "12345" gives order 1; "12345#2" gives AN "12345" and order 2; "12345#x" fails toInt, and
    // "#2" leaves AN empty, so both end the run with status 2.
    const int order = text.contains(u'#') ? text.section(u'#', 1).toInt(&ok) : 1;
    const QDate date = QDate::fromString(p.value(QStringLiteral("date")), Qt::ISODate);
    const QString meal = p.value(QStringLiteral("meal")).trimmed();
    // Every check shares one usage message; a missing --date or --meal fails here as well.
    if (an.isEmpty() || !ok || order < 1 || !date.isValid() || meal.isEmpty())
        throw Stop{Usage, QStringLiteral("--ack-pull AN[#ORDER] needs --meal CODE and --date "
                                         "YYYY-MM-DD")};
    // The acknowledgement records the computer it came from; a repeat for the same tray keeps the
    // first row.
    AcknowledgePull(store, date, meal, an, order, GetLocalComputerName(), Now());
    std::printf("pull of AN %s order %d acknowledged\n", qPrintable(an), order);
    return Ok;
}

int serve(const QCommandLineParser& p, KitchenStore& store, const QString& ini)
{
    // --listen replaces both the address and the port read from the file; TLS and the refresh
    // interval still come from the file.
    WebSettings settings = ReadWebSettings(ini);
    if (p.isSet(QStringLiteral("listen"))) {
        const auto parsed = ParseListenAddress(p.value(QStringLiteral("listen")));
        if (!parsed)
            throw Stop{Usage, QStringLiteral("bad --listen \"%1\" (ADDRESS:PORT)")
                                  .arg(p.value(QStringLiteral("listen")))};
        settings.address = parsed->first;
        settings.port = parsed->second;
    }
    TDSDM dm;
    dm.connection_ini_file = ini;
    try {
        dm.CheckConnection();
    } catch (const DbError& e) {
        // The pages say the data cannot be read; the service reconnects at the next read.
        say(e.message());
    }
    // The store lives in main's frame until serve returns, so it outlives the service as the
    // service requires.
    WebService service(store, settings);
    const quint16 port = service.listen();
    // The certificate file alone decides the scheme printed; ReadWebSettings refuses a file that
    // gives only one of CERT and KEY.
    const bool tls = !settings.certificateFile.isEmpty();
    QString host = settings.address.toString();
    // An IPv6 address is bracketed for the printed address, so ::1 is shown as "[::1]".
    if (settings.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    say(QStringLiteral("serving %1://%2:%3/kitchen")
            .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), host)
            .arg(port));
    // Blocks in the event loop that serves the requests, and returns that loop's exit code as the
    // status.
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Created before the parser, because p.process needs the application.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("galloran-web"));
    QCoreApplication::setApplicationVersion(QStringLiteral(GALLORAN_VERSION_STRING));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Serves the kitchen's wall page (/kitchen) and the wards' pages (/ward/CODE, opened with "
        "a ward's token) on the hospital network, read only; manages the wards' tokens and "
        "acknowledges pull slips.\nExit status: 0 done; 1 database, store or listening failure; "
        "2 bad option."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {QStringLiteral("settings"), QStringLiteral("Connection settings file (default: the program's)."),
         QStringLiteral("FILE")},
        {QStringLiteral("listen"),
         QStringLiteral("Address and port to serve on (default: [WEB] LISTEN, else 127.0.0.1:8417)."),
         QStringLiteral("ADDRESS:PORT")},
        {QStringLiteral("new-token"),
         QStringLiteral("Make a token for the page of a ward and print it (shown once)."),
         QStringLiteral("WARD")},
        {QStringLiteral("days"), QStringLiteral("Days a new token is valid (default 180)."),
         QStringLiteral("N")},
        {QStringLiteral("note"), QStringLiteral("A note kept with a new token (which tablet)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("list-tokens"), QStringLiteral("List the tokens (never their secrets).")},
        {QStringLiteral("revoke-token"), QStringLiteral("Revoke the token with this id."),
         QStringLiteral("ID")},
        {QStringLiteral("ack-pull"),
         QStringLiteral("The kitchen saw to the pull slip of AN (order ORDER, default 1) of --meal and "
                        "--date: the wall stops pinning it."),
         QStringLiteral("AN[#ORDER]")},
        {QStringLiteral("meal"), QStringLiteral("Meal code (with --ack-pull)."), QStringLiteral("CODE")},
        {QStringLiteral("date"), QStringLiteral("Meal date (with --ack-pull)."),
         QStringLiteral("YYYY-MM-DD")},
    });
    // Handles --help, --version and unknown options itself, ending the process there.
    p.process(app);
    // Set after parsing, so messages from the database and store code reach stderr through say,
    // with the program's prefix.
    SetMessageHandler([](MessageKind, const QString& text) { say(text); });
    try {
        if (!p.positionalArguments().isEmpty())
            throw Stop{Usage, QStringLiteral("unexpected argument \"%1\"")
                                  .arg(p.positionalArguments().first())};
        const QString ini = settingsFile(p);
        // The store is opened in every mode, so a store that cannot be opened ends every mode with
        // status 1.
        const auto store = OpenKitchenStore(ReadStoreSettings(ini));
        // Token options come first, then --ack-pull; only a call with none of them starts serving.
        if (p.isSet(QStringLiteral("new-token")) || p.isSet(QStringLiteral("revoke-token")) ||
            p.isSet(QStringLiteral("list-tokens")))
            return tokens(p, *store);
        if (p.isSet(QStringLiteral("ack-pull")))
            return ackPull(p, *store);
        return serve(p, *store, ini);
    } catch (const Stop& s) {
        say(s.message);
        return s.status;
    } catch (const std::exception& e) {
        say(ErrorText(e));
        return Failed;
    }
}
