/*
 * Builds the COM1..COM12 table. detect() lists the ports Qt finds, drops ttyS nodes that sysfs
 * reports as empty, and lets assignDefaults sort and number the rest. It then reads the map file
 * whole and passes its text to applyMapText, which overwrites single numbers and records each bad
 * line in problems_. devices_ is indexed by the COM number itself, leaving slot 0 unused, and set,
 * assignDefaults and applyMapText never write past 12. File names and line text reach problem
 * messages only through shownPlainly.
 */
#include "core/port_directory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <algorithm>

namespace zu {

namespace {

// ttyS* first, then ttyUSB*, then ttyACM*, then anything else; by number within a group.
int groupOf(const QString& name) {
    if (name.startsWith(QLatin1String("ttyS")))
        return 0;
    if (name.startsWith(QLatin1String("ttyUSB")))
        return 1;
    if (name.startsWith(QLatin1String("ttyACM")))
        return 2;
    return 3;
}

// The number is the run of digits at the very end of the name, compared as an integer: "ttyS2"
// gives 2 and sorts before "ttyS10" with 10. A name without trailing digits gives -1 and sorts
// first in its group.
int numberOf(const QString& name) {
    static const QRegularExpression trailing(QStringLiteral("(\\d+)$"));
    auto m = trailing.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Characters that would act on the terminal or the label showing them rather
// than be seen: control codes, and marks that reorder or hide text.
bool actsRatherThanShows(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The text as written, those characters as escapes (\x1B, \u202E).
QString shownPlainly(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (!actsRatherThanShows(c)) {
            out += c;
            continue;
        }
        const ushort u = c.unicode();
        out += u < 0x100 ? QStringLiteral("\\x") +
                               QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'))
                         : QStringLiteral("\\u") +
                               QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    }
    return out;
}

// Far more than any map needs; a bigger file is not a map file.
constexpr qsizetype kMapFileLimit = 1 << 20;

// A DNS name (letters, digits, '-', '.', '_' as some networks use) or an IPv4
// address; an IPv6 address comes in brackets and is checked there.
bool IsHostName(const QString& host) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]{0,252})$"));
    return name.match(host).hasMatch();
}

bool IsIpv6Text(const QString& host) {
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    return host.contains(QLatin1Char(':')) && v6.match(host).hasMatch();
}

} // namespace

QString NetworkAddress::shown() const {
    // A host holding ':' can only be an IPv6 address, so it gets its brackets back: host "fe80::1"
    // with port 4001 shows as "[fe80::1]:4001".
    const QString h =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

bool IsNetworkDevice(const QString& device) {
    return device.startsWith(QLatin1String(kNetworkScheme), Qt::CaseInsensitive);
}

std::optional<NetworkAddress> ParseNetworkDevice(const QString& device, QString* why) {
    const auto fail = [why](const QString& text) -> std::optional<NetworkAddress> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (!IsNetworkDevice(device))
        return fail(QStringLiteral("a serial device server is written tcp://host:port"));
    const QString rest = device.mid(int(qstrlen(kNetworkScheme)));
    // The last colon is taken, so the colons inside an IPv6 address stay with the host: in
    // "[fe80::1]:4001" the host is "[fe80::1]" and the port text is "4001".
    const int colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return fail(QStringLiteral("the TCP port is missing: write tcp://host:port, for example "
                                   "tcp://10.0.0.50:4001"));
    QString host = rest.left(colon);
    const QString portText = rest.mid(colon + 1);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    // Limiting the text to 1 to 5 digits keeps toInt from overflowing and rejects signs or spaces.
    // "99999" still passes here and fails the range check, and so does "0".
    const int port = digits.match(portText).hasMatch() ? portText.toInt() : 0;
    if (port < 1 || port > 65535)
        return fail(QStringLiteral("the TCP port must be a number from 1 to 65535"));
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (bracketed)
        host = host.mid(1, host.size() - 2);
    // An IPv6 address without brackets fails, because IsHostName allows no ':'.
    if (bracketed ? !IsIpv6Text(host) : !IsHostName(host))
        return fail(QStringLiteral("the host must be a name or an address such as 10.0.0.50 "
                                   "(an IPv6 address in brackets)"));
    return NetworkAddress{host, std::uint16_t(port)};
}

QString PortDirectory::device(int n) const {
    if (n < 1 || n > 12)
        return {};
    // Slot 0 is never returned, since n is checked first.
    return devices_[std::size_t(n)];
}

int PortDirectory::simulatedPort() const {
    for (int n = 1; n <= 12; ++n)
        if (devices_[std::size_t(n)] == QLatin1String(kSimulatedDevice))
            return n;
    return 0;
}

bool PortDirectory::hasAdapter() const {
    for (int n = 1; n <= 12; ++n) {
        const QString& d = devices_[std::size_t(n)];
        if (d.contains(QLatin1String("ttyUSB")) || d.contains(QLatin1String("ttyACM")) ||
            d.startsWith(QLatin1String("/dev/serial/by-id/usb-")) || IsNetworkDevice(d))
            return true;
    }
    return false;
}

QStringList PortDirectory::withoutEmptyUartNodes(const QStringList& names,
                                                 const QString& sysClassTty) {
    QStringList kept;
    for (const QString& name : names) {
        // Only bare ttyS names are checked. A name holding '/' has no node directly under
        // sysClassTty, so it is kept untouched.
        if (groupOf(name) == 0 && !name.contains(QLatin1Char('/'))) {
            // The 8250 driver makes its nodes whether or not a chip answers;
            // PORT_UNKNOWN (0) is what sysfs says of an empty one.
            QFile type(sysClassTty + QLatin1Char('/') + name + QStringLiteral("/type"));
            // A type file that is missing or unreadable fails the open and the node is kept. Only
            // an exact "0" after trimming removes it, and the input order is preserved.
            if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
                continue;
        }
        kept << name;
    }
    return kept;
}

void PortDirectory::set(int n, const QString& device) {
    if (n >= 1 && n <= 12)
        devices_[std::size_t(n)] = device;
}

void PortDirectory::assignDefaults(const QStringList& systemPortNames) {
    QStringList names = systemPortNames;
    // The order is group, then trailing number, then plain string order as the last tie-break.
    // ["ttyACM0","ttyS1","ttyUSB0","ttyS0"] becomes ttyS0, ttyS1, ttyUSB0, ttyACM0 on COM1 to
    // COM4, with sim on COM5.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        if (groupOf(a) != groupOf(b))
            return groupOf(a) < groupOf(b);
        if (numberOf(a) != numberOf(b))
            return numberOf(a) < numberOf(b);
        return a < b;
    });
    // Clearing first drops any earlier assignment, so a number without a port stays empty.
    devices_.fill(QString());
    int n = 1;
    for (const QString& name : names) {
        if (n > 12)
            break;
        // Names from Qt are bare, so /dev/ is prefixed. A name that is already a path is kept as
        // it is.
        devices_[std::size_t(n++)] =
            name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    }
    // With twelve or more ports there is no room left, and no number gets the simulated line.
    if (n <= 12)
        devices_[std::size_t(n)] = QString::fromLatin1(kSimulatedDevice);
}

void PortDirectory::applyMapText(std::string_view text, const QString& fileName) {
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,2})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString all = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QStringList lines = all.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The comment is cut before '=' is looked for, so a '#' anywhere, even inside a device
        // path, ends the line there.
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        // trimmed also removes the '\r' of a CRLF file.
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const auto bad = [&](const QString& why) {
            problems_ << QStringLiteral("%1:%2: %3 (line ignored): %4")
                             .arg(shownPlainly(fileName))
                             .arg(i + 1)
                             .arg(why, shownPlainly(lines[i].trimmed()));
        };
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            bad(QStringLiteral("expected COMn=device"));
            continue;
        }
        // The pattern accepts "com7" as well as "COM7", but one or two digits only. "COM007" fails
        // to match, and COM0 and COM13 fail the range.
        const auto m = comName.match(line.left(eq).trimmed());
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (n < 1 || n > 12) {
            bad(QStringLiteral("port name must be COM1 to COM12"));
            continue;
        }
        const QString dev = line.mid(eq + 1).trimmed();
        if (QString why; IsNetworkDevice(dev) && !ParseNetworkDevice(dev, &why)) {
            bad(why);
            continue;
        }
        if (!dev.isEmpty() && dev != QLatin1String(kSimulatedDevice) &&
            !dev.startsWith(QLatin1Char('/')) && !IsNetworkDevice(dev)) {
            bad(QStringLiteral("device must be an absolute path such as /dev/ttyUSB0, "
                               "tcp://host:port, or sim"));
            continue;
        }
        // It would reach every message about the port as it is.
        if (std::any_of(dev.begin(), dev.end(), actsRatherThanShows)) {
            bad(QStringLiteral("device name holds control characters"));
            continue;
        }
        // A later line for the same number overwrites an earlier one.
        devices_[std::size_t(n)] = dev; // empty: the number is left without a device
    }
}

QString PortDirectory::mapFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable and an empty one are treated alike, so both fall back to ~/.config.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zucomm/ports.conf");
}

PortDirectory PortDirectory::detect() {
    PortDirectory dir;
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    dir.assignDefaults(withoutEmptyUartNodes(names, QStringLiteral("/sys/class/tty")));
    QFile f(mapFilePath());
    // A missing map file is normal. The defaults stand and no problem is recorded.
    if (!f.exists())
        return dir;
    const QString shownName = shownPlainly(f.fileName());
    if (!f.open(QIODevice::ReadOnly)) {
        dir.problems_ << QStringLiteral("%1: cannot be read: %2").arg(shownName, f.errorString());
        return dir;
    }
    // Read in pieces: a device or a pipe in its place reports no size.
    QByteArray text;
    while (text.size() <= kMapFileLimit) {
        // Each read asks for at most the bytes that bring the total to one over the limit. A file
        // of exactly 1 MiB ends on an empty read and is accepted, while one byte more stops the
        // loop and marks the file as too large.
        const QByteArray piece = f.read(kMapFileLimit + 1 - text.size());
        if (piece.isEmpty())
            break;
        text += piece;
    }
    // Only a map read whole is used: a cut one would give half a line, or
    // leave out the lines that put right what came before.
    if (f.error() != QFileDevice::NoError)
        dir.problems_ << QStringLiteral("%1: cannot be read: %2 (no port is mapped from it)")
                             .arg(shownName, f.errorString());
    else if (text.size() > kMapFileLimit)
        dir.problems_ << QStringLiteral(
                             "%1: larger than 1 MiB, so not read (no port is mapped from it)")
                             .arg(shownName);
    else
        dir.applyMapText(std::string_view(text.constData(), std::size_t(text.size())),
                         f.fileName());
    return dir;
}

} // namespace zu
