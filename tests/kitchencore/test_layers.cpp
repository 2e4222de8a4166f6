// The libraries below the windows reach no widget code: the data and Thai text
// libraries, the report engine, the printing without windows (galloran_reportcore), the
// kitchen layer (galloran_kitchencore), the web service (galloran_web), galloran-print
// and galloran-web. Checked two ways, so that the
// picture in docs/architecture.md cannot drift:
//  * what their sources include: each of their translation units is preprocessed with its
//    own compile command (compile_commands.json), and no header of Qt Widgets or of a
//    window library (ui/, search/, reports/ outside engine/ and core/, kitchen/ outside
//    core/) may be among its headers;
//  * what their code calls: no undefined symbol of their static libraries is one that Qt
//    Widgets exports or a window library defines, and neither program imports a symbol
//    of Qt Widgets nor names the library itself.
// Qt's print support (QPrinter, which galloran-print paints on) links Qt Widgets itself
// and includes Qt Widgets' configuration header (qtwidgetsglobal.h); these two are the
// only contact allowed, so `ldd galloran-print` still lists libQt6Widgets, loaded for
// libQt6PrintSupport.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace
{

const QString kBuild = QStringLiteral(GALLORAN_BINARY_DIR);
const QString kSource = QDir(QStringLiteral(GALLORAN_SOURCE_DIR)).canonicalPath();

// The targets below the windows and the source folders their headers may come from.
const QStringList kLowerTargets = {
    QStringLiteral("galloran_data"),         QStringLiteral("galloran_thai"),
    QStringLiteral("galloran_reportengine"), QStringLiteral("galloran_reportcore"),
    QStringLiteral("galloran_kitchencore"),  QStringLiteral("galloran-print"),
    QStringLiteral("galloran_web"),          QStringLiteral("galloran-web")};
const QStringList kLowerFolders = {
    QStringLiteral("data/"), QStringLiteral("thai/"), QStringLiteral("reports/engine/"),
    QStringLiteral("reports/core/"), QStringLiteral("kitchen/core/"), QStringLiteral("web/")};
// Qt Widgets' configuration headers, which Qt's print support headers include.
const QStringList kWidgetsConfiguration = {QStringLiteral("qtwidgetsglobal.h"),
                                           QStringLiteral("qtwidgets-config.h"),
                                           QStringLiteral("qtwidgetsexports.h")};

QString run(const QString& program, const QStringList& args, const QString& folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ' ' << args.join(u' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// "lower|window|widgets|program PATH" lines written by tests/CMakeLists.txt.
QMultiHash<QString, QString> buildFiles()
{
    QMultiHash<QString, QString> files;
    QFile f(kBuild + QStringLiteral("/tests/layers.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
        files.insert(line.section(u' ', 0, 0), line.section(u' ', 1));
    return files;
}

// Why a header must not be reached from below the windows, or empty when it may.
QString forbidden(const QString& header)
{
    const QString path = QFileInfo(header).canonicalFilePath();
    if (path.contains(QStringLiteral("/QtWidgets/")))
        return kWidgetsConfiguration.contains(QFileInfo(path).fileName())
                   ? QString()
                   : QStringLiteral("a Qt Widgets header");
    if (!path.startsWith(kSource + u'/') || path.startsWith(kBuild + u'/'))
        return {};
    const QString relative = path.mid(kSource.size() + 1);
    for (const QString& folder : kLowerFolders)
        if (relative.startsWith(folder))
            return {};
    return QStringLiteral("a header of the windows");
}

} // namespace

TEST(Layers, NoSourceBelowTheWindowsIncludesAWidgetOrWindowHeader)
{
    QFile f(kBuild + QStringLiteral("/compile_commands.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "compile_commands.json";
    struct Unit {
        QString file, target, folder, compiler;
        QStringList args;
    };
    QList<Unit> units;
    QSet<QString> seenTargets;
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject e = v.toObject();
        // The object file the command writes (older CMake writes no "output" key).
        QStringList args = QProcess::splitCommand(e.value(QStringLiteral("command")).toString());
        const QString output = args.value(args.indexOf(QStringLiteral("-o")) + 1);
        Unit u;
        for (const QString& t : kLowerTargets)
            if (output.contains(QStringLiteral("CMakeFiles/") + t + QStringLiteral(".dir/")))
                u.target = t;
        if (u.target.isEmpty())
            continue;
        seenTargets.insert(u.target);
        u.file = e.value(QStringLiteral("file")).toString();
        u.folder = e.value(QStringLiteral("directory")).toString();
        // The unit's own command, asked for its headers instead of an object file.
        u.compiler = args.takeFirst();
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args.at(i);
            if (a == u"-o" || a == u"-MF" || a == u"-MT" || a == u"-MQ")
                ++i;
            else if (a != u"-c" && a != u"-MD" && a != u"-MMD")
                u.args << a;
        }
        u.args << QStringLiteral("-M");
        units << u;
    }
    for (const QString& t : kLowerTargets)
        EXPECT_TRUE(seenTargets.contains(t)) << t.toStdString() << " has no compile command";
    EXPECT_GT(units.size(), 20);

    const auto check = [](const Unit& u, QProcess& p) {
        ASSERT_TRUE(p.waitForFinished(120000)) << u.file.toStdString();
        EXPECT_EQ(p.exitCode(), 0)
            << u.file.toStdString() << ": " << p.readAllStandardError().toStdString();
        QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
        text.replace(QStringLiteral("\\\n"), QStringLiteral(" "));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList headers = text.section(u':', 1).split(blanks, Qt::SkipEmptyParts);
        EXPECT_GT(headers.size(), 1) << u.file.toStdString();
        for (const QString& h : headers) {
            if (QFileInfo(h).canonicalFilePath() == QFileInfo(u.file).canonicalFilePath())
                continue; // the unit itself (galloran-print's main file)
            const QString why = forbidden(h);
            EXPECT_TRUE(why.isEmpty())
                << u.target.toStdString() << ": " << u.file.toStdString() << " reaches "
                << why.toStdString() << ", " << h.toStdString();
        }
    };
    // Two units at a time: the machine is shared.
    for (qsizetype i = 0; i < units.size(); i += 2) {
        QProcess first, second;
        const auto start = [](const Unit& u, QProcess& p) {
            p.setWorkingDirectory(u.folder);
            p.start(u.compiler, u.args);
        };
        start(units.at(i), first);
        if (i + 1 < units.size())
            start(units.at(i + 1), second);
        check(units.at(i), first);
        if (i + 1 < units.size())
            check(units.at(i + 1), second);
    }
}

TEST(Layers, NoCodeBelowTheWindowsCallsWidgetOrWindowCode)
{
    if (QStandardPaths::findExecutable(QStringLiteral("nm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
        GTEST_SKIP() << "binutils are not installed";
    const QMultiHash<QString, QString> files = buildFiles();
    ASSERT_EQ(files.values(QStringLiteral("widgets")).size(), 1);
    ASSERT_EQ(files.values(QStringLiteral("program")).size(), 2);

    const auto symbols = [](const QStringList& args) {
        QSet<QString> out;
        for (const QString& line :
             run(QStringLiteral("nm"), args).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() >= 2)
                out.insert(parts.last());
        }
        return out;
    };
    // Defined by Qt Widgets, and defined strongly (functions, data) by the window
    // libraries; template code that several libraries emit (weak) does not count.
    QSet<QString> widgetCode = symbols({QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        files.value(QStringLiteral("widgets"))});
    ASSERT_GT(widgetCode.size(), 1000);
    for (const QString& lib : files.values(QStringLiteral("window")))
        for (const QString& line :
             run(QStringLiteral("nm"), {QStringLiteral("--defined-only"), lib}).split(u'\n')) {
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() == 3 && QStringLiteral("TDBR").contains(parts.at(1)))
                widgetCode.insert(parts.at(2));
        }

    const QStringList lower = files.values(QStringLiteral("lower"));
    ASSERT_EQ(lower.size(), 6);
    for (const QString& lib : lower) {
        const QSet<QString> calls = symbols({QStringLiteral("--undefined-only"), lib});
        EXPECT_FALSE(calls.isEmpty()) << lib.toStdString();
        QSet<QString> widgetCalls = calls;
        for (const QString& s : widgetCalls.intersect(widgetCode))
            ADD_FAILURE() << QFileInfo(lib).fileName().toStdString() << " calls "
                          << run(QStringLiteral("c++filt"), {s}).trimmed().toStdString();
    }

    for (const QString& program : files.values(QStringLiteral("program"))) {
        const QString name = QFileInfo(program).fileName();
        const QSet<QString> imports =
            symbols({QStringLiteral("-D"), QStringLiteral("--undefined-only"), program});
        EXPECT_GT(imports.size(), 100) << name.toStdString();
        QSet<QString> widgetImports = imports;
        for (const QString& s : widgetImports.intersect(widgetCode))
            ADD_FAILURE() << name.toStdString() << " imports "
                          << run(QStringLiteral("c++filt"), {s}).trimmed().toStdString();
#ifdef GALLORAN_LINKER_AS_NEEDED
        // Linked with --as-needed: a library it uses nothing of is not named.
        const QString dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
        EXPECT_FALSE(dynamic.contains(QStringLiteral("libQt6Widgets")))
            << name.toStdString() << dynamic.toStdString();
        if (name == u"galloran-print")
            EXPECT_TRUE(dynamic.contains(QStringLiteral("libQt6Gui"))) << dynamic.toStdString();
#endif
    }
}
