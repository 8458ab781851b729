#include "ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace tikora::forms {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent, const QString& application, const QString& reason)
    : QObject(parent)
    , application_(application)
    , reason_(reason)
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // An answer still on its way is not waited for: the service lets go of an inhibition by
    // itself when the program that asked for it leaves the bus.
    setHeld(false);
}

void ScreenSaverInhibitor::setHeld(bool held)
{
    if (held == held_)
        return;
    held_ = held;
    const unsigned request = ++request_;
    if (!held) {
        release();
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage message = call(QStringLiteral("Inhibit"));
    message << application_ << reason_;
    // Asynchronous: a slow or missing service never holds up the clock.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;
        if (request == request_ && held_)
            cookie_ = reply.value();
        else
            uninhibit(reply.value());
    });
}

void ScreenSaverInhibitor::release()
{
    if (cookie_ != 0)
        uninhibit(cookie_);
    cookie_ = 0;
}

void ScreenSaverInhibitor::uninhibit(uint cookie)
{
    QDBusMessage message = call(QStringLiteral("UnInhibit"));
    message << cookie;
    QDBusConnection::sessionBus().send(message);
}

} // namespace tikora::forms
