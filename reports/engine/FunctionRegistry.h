#pragma once
// The functions the program offers to layout scripts. Each entry has a name, the class
// name it is known by, a category (string, date-time, math: the engine lists them under
// these) and a signature text such as
//     "function FormatThaiDate(fFormat:String;fDate:TDateTime): string;"
// which the registry parses to learn the argument and result types. When a script calls
// the function, the arguments are converted to those types before the body runs and the
// result is converted back; a body that stores no result yields the result type's
// default (empty text, 0, false, or null for a date).
//
// The registry is program-wide; registration lasts for the whole run. Every script engine
// created afterwards offers all registered functions as global JavaScript functions.
#include <QJSValue>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class QJSEngine;

namespace galloran
{

enum class FunctionCategory { String, DateTime, Math };

enum class ValueType { String, Integer, Double, DateTime, Boolean };

struct FunctionParameter {
    QString name;
    ValueType type = ValueType::String;
    bool byReference = false; // declared "var"
};

struct FunctionSignature {
    QString name;
    QVector<FunctionParameter> parameters;
    ValueType result = ValueType::String;

    // Parses "function Name(a,b:string;var c:TDateTime): Integer;" (the parameter list
    // may be absent). Returns nothing for a text of another shape or an unknown type.
    static std::optional<FunctionSignature> parse(const QString& text);
};

class ScriptEngine;

// One call of a registered function from a script.
struct FunctionCall {
    QVariantList args;    // converted to the signature's types, missing ones defaulted
    QJSValueList rawArgs; // as the script passed them (objects can receive values)
    QJSEngine* engine = nullptr;
    ScriptEngine* script = nullptr; // the running script engine (layout name, pipelines)
};

// Returns the result, or nothing to store no result. Throwing (any std::exception) ends
// the script with the exception's text as a script error.
using FunctionBody = std::function<std::optional<QVariant>(FunctionCall&)>;

struct ReportFunction {
    QString name;
    QString className; // e.g. "TmyFormatThaiDateFunction"
    FunctionCategory category = FunctionCategory::String;
    QString signatureText;
    FunctionSignature signature;
    FunctionBody body;
};

class FunctionRegistry
{
public:
    // Adds a function (or replaces the one of the same name, keeping its place). Throws
    // ReportError when the signature text cannot be parsed or names another function.
    void add(const QString& className, FunctionCategory category, const QString& signatureText,
             FunctionBody body);

    const QVector<ReportFunction>& functions() const { return m_functions; }
    const ReportFunction* find(const QString& name) const; // case-insensitive
    void clear() { m_functions.clear(); }

    static QString categoryCaption(FunctionCategory category);

private:
    QVector<ReportFunction> m_functions;
};

// The program's registry.
FunctionRegistry& functionRegistry();

QVariant ConvertToType(const QJSValue& value, ValueType type);
QVariant DefaultOfType(ValueType type);

} // namespace galloran
