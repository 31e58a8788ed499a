#include "core/platform/desktop_platform.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUrl>
#include <QVariantMap>

namespace {

// Sends the call without waiting for the answer: a file manager that is slow to start must not
// hold the window. False when the service is not there to take it.
bool call_service(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    // A service that is activatable (not running yet) is started by the bus on the call.
    const QStringList activatable = bus.interface()->activatableServiceNames();
    if (!bus.interface()->isServiceRegistered(service) && !activatable.contains(service))
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.send(message);
}

} // namespace

bool platform_show_file_in_folder(const QString& path) {
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    return call_service(QStringLiteral("org.freedesktop.FileManager1"),
                        QStringLiteral("/org/freedesktop/FileManager1"),
                        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"),
                        {QStringList{uri}, QString()});
}

bool platform_notify(const QString& title, const QString& body, quintptr /*window*/) {
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    return call_service(QStringLiteral("org.freedesktop.Notifications"),
                        QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"),
                        {QStringLiteral("Vantorq Video Converter"), 0u,
                         QStringLiteral("video-x-generic"), title, body, QStringList(),
                         QVariantMap(), -1});
}
