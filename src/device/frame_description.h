#pragma once
// Words for the frames of the communication log: the frame as the line
// carried it, what it asks or answers (address, function, register and count
// or value, the exception's meaning) and what the check found wrong (LRC or
// CRC, format, a reply from another address, a cut reply, a time-out). A
// reply is judged by the same check the monitor and the command line use.
// Also the log's filter and its text form for --trace and "Save as...".
#include "core/comm_log.h"

#include <QString>
#include <QStringList>

namespace zu {

struct FrameWords {
    QString text;
    bool error = false;
    int address = -1; // the controller the frame concerns; -1 when unknown
};

FrameWords DescribeFrame(const LoggedFrame& frame);

// ASCII as text with CR and LF written \r \n; RTU as spaced hex pairs.
QString FrameText(const LoggedFrame& frame);
// "COM3 (/dev/ttyUSB0)", as the port directory maps it.
QString PortText(const LoggedFrame& frame);
// "12:00:03.125", to the millisecond.
QString TimeText(const LoggedFrame& frame);
// ">" sent, "<" received, "?" stray.
QString DirectionText(const LoggedFrame& frame);

// One line: "12:00:03.125 COM1 (sim) > :010347000002B3\r\n  read 2 registers
// from 0x4700 (PV) of address 1", with "ERROR " before the words of a frame
// that failed. `port` replaces PortText (the command line names the port as
// the user gave it).
QString LogLine(const LoggedFrame& frame, const FrameWords& words, const QString& port);
QString LogLine(const LoggedFrame& frame);

struct LogFilter {
    int address = -1; // -1: every address
    bool errorsOnly = false;
    bool passes(const FrameWords& words) const;
};

// Replaces the file atomically; false with *why when it could not be written
// (the old file then stays as it was).
bool SaveLogLines(const QString& path, const QStringList& lines, QString* why);

} // namespace zu
