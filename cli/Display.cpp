/*
 * Finds out, before a window is opened, whether one of the platforms Qt would try can reach a
 * display. MissingDisplay takes the platforms in Qt's order, probes X or Wayland with a real
 * connection that is closed again, and stops at the first that answers. Each probe returns an
 * empty string for success or a Russian phrase for the reason, and the phrases are joined into one
 * sentence when no platform is left. Nothing is kept between calls: the answer comes from the
 * arguments, the environment, the plugin folders and the sockets.
 */
#include "cli/Display.h"

#include <QByteArrayList>
#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Qt reads its options with one dash or two; the last one given counts.
bool IsQtOption(const char *argument, const char *name)
{
    if (argument[0] != '-')
        return false;
    const char *bare = argument[1] == '-' ? argument + 2 : argument + 1;
    return std::strcmp(bare, name) == 0;
}

QByteArray QtOptionValue(int argc, char *argv[], const char *name)
{
    QByteArray value;
    // An option given as the last argument has no value and is passed over. Stepping over the
    // value keeps it from being read as an option itself: in "-platform -display :1", "-display"
    // is the platform's value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (IsQtOption(argv[i], name))
            value = argv[++i];
    }
    return value;
}

// The platforms Qt tries, in its order, as Qt 6 on Debian chooses them: the
// command line's -platform, else QT_QPA_PLATFORM, else Wayland first in a
// Wayland session, then xcb (Debian's default).
QByteArrayList PlatformsQtTries(int argc, char *argv[])
{
    QByteArray named = QtOptionValue(argc, argv, "platform");
    if (named.isEmpty())
        named = qgetenv("QT_QPA_PLATFORM");
    // "wayland;xcb" gives two platforms to try, in that order.
    if (!named.isEmpty())
        return named.split(';');
    QByteArrayList order{"xcb"};
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        order.prepend("wayland");
    return order;
}

// Empty when the X server answers; otherwise why not.
QString ReachX(const QByteArray &displayOption)
{
    const QByteArray name = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption;
    if (name.isEmpty())
        return QStringLiteral("переменная DISPLAY не задана");
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the object is released either way.
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached)
        return {};
    return QStringLiteral("X-сервер «%1» недоступен").arg(QString::fromLocal8Bit(name));
}

bool WaylandPluginInstalled(int argc, char *argv[])
{
    QStringList folders;
    for (const QByteArray &folder :
         {QtOptionValue(argc, argv, "platformpluginpath"), qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH")})
        folders << QString::fromLocal8Bit(folder);
    for (const QString &folder : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders << folder + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString &folder : folders) {
        // An option or variable that is not set leaves an empty entry, and QDir would take that
        // for the current folder.
        if (!folder.isEmpty() && !QDir(folder).entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Empty when the compositor takes a connection and Qt can speak to it;
// otherwise why not. The socket is found as libwayland-client finds it.
QString ReachWayland(int argc, char *argv[])
{
    // WAYLAND_SOCKET hands over a connection that is already open, so no socket is looked for.
    bool reached = qEnvironmentVariableIsSet("WAYLAND_SOCKET");
    const QByteArray name = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? qgetenv("WAYLAND_DISPLAY") : "wayland-0";
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    // An absolute name stands alone; "wayland-0" with the folder "/run/user/1000" gives
    // "/run/user/1000/wayland-0".
    const QByteArray path = name.startsWith('/') ? name : folder.isEmpty() ? QByteArray() : folder + '/' + name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly shorter, so that the zeroed address keeps a terminating null after the copied path.
    if (!reached && !path.isEmpty() && path.size() < qsizetype(sizeof address.sun_path)) {
        std::memcpy(address.sun_path, path.constData(), path.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        reached = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (!reached) {
        if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
            return QStringLiteral("переменная WAYLAND_DISPLAY не задана");
        return QStringLiteral("Wayland «%1» недоступен").arg(QString::fromLocal8Bit(name));
    }
    if (!WaylandPluginInstalled(argc, argv))
        return QStringLiteral("для Wayland не установлен пакет qt6-wayland");
    return {};
}

} // namespace

std::optional<QString> MissingDisplay(int argc, char *argv[])
{
    QStringList reasons;
    for (const QByteArray &platform : PlatformsQtTries(argc, argv)) {
        // Options may follow the name after a colon: "xcb:name=value" is probed as "xcb".
        const QByteArray plugin = platform.split(':').constFirst();
        QString reason;
        if (plugin == "xcb")
            reason = ReachX(QtOptionValue(argc, argv, "display"));
        else if (plugin.startsWith("wayland"))
            reason = ReachWayland(argc, argv);
        else
            return std::nullopt; // offscreen, vnc, eglfs and the like: Qt's own business
        if (reason.isEmpty())
            return std::nullopt;
        // "wayland;wayland-egl" fails twice for the same reason, which is told once.
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return QStringLiteral("нет дисплея (%1): окно открыть нельзя; без дисплея работают --export-pdf, --print и --check")
        .arg(reasons.join(QStringLiteral("; ")));
}
