#pragma once
// Code that Qt calls (a slot connected to a signal, a timer, an event handler) ends
// there: an exception must not travel back into Qt's signal and event code, which is not
// written for it (objects half updated, leaks, undefined behaviour). Every such entry
// point runs its work through RunHandler(), or is connected through Handler(), so that an
// error ends the action and shows the standard error box (ShowErrorBox) right there. The
// application's own catch (GuardedApplication) stays as the last net.
//
//   connect(button, &QPushButton::clicked, this, Handler(this, &Window::buttonClick));
//   connect(button, &QPushButton::clicked, this, Handler([this] { print(); }));
#include "data/Error.h" // CurrentErrorText

#include <QString>
#include <type_traits>
#include <utility>

namespace galloran
{

// Shows the exception being handled in the standard error box (call inside a catch
// block). Never throws: a failure to show it is written to stderr.
void ReportCurrentError() noexcept;

// Runs `work`; an error ends it and is shown in the standard error box. True when the
// work ran to its end.
template <class Work> bool RunHandler(Work&& work) noexcept
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        ReportCurrentError();
        return false;
    }
}

// A slot for connect() that runs a member function of `object` through RunHandler.
template <class Object, class Class, class... Args>
auto Handler(Object* object, void (Class::*method)(Args...))
{
    return [object, method](Args... args) {
        RunHandler([&] { (object->*method)(std::forward<Args>(args)...); });
    };
}

// A slot for connect() that runs a lambda through RunHandler. The lambda takes the
// signal's arguments or none.
template <class Work> auto Handler(Work work)
{
    return [work = std::move(work)](auto&&... args) mutable {
        RunHandler([&] {
            if constexpr (std::is_invocable_v<Work&, decltype(args)...>)
                work(std::forward<decltype(args)>(args)...);
            else
                work();
        });
    };
}

} // namespace galloran
