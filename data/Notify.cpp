/*
 * Routes messages from code without windows to a replaceable handler, falling back to stderr, and
 * gives the current time through an override that tests can fix. Both live in function-local
 * statics, so they exist from first use.
 */
#include "data/Notify.h"

#include "data/Clock.h"

#include <QCoreApplication>
#include <cstdio>

namespace galloran
{

namespace
{
SeamSlot<MessageHandler>& handlerSlot()
{
    static SeamSlot<MessageHandler> h;
    return h;
}
SeamSlot<QDateTime>& clockOverride()
{
    static SeamSlot<QDateTime> t;
    return t;
}
} // namespace

void ShowMessage(const QString& text, MessageKind kind)
{
    // Without an installed handler the text goes to stderr in the local encoding.
    if (auto& h = handlerSlot().get()) {
        h(kind, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    return handlerSlot().replace(std::move(handler));
}

void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QDateTime Now()
{
    const QDateTime& fixed = clockOverride().get();
    // An invalid override, the default, means the real local time.
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetClockOverride(const QDateTime& fixedNow)
{
    clockOverride().replace(fixedNow);
}

} // namespace galloran
