/*
 * Reads a serial device node's owner, group and permission bits through stat and the user and
 * group databases, and turns them into messages about why this process may not open it.
 * ProbeSerialAccess probes each device a PortDirectory maps. SerialAccessNotice then keeps only
 * the nodes this process cannot open but members of their group could, and builds one usermod
 * command that joins all of those groups.
 */
#include "core/serial_access.h"

#include <QStringList>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zu {

DeviceAccess ProbeDeviceAccess(const QString& path) {
    DeviceAccess a;
    a.path = path;
    const QByteArray local = path.toLocal8Bit();
    struct stat st {};
    // A node that stat cannot reach comes back with exists false and every other field at its
    // default.
    if (::stat(local.constData(), &st) != 0)
        return a;
    a.exists = true;
    // With the ids open() uses, as the open itself would be judged.
    a.mayOpen = ::faccessat(AT_FDCWD, local.constData(), R_OK | W_OK, AT_EACCESS) == 0;
    const struct passwd* pw = ::getpwuid(st.st_uid);
    // Ids with no name in the databases are shown as numbers.
    a.owner = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const struct group* g = ::getgrgid(st.st_gid);
    a.group = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
    a.mode = st.st_mode & 0777;
    // Both the read and the write bit are needed: mode 0660 gives true, 0640 gives false.
    a.groupMayOpen = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return a;
}

// The group that may use the device differs between systems (dialout, uucp,
// tty, a vendor's own): name the one this node has.
QString PermissionDeniedText(const DeviceAccess& a) {
    if (!a.exists)
        return QStringLiteral("Permission denied on %1.").arg(a.path);
    if (a.groupMayOpen)
        return QStringLiteral("Permission denied on %1 (owner %2, group %3). Add your user to the "
                              "%3 group (sudo usermod -aG %3 $USER), then log in again.")
            .arg(a.path, a.owner, a.group);
    return QStringLiteral("Permission denied on %1 (owner %2, group %3, mode %4): only %2 may open "
                          "it. Give it a group you belong to (a udev rule), or run as %2.")
        .arg(a.path, a.owner, a.group)
        .arg(a.mode, 3, 8, QLatin1Char('0'));
}

std::vector<DeviceAccess> ProbeSerialAccess(const PortDirectory& ports) {
    std::vector<DeviceAccess> out;
    QStringList seen;
    // Only COM numbers 1 to 12 are looked at.
    for (int n = 1; n <= 12; ++n) {
        const QString device = ports.device(n);
        // Two COM numbers mapped to one device node probe it only once.
        if (device.isEmpty() || device == QLatin1String(kSimulatedDevice) || seen.contains(device))
            continue;
        seen << device;
        out.push_back(ProbeDeviceAccess(device));
    }
    return out;
}

QString CurrentUserName() {
    const struct passwd* pw = ::getpwuid(::geteuid());
    // When the effective user id has no name, the text $USER is returned, which a shell expands in
    // the command shown.
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("$USER");
}

QString SerialAccessNotice(const std::vector<DeviceAccess>& devices, const QString& user) {
    QStringList paths, groups;
    for (const DeviceAccess& d : devices) {
        // A node only its owner may open is not mended by a group.
        if (!d.exists || d.mayOpen || !d.groupMayOpen)
            continue;
        paths << d.path;
        if (!groups.contains(d.group))
            groups << d.group;
    }
    if (paths.isEmpty())
        return {};
    // One path or one group keeps the word singular, and more add an s: two nodes read "serial
    // ports A, B". Groups are joined with " and " in the sentence but with commas for usermod -aG,
    // for example dialout,uucp.
    const QLatin1String none(""), plural("s");
    return QStringLiteral("You may not open the serial port%1 %2: only members of the group%3 %4 "
                          "may, and your user %5 is not one.\n\n"
                          "To fix it, run\n\n    sudo usermod -aG %6 %5\n\n"
                          "then log out and in again.")
        .arg(paths.size() == 1 ? none : plural, paths.join(QStringLiteral(", ")),
             groups.size() == 1 ? none : plural, groups.join(QStringLiteral(" and ")), user,
             groups.join(QLatin1Char(',')));
}

} // namespace zu
