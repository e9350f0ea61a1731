/*
 * Turns the text of --line, --port and numeric options into values and back. ParseLineSpec,
 * FormatLineSpec and LineSpecOfWord move between the five-field line text, LineSpec and the
 * setting word. ClassifyPort and ResolvePort map a port text onto a port directory and number, and
 * ApplyLineSpec writes a LineSpec into AppState as a setting word.
 */
#include "cli/cli_options.h"

#include "core/app_state.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace zu::cli {

namespace {

// Gives the position of a baud rate among the five that BaudOfIndex knows, or -1. ParseLineSpec
// rejects a speed that gives -1; ApplyLineSpec stores the position in the setting word.
int BaudIndexOf(int baud) {
    for (int i = 0; i < 5; ++i)
        if (BaudOfIndex(i) == baud)
            return i;
    return -1;
}

} // namespace

std::optional<LineSpec> ParseLineSpec(const QString& text, QString* error) {
    // A trailing comma counts as an extra field: "9600,7,E,1" gives four fields and
    // "9600,7,E,1,ASCII," gives six, and both are refused.
    const QStringList f = text.split(QLatin1Char(','));
    if (f.size() != 5) {
        *error = QStringLiteral("--line wants five fields, baud,data bits,parity,stop bits,format "
                                "(for example 9600,7,E,1,ASCII), not \"%1\"")
                     .arg(text);
        return std::nullopt;
    }
    LineSpec line;
    bool ok = false;
    // Each field is trimmed, and parity and format are upper-cased. So "9600, 7, e, 1, rtu" reads
    // as 9600,7,E,1,RTU, and it then fails the RTU rule below.
    line.baud = f[0].trimmed().toInt(&ok);
    if (!ok || BaudIndexOf(line.baud) < 0) {
        *error = QStringLiteral("--line: baud must be 2400, 4800, 9600, 19200 or 38400, not \"%1\"")
                     .arg(f[0].trimmed());
        return std::nullopt;
    }
    const QString bits = f[1].trimmed();
    if (bits != QLatin1String("7") && bits != QLatin1String("8")) {
        *error = QStringLiteral("--line: data bits must be 7 or 8, not \"%1\"").arg(bits);
        return std::nullopt;
    }
    line.dataBits = bits.toInt();
    const QString parity = f[2].trimmed().toUpper();
    if (parity == QLatin1String("N"))
        line.parityCode = 0;
    else if (parity == QLatin1String("E"))
        line.parityCode = 1;
    else if (parity == QLatin1String("O"))
        line.parityCode = 2;
    else {
        *error = QStringLiteral("--line: parity must be N, E or O, not \"%1\"").arg(f[2].trimmed());
        return std::nullopt;
    }
    const QString stop = f[3].trimmed();
    if (stop != QLatin1String("1") && stop != QLatin1String("2")) {
        *error = QStringLiteral("--line: stop bits must be 1 or 2, not \"%1\"").arg(stop);
        return std::nullopt;
    }
    line.stopBits = stop.toInt();
    const QString format = f[4].trimmed().toUpper();
    // rtu starts out false, so ASCII only needs to be recognised, not stored.
    if (format == QLatin1String("RTU"))
        line.rtu = true;
    else if (format != QLatin1String("ASCII")) {
        *error =
            QStringLiteral("--line: format must be ASCII or RTU, not \"%1\"").arg(f[4].trimmed());
        return std::nullopt;
    }
    // RTU frames are binary: with 7 data bits every byte would lose its top bit.
    if (line.rtu && line.dataBits != 8) {
        *error = QStringLiteral("--line: RTU needs 8 data bits");
        return std::nullopt;
    }
    return line;
}

// Inverse of ParseLineSpec: a default LineSpec gives "9600,7,E,1,ASCII". The parity code is masked
// to 0..3 so any value indexes the table, and code 3 prints as N.
QString FormatLineSpec(const LineSpec& line) {
    static const char parities[] = {'N', 'E', 'O', 'N'};
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(line.baud)
        .arg(line.dataBits)
        .arg(QLatin1Char(parities[line.parityCode & 3]))
        .arg(line.stopBits)
        .arg(line.rtu ? QStringLiteral("RTU") : QStringLiteral("ASCII"));
}

// Only the line fields of the word are used; a word whose decoded baud is 0 has no line and yields
// nothing.
std::optional<LineSpec> LineSpecOfWord(std::int32_t word) {
    const ComSetting s = DecodeComSettingWord(word, 0);
    if (s.ComBaud == 0)
        return std::nullopt;
    LineSpec line;
    line.baud = s.ComBaud;
    line.dataBits = s.ComDataBits;
    // Code 3 is never stored; the port then keeps its start value, no parity.
    line.parityCode = s.ComParityCode == 3 ? 0 : s.ComParityCode;
    line.stopBits = s.ComStopBits;
    line.rtu = s.RtuMode;
    return line;
}

// Accepts decimal, or 0x/0X followed by one to eight hex digits. "0x4700" gives 18176, while "0x",
// "0x-1" and "0x 12" fail. A syntax error and an out-of-range value both yield nothing.
std::optional<long> ParseNumber(const QString& text, long min, long max) {
    const QString t = text.trimmed();
    bool ok = false;
    long v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Only hex digits after 0x: no sign, no blank.
        const QString digits = t.mid(2);
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
        if (hex.match(digits).hasMatch())
            v = digits.toLong(&ok, 16);
    } else {
        v = t.toLong(&ok, 10);
    }
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

PortForm ClassifyPort(const QString& text, int* comNumber, QString* path) {
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (text.compare(QLatin1String(kSimulatedDevice), Qt::CaseInsensitive) == 0)
        return PortForm::Simulated;
    const auto m = com.match(text);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1 || n > 12)
            return PortForm::Invalid;
        if (comNumber)
            *comNumber = n;
        return PortForm::Numbered;
    }
    if (IsNetworkDevice(text)) {
        if (path)
            *path = text;
        return PortForm::Network;
    }
    // "ttyUSB0" becomes "/dev/ttyUSB0". A relative text with a '/' is made absolute against the
    // current directory and cleaned.
    QString p;
    if (text.contains(QLatin1Char('/')))
        p = QDir::cleanPath(QFileInfo(text).absoluteFilePath());
    else if (text.startsWith(QLatin1String("tty")))
        p = QStringLiteral("/dev/") + text;
    else
        return PortForm::Invalid;
    if (path)
        *path = p;
    return PortForm::Path;
}

// Every form that succeeds ends as a port number in a directory. sim, paths and network addresses
// fill slot 1 of a fresh directory and keep the default comNumber 1, while COMn copies the
// detected directory and keeps n.
std::optional<ResolvedPort> ResolvePort(const QString& text, const PortDirectory& detected,
                                        QString* error, int* exitCode) {
    ResolvedPort r;
    int n = 0;
    QString path;
    switch (ClassifyPort(text.trimmed(), &n, &path)) {
    case PortForm::Simulated:
        r.directory.set(1, QString::fromLatin1(kSimulatedDevice));
        r.shownName = QString::fromLatin1(kSimulatedDevice);
        return r;
    case PortForm::Numbered: {
        const QString device = detected.device(n);
        // An unmapped COMn counts as a port problem (ExitPort), unlike a badly written port text
        // (ExitUsage).
        if (device.isEmpty()) {
            *error = QStringLiteral("COM%1 is not assigned to any device on this PC; give a device "
                                    "path such as /dev/ttyUSB0, or map COM%1 in %2")
                         .arg(n)
                         .arg(PortDirectory::mapFilePath());
            *exitCode = ExitPort;
            return std::nullopt;
        }
        r.directory = detected;
        r.comNumber = std::uint16_t(n);
        r.numbered = true;
        r.shownName = QStringLiteral("COM%1 (%2)").arg(n).arg(device);
        return r;
    }
    case PortForm::Path:
        r.directory.set(1, path);
        r.shownName = path;
        return r;
    case PortForm::Network: {
        QString why;
        if (!ParseNetworkDevice(path, &why)) {
            *error = QStringLiteral("--port \"%1\": %2").arg(text, why);
            *exitCode = ExitUsage;
            return std::nullopt;
        }
        r.directory.set(1, path);
        r.shownName = path;
        return r;
    }
    case PortForm::Invalid:
        break;
    }
    *error = QStringLiteral("--port \"%1\" is no port: give COM1 to COM12, a device path such as "
                            "/dev/ttyUSB0, tcp://host:port, or sim")
                 .arg(text);
    *exitCode = ExitUsage;
    return std::nullopt;
}

// For a port not given as COMn, comNumber is 1, so for /dev/ttyUSB0 the message "COM1: cannot
// open" becomes "cannot open". The prefix stays when the user wrote COMn.
QString PortOpenMessage(const ResolvedPort& port, const QString& componentMessage) {
    const QString prefix = QStringLiteral("COM%1: ").arg(port.comNumber);
    if (!port.numbered && componentMessage.startsWith(prefix))
        return componentMessage.mid(prefix.size());
    return componentMessage;
}

// The baud must be one of the five speeds, as ParseLineSpec ensures. 8 data bits, 2 stop bits and
// RTU each become a flag of 1, and ApplyComSetting then applies the word to the program state.
void ApplyLineSpec(AppState& app, const LineSpec& line, std::uint16_t comNumber) {
    app.ComSettingWord = EncodeComSettingWord(comNumber, BaudIndexOf(line.baud), line.parityCode,
                                              line.dataBits == 8 ? 1 : 0,
                                              line.stopBits == 2 ? 1 : 0, line.rtu ? 1 : 0);
    app.ApplyComSetting();
}

} // namespace zu::cli
