/*
 * Runs a report layout's JavaScript in a QJSEngine and connects it to C++. The constructor defines
 * the script's globals, one wrapper per registry function and two JavaScript harnesses; compile()
 * turns each expression into a wrapped function that evaluate() later calls by id. Every run of
 * script code passes through guarded(), which arms the ScriptWatchdog only at the outermost depth,
 * so nested runs are timed as one. callFunction() pauses the watchdog around a registered
 * function's body. ScriptBridge answers the script's RecordNo, RecordCount, FieldValue and
 * function calls from the engine's pipelines and current rows, and every failure leaves through
 * fail() as a ReportError.
 */
#include "reports/engine/ScriptEngine.h"

#include "reports/engine/ReportError.h"
#include "reports/engine/ValueFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace galloran
{

// Stops scripts that run too long: arm() before a top-level run, disarm() after it.
// Time inside registered functions (pause/resume) is added to the deadline, so a dialog
// that waits for the user does not count against the script.
class ScriptWatchdog
{
public:
    // The thread starts last in the initialiser list because m_thread is declared after every
    // member that loop() reads, and loop() takes the mutex before reading any of them.
    explicit ScriptWatchdog(QJSEngine* engine) : m_engine(engine), m_thread([this] { loop(); }) {}
    ~ScriptWatchdog()
    {
        {
            // m_stop is set under the mutex so that the loop cannot miss it between its check and
            // its wait. join() returns only after loop() has ended, after which m_engine is no
            // longer touched.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // The thread is woken only when it must look sooner than it would anyway: it sleeps
    // until the earliest deadline it has seen, so arming and disarming around every
    // expression of a report (thousands per sheet of labels) costs no thread switch.
    void arm(int ms)
    {
        std::lock_guard lock(m_mutex);
        m_armed = true;
        m_fired = false;
        m_paused = 0;
        m_deadline = Clock::now() + std::chrono::milliseconds(ms);
        // Example: the thread sleeps until a deadline 10 s away set by the previous arm. The new
        // deadline, 10 s from now, is later, so there is no notify: the thread wakes at the old
        // deadline, finds the new one not yet reached, and sleeps again until it.
        if (m_deadline < m_waitingUntil)
            m_wake.notify_all();
    }
    // Returns whether the run was interrupted.
    bool disarm()
    {
        std::lock_guard lock(m_mutex);
        m_armed = false;
        // m_fired stays as it is until the next arm() clears it.
        return m_fired;
    }
    void pause()
    {
        std::lock_guard lock(m_mutex);
        // Counting lets pauses nest. Only the first pause() takes the start time, and only the
        // resume() that brings the count back to zero moves the deadline; for example, a 3 s wait
        // in a dialog pushes the deadline 3 s later.
        if (m_paused++ == 0)
            m_pauseStart = Clock::now();
    }
    void resume()
    {
        std::lock_guard lock(m_mutex);
        if (m_paused > 0 && --m_paused == 0)
            m_deadline += Clock::now() - m_pauseStart;
        // While paused, the thread waits with no deadline and m_waitingUntil at max, so it must be
        // woken to start timing the moved deadline.
        if (m_armed && m_paused == 0 && m_deadline < m_waitingUntil)
            m_wake.notify_all();
    }

private:
    using Clock = std::chrono::steady_clock;

    void loop()
    {
        // The mutex is released only inside the waits, so every wake-up, spurious or notified,
        // leads to a fresh check of m_stop, m_armed, m_paused and the deadline.
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_armed && m_paused == 0) {
                if (Clock::now() >= m_deadline) {
                    m_engine->setInterrupted(true); // documented as callable from any thread
                    m_fired = true;
                    m_armed = false;
                    // After firing, the next pass takes the wait without a deadline until arm() is
                    // called again.
                    continue;
                }
                m_waitingUntil = m_deadline;
                m_wake.wait_until(lock, m_deadline);
            } else {
                // max makes every deadline earlier, so arm() and resume() always wake the thread
                // out of this wait.
                m_waitingUntil = Clock::time_point::max();
                m_wake.wait(lock);
            }
        }
    }

    QJSEngine* m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    bool m_fired = false;
    int m_paused = 0;
    Clock::time_point m_deadline;
    Clock::time_point m_pauseStart;
    // Because of min, arm() does not notify before the thread's first wait; this is harmless
    // because the thread reads the deadline on its first check.
    Clock::time_point m_waitingUntil = Clock::time_point::min(); // until the thread waits
    std::thread m_thread;
};

// The C++ side the script's global functions call into.
class ScriptBridge : public QObject
{
    Q_OBJECT
public:
    // The engine owns the bridge through m_bridge, so m_owner is valid for the bridge's whole
    // life.
    explicit ScriptBridge(ScriptEngine* owner) : m_owner(owner) {}

    Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& args)
    {
        // args is the array that the generated global wrapper builds from its arguments object.
        return m_owner->callFunction(name, args);
    }
    Q_INVOKABLE int recordNo(const QString& pipeline) const
    {
        const MemoryTable* t = table(pipeline);
        const int row = m_owner->currentRecord(pipeline);
        // Row 0 gives 1. An unknown pipeline, or a current row of -1 or out of range, gives 0.
        return t && row >= 0 && row < t->rowCount() ? row + 1 : 0;
    }
    Q_INVOKABLE int recordCount(const QString& pipeline) const
    {
        const MemoryTable* t = table(pipeline);
        return t ? t->rowCount() : 0;
    }
    Q_INVOKABLE QJSValue fieldValue(const QString& pipeline, const QString& field) const
    {
        const MemoryTable* t = table(pipeline);
        const int row = m_owner->currentRecord(pipeline);
        if (!t || row < 0 || row >= t->rowCount())
            return QJSValue(QJSValue::NullValue);
        const int column = t->columnIndex(field);
        if (column < 0) {
            m_owner->m_js->throwError(
                QStringLiteral("pipeline \"%1\" has no field \"%2\"").arg(pipeline, field));
            // The empty value is not seen by the script: the pending JavaScript error surfaces as
            // the expression's or event's error.
            return {};
        }
        return m_owner->toScriptValue(t->value(row, column));
    }

private:
    const MemoryTable* table(const QString& pipeline) const
    {
        // Before setPipelines(), every lookup is nullptr, so RecordCount gives 0 and FieldValue
        // gives null.
        return m_owner->m_pipelines ? m_owner->m_pipelines->find(pipeline) : nullptr;
    }
    ScriptEngine* m_owner;
};

namespace
{

// Global names under which the bridge and the two harnesses are installed.
const QString kBridge = QStringLiteral("__galloran");
const QString kInvoke = QStringLiteral("__galloranInvoke");
const QString kCatching = QStringLiteral("__galloranCatching");

bool isIdentifier(const QString& name)
{
    // Only ASCII names pass: "DBPipeLineLink1" does, a name with a space or Thai letters does not.
    // Only names that pass are spliced into script source or set as global properties.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// Atomic, so the count stays exact if engines are built on several threads.
std::atomic<int> g_created{0};

} // namespace

int ScriptEngine::createdCount()
{
    return g_created.load();
}

ScriptEngine::ScriptEngine(const QString& layoutName, int timeLimitMs,
                           const FunctionRegistry& registry)
    : m_layoutName(layoutName), m_timeLimitMs(timeLimitMs), m_js(std::make_unique<QJSEngine>()),
      m_bridge(std::make_unique<ScriptBridge>(this)), m_functions(registry.functions())
{
    // The count is never decremented: it gives engines created, not engines alive.
    ++g_created;
    m_js->installExtensions(QJSEngine::ConsoleExtension);
    // Keeps the script's garbage collector from deleting the bridge, which m_bridge owns.
    QJSEngine::setObjectOwnership(m_bridge.get(), QJSEngine::CppOwnership);
    QJSValue global = m_js->globalObject();
    global.setProperty(kBridge, m_js->newQObject(m_bridge.get()));

    // Calls go through one JavaScript harness so that anything thrown, also values that
    // are not Error objects, is told apart from a normal result.
    global.setProperty(kInvoke, m_js->evaluate(QStringLiteral(
                                    "(function(f) { try { return { ok: true, value: f() }; }"
                                    " catch (e) { return { ok: false, error: e }; } })")));

    // The wrappers pass their arguments through String(), so the bridge always receives text;
    // RecordNo(5) asks for pipeline "5".
    m_js->evaluate(QStringLiteral(
        "function RecordNo(p) { return __galloran.recordNo(String(p)); }\n"
        "function RecordCount(p) { return __galloran.recordCount(String(p)); }\n"
        "function FieldValue(p, f) { return __galloran.fieldValue(String(p), String(f)); }\n"
        "var PageNo = 0;\n"
        "var Report = { name: '', startLabel: 1 };\n"));
    // The layout name is set from C++ instead of being written into the source, so quotes in the
    // name cannot break the script text.
    global.property(QStringLiteral("Report")).setProperty(QStringLiteral("name"), m_layoutName);

    for (const ReportFunction& f : m_functions) {
        // A registry function is spliced into source text by name, so one whose name is not an
        // identifier gets no global wrapper and cannot be called from the script.
        if (!isIdentifier(f.name))
            continue;
        m_js->evaluate(QStringLiteral("function %1() { return __galloran.call(\"%1\", "
                                      "Array.prototype.slice.call(arguments)); }")
                           .arg(f.name));
    }
    // One plain object, made once. compile() hands it to every wrapper, and evaluate() recognises
    // it by identity.
    m_sentinel = m_js->newObject();
    global.setProperty(kCatching,
                       m_js->evaluate(QStringLiteral(
                           "(function(f, thrown) { return function() {"
                           " try { return f(); } catch (e) { thrown.error = e; return thrown; } }; })")));
    // The watchdog starts last: it must not outlive the engine it may interrupt.
    m_watchdog = std::make_unique<ScriptWatchdog>(m_js.get());
}

ScriptEngine::~ScriptEngine()
{
    // The watchdog's thread is stopped and joined before the engine goes, because that thread
    // calls setInterrupted() on m_js.
    m_watchdog.reset();
    m_js.reset();
}

void ScriptEngine::fail(const QString& where, int line, const QString& message) const
{
    QString text = QStringLiteral("Script error in layout \"%1\"").arg(m_layoutName);
    if (!where.isEmpty())
        text += QStringLiteral(", %1").arg(where);
    if (line > 0)
        text += QStringLiteral(", line %1").arg(line);
    throw ReportError(text + QStringLiteral(": ") + message);
}

QJSValue ScriptEngine::guarded(const std::function<QJSValue()>& body, const QString& where)
{
    // Only the outermost run arms the watchdog; nested runs share its deadline.
    const bool outermost = m_depth == 0;
    if (outermost)
        m_watchdog->arm(m_timeLimitMs);
    ++m_depth;
    // evaluate() and call() return script errors as values, not C++ exceptions, so the depth goes
    // back down after body().
    QJSValue result = body();
    --m_depth;
    bool interrupted = false;
    if (outermost) {
        // Disarming comes first so that the watchdog cannot fire after the interrupt flag is
        // cleared. In the other order, a firing between the two steps would leave the engine
        // interrupted for the next run.
        interrupted = m_watchdog->disarm();
        m_js->setInterrupted(false);
    }
    // A nested run that was interrupted returns to its caller, and the outermost guarded() reports
    // the interruption.
    if (interrupted)
        fail(where, 0,
             QStringLiteral("the script did not finish within %1 ms and was stopped")
                 .arg(m_timeLimitMs));
    return result;
}

void ScriptEngine::run(const QString& code)
{
    // Blank code does not even arm the watchdog.
    if (code.trimmed().isEmpty())
        return;
    QStringList stack;
    const QJSValue result = guarded([&] { return m_js->evaluate(code, m_layoutName, 1, &stack); },
                                    QStringLiteral("script"));
    if (result.isError())
        fail(QStringLiteral("script"), result.property(QStringLiteral("lineNumber")).toInt(),
             result.toString());
    if (!stack.isEmpty()) {
        // A thrown value that is not an Error: the first stack entry carries the line.
        const int line = stack.first().section(u':', -1).toInt();
        fail(QStringLiteral("script"), line, result.toString());
    }
}

bool ScriptEngine::callEventIfDefined(const QString& name)
{
    const QJSValue fn = m_js->globalObject().property(name);
    // An undefined name, or a global of that name that is not a function, gives false.
    if (!fn.isCallable())
        return false;
    const QString where = QStringLiteral("event %1").arg(name);
    const QJSValue outcome =
        guarded([&] { return m_js->globalObject().property(kInvoke).call({fn}); }, where);
    if (outcome.isError())
        fail(where, outcome.property(QStringLiteral("lineNumber")).toInt(), outcome.toString());
    if (!outcome.property(QStringLiteral("ok")).toBool()) {
        const QJSValue error = outcome.property(QStringLiteral("error"));
        // For a thrown value that is not an Error, lineNumber is undefined and toInt() gives 0, so
        // no line is named.
        fail(where, error.property(QStringLiteral("lineNumber")).toInt(), error.toString());
    }
    return true;
}

int ScriptEngine::compile(const QString& expression, const QString& where)
{
    // A layout built again with the same engine (a run of many wards) compiles each of
    // its expressions once.
    const QString key = expression + QChar(u'\x1f') + where;
    // Example: expression x for item Memo1 gives the key x, U+001F, Memo1. The separator keeps a
    // pair such as ("a", "bc") apart from ("ab", "c").
    if (const auto it = m_compiledIndex.constFind(key); it != m_compiledIndex.cend())
        return *it;
    // The expression stays on line 1 so that reported lines match the layout's text;
    // the line break before ")" lets an expression end in a // comment.
    // Guarded too: a text that closes the wrapper early could run code right away.
    const QJSValue fn = guarded(
        [&] {
            // Example: "a + 1" is evaluated as "(function() { return (a + 1\n); })". A syntax
            // error comes back as an error value, and fail() throws before anything is stored, so
            // a bad expression is compiled again on every request.
            return m_js->evaluate(QStringLiteral("(function() { return (") + expression +
                                      QStringLiteral("\n); })"),
                                  m_layoutName, 1);
        },
        where);
    if (fn.isError())
        fail(where, fn.property(QStringLiteral("lineNumber")).toInt(), fn.toString());
    // What evaluate() calls: the expression's function inside a try that returns the
    // sentinel, carrying what was thrown, instead of throwing.
    const QJSValue guardedFn = m_js->globalObject().property(kCatching).call({fn, m_sentinel});
    m_compiled.append({guardedFn, where});
    // Ids are positions in m_compiled, which only grows, so an id stays valid for the engine's
    // whole life.
    const int id = int(m_compiled.size()) - 1;
    m_compiledIndex.insert(key, id);
    return id;
}

QJSValue ScriptEngine::evaluate(int compiled)
{
    // Plain references, not a structured binding: clang before 16 (the fuzz build) cannot
    // capture a binding in the lambda below.
    const QJSValue& fn = m_compiled.at(compiled).first;
    const QString& where = m_compiled.at(compiled).second;
    // The compiled function catches what its expression throws and returns the sentinel
    // instead, which no expression can return otherwise: a label's expressions cost one
    // call each, with no result object to build and read back.
    // An interruption, which the wrapper cannot catch, fails inside guarded().
    const QJSValue result = guarded([&] { return fn.call(); }, where);
    if (result.strictlyEquals(m_sentinel)) {
        const QJSValue error = m_sentinel.property(QStringLiteral("error"));
        // The property is removed before fail() throws, so the sentinel does not keep the thrown
        // value.
        m_sentinel.deleteProperty(QStringLiteral("error"));
        fail(where, error.property(QStringLiteral("lineNumber")).toInt(), error.toString());
    }
    return result;
}

QJSValue ScriptEngine::evaluate(const QString& expression, const QString& where)
{
    // The compile cache makes a repeated call one hash lookup plus one call.
    return evaluate(compile(expression, where));
}

void ScriptEngine::setPipelines(PipelineSet* pipelines)
{
    m_pipelines = pipelines;
    // Each pipeline of the new set starts at row -1, which also replaces its global object with
    // one whose columns are all null.
    m_currentRows.clear();
    if (!pipelines)
        return;
    for (const QString& name : pipelines->names())
        setCurrentRecord(name, -1);
}

void ScriptEngine::setCurrentRecord(const QString& pipeline, int row)
{
    // The name is lower-cased so that "DBPipeline" and "dbpipeline" share one row; the script
    // object's property names keep the table's column names.
    m_currentRows.insert(pipeline.toLower(), row);
    const MemoryTable* table = m_pipelines ? m_pipelines->find(pipeline) : nullptr;
    // Each call makes a new object and replaces the global, so a script that kept the old object
    // still sees the old values.
    QJSValue object = m_js->newObject();
    if (table) {
        // A row of -1 or out of range makes every column null; a pipeline with no table gets an
        // empty object.
        const bool valid = row >= 0 && row < table->rowCount();
        for (int c = 0; c < table->columnCount(); ++c)
            object.setProperty(table->columns().at(c).name,
                               valid ? toScriptValue(table->value(row, c))
                                     : QJSValue(QJSValue::NullValue));
    }
    // Other pipelines are reached only through RecordNo, RecordCount and FieldValue.
    if (isIdentifier(pipeline))
        m_js->globalObject().setProperty(pipeline, object);
}

int ScriptEngine::currentRecord(const QString& pipeline) const
{
    return m_currentRows.value(pipeline.toLower(), -1);
}

void ScriptEngine::setGlobal(const QString& name, const QJSValue& value)
{
    m_js->globalObject().setProperty(name, value);
}

QJSValue ScriptEngine::global(const QString& name) const
{
    return m_js->globalObject().property(name);
}

QJSValue ScriptEngine::toScriptValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QJSValue(QJSValue::NullValue);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QJSValue(value.toString());
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        // All integer and floating kinds become JavaScript numbers.
        return QJSValue(value.toDouble());
    case QMetaType::QDate:
        // A date becomes a Date at local midnight, which displayText() prints as a date only.
        return m_js->toScriptValue(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return m_js->toScriptValue(value.toDateTime());
    case QMetaType::QTime:
        // JavaScript has no time-of-day type, so a time becomes text such as "07:05:00".
        return QJSValue(value.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QByteArray:
        return QJSValue(QString::fromUtf8(value.toByteArray()));
    default:
        return QJSValue(value.toString());
    }
}

QString ScriptEngine::displayText(const QJSValue& value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (value.isDate()) {
        const QDateTime dt = value.toDateTime().toLocalTime();
        // A Date at local midnight prints as a date; any other time of day is printed with the
        // date.
        return FormatValue(dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt), {});
    }
    if (value.isNumber())
        return FormatValue(value.toNumber(), {});
    // Other values, booleans among them, print as their JavaScript string, such as "true".
    return value.toString();
}

QJSValue ScriptEngine::callFunction(const QString& name, const QJSValue& args)
{
    const ReportFunction* function = nullptr;
    // The loop does not stop at the first match, so with duplicate names the last registered
    // function is used.
    for (const ReportFunction& f : m_functions)
        if (f.name == name)
            function = &f;
    if (!function) {
        // throwError() leaves a pending JavaScript exception; the script sees it once this call
        // returns.
        m_js->throwError(QStringLiteral("unknown function %1").arg(name));
        return {};
    }
    FunctionCall call;
    call.engine = m_js.get();
    call.script = this;
    // rawArgs keeps every argument as passed, while args holds exactly one value per declared
    // parameter. Missing arguments get DefaultOfType and extra ones appear only in rawArgs; for
    // example, ThaiMoney() with no argument receives the Double default.
    const int count = args.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < count; ++i)
        call.rawArgs << args.property(quint32(i));
    const auto& params = function->signature.parameters;
    for (int i = 0; i < params.size(); ++i)
        call.args << (i < count ? ConvertToType(call.rawArgs.at(i), params.at(i).type)
                                : DefaultOfType(params.at(i).type));

    std::optional<QVariant> result;
    QString error;
    // Every exception is caught before resume(), so each pause() is matched and the pause count
    // goes back to zero.
    m_watchdog->pause();
    try {
        result = function->body(call);
    } catch (const ReportError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error in %1").arg(name);
    }
    m_watchdog->resume();
    if (!error.isNull()) {
        // Example: a failing ThaiMoney raises "ThaiMoney: " followed by the message.
        m_js->throwError(QStringLiteral("%1: %2").arg(name, error));
        return {};
    }
    const ValueType type = function->signature.result;
    // A body that returns no value gives the default of the declared result type.
    const QVariant value = result ? *result : DefaultOfType(type);
    switch (type) {
    case ValueType::String:
        return QJSValue(value.toString());
    case ValueType::Integer:
        return QJSValue(value.toInt());
    case ValueType::Double:
        return QJSValue(value.toDouble());
    case ValueType::Boolean:
        return QJSValue(value.toBool());
    case ValueType::DateTime:
        // An invalid date-time becomes null instead of an invalid Date.
        return value.toDateTime().isValid() ? m_js->toScriptValue(value.toDateTime())
                                            : QJSValue(QJSValue::NullValue);
    }
    return {};
}

} // namespace galloran

#include "ScriptEngine.moc"
