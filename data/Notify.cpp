#include "data/Notify.h"

#include <QCoreApplication>
#include <cstdio>

namespace galloran
{

namespace
{
MessageHandler& handlerSlot()
{
    static MessageHandler h;
    return h;
}
QDateTime& clockOverride()
{
    static QDateTime t;
    return t;
}
} // namespace

void ShowMessage(const QString& text, MessageKind kind)
{
    if (auto& h = handlerSlot()) {
        h(kind, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler old = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return old;
}

void ProcessMessages()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QDateTime Now()
{
    return clockOverride().isValid() ? clockOverride() : QDateTime::currentDateTime();
}

QDate Today()
{
    return Now().date();
}

void SetClockOverride(const QDateTime& fixedNow)
{
    clockOverride() = fixedNow;
}

} // namespace galloran
