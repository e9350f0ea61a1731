#pragma once
// Serial ports the user may not open. A serial device node belongs to a
// group whose members may use it (dialout on Debian); a new user is not in
// it, and then every port fails to open. The start-up looks once, so the PC
// port dialog can say so with the command that fixes it.
#include "core/port_directory.h"

#include <QString>
#include <vector>

namespace zu {

struct DeviceAccess {
    QString path;
    bool exists = false;
    bool mayOpen = true;       // this process may read and write it
    QString group;             // the node's group
    bool groupMayOpen = false; // members of that group may read and write it
    QString owner = {};        // the node's owner
    unsigned mode = 0;         // its permission bits
};

DeviceAccess ProbeDeviceAccess(const QString& path);
// Why this process may not open the device, and what mends it.
QString PermissionDeniedText(const DeviceAccess& access);
// Every device the directory maps, but the simulated line, each once.
std::vector<DeviceAccess> ProbeSerialAccess(const PortDirectory& ports);
// The user's login name.
QString CurrentUserName();

// What to tell when ports exist that the user may not open but would as a
// member of their group, with the command to join it; empty otherwise.
QString SerialAccessNotice(const std::vector<DeviceAccess>& devices, const QString& user);

} // namespace zu
