#pragma once
// The JavaScript engine of one report run (Qt's QJSEngine).
//
// It offers the layout script:
//   * every function of the function registry, as a global function;
//   * one object per pipeline ("DBPipeline", "DBPipeLineLink1", ...) whose properties are
//     the column values of the pipeline's current row (NULL is null, dates are Date);
//   * RecordNo(pipeline) (from 1, 0 without a current row), RecordCount(pipeline),
//     FieldValue(pipeline, column) (case-insensitive column name), PageNo, and PrintDate
//     (the time of the print as a Date, set by BuildReport);
//   * the object Report: Report.name (the layout name), Report.startLabel (a script may
//     change it before the data is read).
//
// Every error (syntax, exception, an error of a registered function) becomes a
// ReportError naming the layout, the item (for expressions) and the line. A run that
// takes longer than the time limit is interrupted from a watchdog thread; time spent
// inside registered functions (which may wait for a dialog) is not counted.
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/Pipelines.h"

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <QVector>
#include <memory>

namespace galloran
{

class ScriptWatchdog;
class ScriptBridge;

class ScriptEngine
{
    Q_DISABLE_COPY_MOVE(ScriptEngine)
public:
    explicit ScriptEngine(const QString& layoutName, int timeLimitMs = 10000,
                          const FunctionRegistry& registry = functionRegistry());
    ~ScriptEngine();

    // Engines created in this process so far: the program creates one only when a print
    // builds a layout (none at start-up).
    static int createdCount();

    const QString& layoutName() const { return m_layoutName; }
    QJSEngine& js() { return *m_js; }
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }

    // Runs the layout's script code (global declarations and statements).
    void run(const QString& code);
    // Calls the global function `name` without arguments when the script defines it.
    // Returns whether it was defined.
    bool callEventIfDefined(const QString& name);

    // Compiles a JavaScript expression; `where` names its item in error messages. The same
    // expression and `where` compiled again give the same id without compiling.
    int compile(const QString& expression, const QString& where);
    QJSValue evaluate(int compiled);
    QJSValue evaluate(const QString& expression, const QString& where = {});

    void setPipelines(PipelineSet* pipelines);
    PipelineSet* pipelines() const { return m_pipelines; }
    // Makes `row` the current row of the pipeline (-1: none) and updates its script object.
    void setCurrentRecord(const QString& pipeline, int row);
    int currentRecord(const QString& pipeline) const;

    void setGlobal(const QString& name, const QJSValue& value);
    QJSValue global(const QString& name) const;

    QJSValue toScriptValue(const QVariant& value);
    // The text an expression's value prints as: nothing for undefined and null, dates as
    // "dd/mm/yyyy" (with the time when it is not midnight), numbers without exponent.
    static QString displayText(const QJSValue& value);

private:
    friend class ScriptBridge;
    class Run;
    QJSValue guarded(const std::function<QJSValue()>& body, const QString& where);
    [[noreturn]] void fail(const QString& where, int line, const QString& message) const;
    QJSValue callFunction(const QString& name, const QJSValue& args);

    QString m_layoutName;
    int m_timeLimitMs;
    std::unique_ptr<QJSEngine> m_js;
    std::unique_ptr<ScriptBridge> m_bridge;
    std::unique_ptr<ScriptWatchdog> m_watchdog;
    QVector<ReportFunction> m_functions;
    QVector<QPair<QJSValue, QString>> m_compiled;
    QHash<QString, int> m_compiledIndex; // expression and where -> index in m_compiled
    QJSValue m_sentinel;                 // what a compiled expression returns when it threw
    PipelineSet* m_pipelines = nullptr;
    QHash<QString, int> m_currentRows; // lower-case pipeline name -> row
    int m_depth = 0;
    QString m_nativeError;
};

} // namespace galloran
