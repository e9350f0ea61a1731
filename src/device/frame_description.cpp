/*
 * Turns the frames of the communication log into readable words and log lines for a Modbus-style
 * serial exchange in RTU or ASCII framing. DescribeFrame sends each frame by direction. A request
 * is unwrapped, which strips its framing and check, and its address, function, register and value
 * are worded. A reply also unwraps the request logged with it, rebuilds a SentRequest from that,
 * lets CheckReply classify the reply and words each kind. Findings are joined with "; ", and
 * LogLine puts the time, port, direction, raw bytes and words on one line.
 */
#include "device/frame_description.h"

#include "core/codec.h"
#include "core/file_write.h"
#include "device/register_map.h"
#include "device/reply_check.h"

namespace zu {

namespace {

QString Hex2(int v) {
    return QString::fromStdString(codec::ByteToHex(v));
}

QString Hex4(int v) {
    return QString::fromStdString(codec::WordHex(v));
}

// A word as hex and as the signed number most registers hold.
QString WordText(int v) {
    // The cast shows the word as signed: 0xFF01 gives -255 in the parentheses.
    return QStringLiteral("%1 (%2)").arg(Hex4(v)).arg(std::int16_t(v));
}

// Only registers that mean the same on every family get a name: most
// addresses hold different things on family A and on B and C.
QString RegisterText(int reg) {
    // A register without a common name falls to the default and is shown as bare hex, with no
    // parentheses.
    const char* name = nullptr;
    switch (reg) {
    case regmap::PvRegister:
        name = "PV";
        break;
    case regmap::SvRegister:
        name = "SV";
        break;
    case regmap::IdentRegister:
        name = "identification";
        break;
    default:
        return Hex4(reg);
    }
    return QStringLiteral("%1 (%2)").arg(Hex4(reg), QLatin1String(name));
}

// With the program's own text of the code, without its "!!!".
QString ExceptionWords(int code, int function) {
    // The loop strips any mix of trailing '!' and spaces, so "Illegal address !!!" ends as
    // "Illegal address".
    QString t = QString::fromStdString(codec::ExceptionMessage(code));
    while (t.endsWith(QLatin1Char('!')) || t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return QStringLiteral("exception %1: %2 (function %3)").arg(code).arg(t, Hex2(function));
}

// Lower case is accepted here, so lower-case hex still decodes; UnwrapAscii reports it separately
// as a format error.
int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A frame without its framing and check: address, function, data. `problem`
// says what is wrong with the framing or the check, empty when nothing is.
struct Unwrapped {
    std::vector<std::uint8_t> pdu;
    QString problem;
};

// Four bytes is the least a frame can be: address, function and two CRC bytes. A shorter frame
// keeps all its bytes as the pdu, so its address can still be read.
Unwrapped UnwrapRtu(const std::vector<std::uint8_t>& b) {
    Unwrapped u;
    if (b.size() < 4) {
        u.pdu = b;
        u.problem = QStringLiteral("cut frame of %1 bytes").arg(b.size());
        return u;
    }
    u.pdu.assign(b.begin(), b.end() - 2);
    const std::uint16_t crc = codec::Crc16(b.data(), b.size() - 2);
    // The CRC is stored low byte first: a CRC of 0x1234 must end the frame as 34 12.
    if (b[b.size() - 2] != (crc & 0xFF) || b[b.size() - 1] != (crc >> 8))
        u.problem =
            QStringLiteral("CRC check failed (expected %1 %2)").arg(Hex2(crc), Hex2(crc >> 8));
    return u;
}

// Findings are kept by precedence. A non-hex character ends the decode at once. Lower case is
// checked only when every digit was hex. An odd digit count or a missing CR LF is reported only
// when no lower case was found. The LRC is reported only when nothing else was. The LRC byte is
// stripped in every case where three or more bytes were decoded.
Unwrapped UnwrapAscii(const std::vector<std::uint8_t>& b) {
    Unwrapped u;
    if (b.empty() || b[0] != ':') {
        u.problem = QStringLiteral("format error: no ':' at the start");
        return u;
    }
    std::size_t end = b.size();
    // At least three bytes are needed for this: the ':' plus CR and LF.
    const bool crlf = end >= 3 && b[end - 2] == '\r' && b[end - 1] == '\n';
    if (crlf)
        end -= 2;
    // The condition `i + 1 < end` drops a lone last digit. The odd-count check below reports it.
    for (std::size_t i = 1; i + 1 < end; i += 2) {
        const int h = HexDigit(b[i]), l = HexDigit(b[i + 1]);
        if (h < 0 || l < 0) {
            const std::size_t at = h < 0 ? i : i + 1;
            u.problem = QStringLiteral("format error: character %1 is no hex digit").arg(at);
            return u;
        }
        u.pdu.push_back(std::uint8_t(h << 4 | l));
    }
    for (std::size_t i = 1; i < end; ++i)
        if (b[i] >= 'a' && b[i] <= 'f') {
            u.problem = QStringLiteral("format error: lower-case hex at character %1").arg(i);
            break;
        }
    if (u.problem.isEmpty() && (end - 1) % 2 != 0)
        u.problem = QStringLiteral("format error: an odd number of hex digits");
    else if (u.problem.isEmpty() && !crlf)
        u.problem = QStringLiteral("format error: no CR LF at the end");
    // Address, function and LRC are the least an ASCII frame can decode to.
    if (u.pdu.size() < 3) {
        if (u.problem.isEmpty())
            u.problem = QStringLiteral("cut frame of %1 bytes").arg(u.pdu.size());
        return u;
    }
    const std::uint8_t lrc = u.pdu.back();
    u.pdu.pop_back();
    std::uint8_t sum = 0;
    for (std::uint8_t x : u.pdu)
        sum = std::uint8_t(sum + x);
    // All bytes plus the LRC must sum to zero modulo 256. For the bytes 01 03, the sum is 4 and
    // the LRC must be 0xFC.
    if (u.problem.isEmpty() && std::uint8_t(sum + lrc) != 0)
        u.problem = QStringLiteral("LRC check failed (expected %1)").arg(Hex2(-sum));
    return u;
}

Unwrapped Unwrap(bool rtu, const std::vector<std::uint8_t>& bytes) {
    return rtu ? UnwrapRtu(bytes) : UnwrapAscii(bytes);
}

// Reads a big-endian word, so bytes 47 00 give 0x4700. It returns -1 when the pdu ends before both
// bytes.
int Word(const std::vector<std::uint8_t>& p, std::size_t i) {
    return i + 1 < p.size() ? (p[i] << 8 | p[i + 1]) : -1;
}

// Address 0 is the broadcast, which controllers do not answer.
QString To(int address) {
    return address == 0 ? QStringLiteral(" to every address (broadcast)")
                        : QStringLiteral(" to address %1").arg(address);
}

// Needs at least address and function in p, which DescribeRequest checks. A 03 or 06 too short for
// its register and count falls through to the bare function text.
QString RequestWords(const std::vector<std::uint8_t>& p) {
    const int fn = p[1];
    // For 03, bytes 2..3 are the first register and bytes 4..5 the count. For 06, bytes 4..5 are
    // the value.
    if (fn == 0x03 && p.size() >= 6) {
        const int n = Word(p, 4);
        return QStringLiteral("read %1 register%2 from %3")
                   .arg(n)
                   .arg(n == 1 ? "" : "s")
                   .arg(RegisterText(Word(p, 2))) +
               QStringLiteral(" of address %1").arg(p[0]);
    }
    if (fn == 0x06 && p.size() >= 6)
        return QStringLiteral("write %1 to %2")
                   .arg(WordText(Word(p, 4)), RegisterText(Word(p, 2))) +
               To(p[0]);
    if (fn == regmap::IdentFunction)
        return QStringLiteral("identification request") + To(p[0]);
    return QStringLiteral("function %1").arg(Hex2(fn)) + To(p[0]);
}

// A frame too short to decode gets only its problems as words, with address -1.
FrameWords DescribeRequest(const LoggedFrame& f) {
    FrameWords w;
    const Unwrapped u = Unwrap(f.rtu, f.bytes);
    QStringList parts;
    if (u.pdu.size() >= 2) {
        w.address = u.pdu[0];
        parts << RequestWords(u.pdu);
        // A broadcast already says "broadcast", so the no-reply note is added only for a single
        // address.
        if (!f.expectReply && w.address != 0)
            parts.last() += QStringLiteral(", no reply awaited");
    }
    if (!u.problem.isEmpty()) {
        parts << u.problem;
        w.error = true;
    }
    if (f.notSent) {
        parts << QStringLiteral("not sent: the port refused it");
        w.error = true;
    }
    w.text = parts.join(QStringLiteral("; "));
    return w;
}

// What was asked, as the reply check wants it.
SentRequest AskedBy(const LoggedFrame& reply, const Unwrapped& asked) {
    // Each field is -1 when the request pdu is too short to hold it. The check compares the reply
    // with these fields.
    SentRequest r;
    r.rtu = reply.rtu;
    r.frame = reply.request;
    const std::vector<std::uint8_t>& p = asked.pdu;
    r.address = p.size() > 0 ? p[0] : -1;
    r.function = p.size() > 1 ? p[1] : -1;
    r.reg = Word(p, 2);
    r.operand = Word(p, 4);
    return r;
}

// The registers a read reply carries, named from the request.
QString ReadValues(const CheckedReply& c, const SentRequest& asked) {
    QStringList values;
    // Each word is named by the request's first register plus its index: two words read from
    // 0x4700 are named 0x4700 and 0x4701.
    for (int i = 0; i < c.wordCount; ++i)
        values << QStringLiteral("%1 = %2").arg(Hex4(asked.reg + i),
                                                WordText(c.words[std::size_t(i)]));
    return values.join(QStringLiteral(", "));
}

// Why the check found a frame malformed when its framing and check are sound:
// its length or byte count does not fit the request.
QString ShapeProblem(const std::vector<std::uint8_t>& pdu, const SentRequest& asked) {
    // Needs at least address and function in the pdu. For a read, operand is the register count.
    // The byte count must be twice that, so a count of 2 wants 4. When the byte count fits, the
    // data behind it must be short.
    const int fn = pdu[1];
    if ((fn == 0x03 || fn == regmap::IdentFunction) && fn == asked.function) {
        const int byteCount = pdu.size() > 2 ? pdu[2] : -1;
        const int data = int(pdu.size()) - 3;
        if (byteCount != 2 * asked.operand)
            return QStringLiteral("format error: byte count %1 where %2 were asked")
                .arg(byteCount)
                .arg(2 * asked.operand);
        return QStringLiteral("format error: cut, %1 data bytes of %2").arg(data).arg(byteCount);
    }
    return QStringLiteral("format error: %1 bytes of function %2").arg(pdu.size()).arg(Hex2(fn));
}

FrameWords DescribeReply(const LoggedFrame& f) {
    FrameWords w;
    // Only the request's bytes are needed here. Any framing problem of the request was already
    // reported on its own line.
    const Unwrapped asked = Unwrap(f.rtu, f.request);
    const SentRequest request = AskedBy(f, asked);
    w.address = request.address;
    // The frame starts as failed. Only the kinds that accept the reply clear the flag.
    w.error = true;
    if (f.bytes.empty()) {
        w.text = request.address < 0
                     ? QStringLiteral("no reply: time-out")
                     : QStringLiteral("no reply from address %1: time-out").arg(request.address);
        return w;
    }
    // An overflowing reply is not decoded at all.
    if (f.end == ReplyEnd::Overflow) {
        w.text = QStringLiteral("reply longer than %1 bytes: dropped").arg(ReceiveBufferSize);
        return w;
    }
    const Unwrapped u = Unwrap(f.rtu, f.bytes);
    const CheckedReply c = CheckReply(request, f.bytes.data(), int(f.bytes.size()), false);
    QStringList parts;
    switch (c.kind) {
    case ReplyKind::Read:
        w.error = false;
        // The family is taken from the function and the first one or two words, and printed as its
        // letter.
        if (request.function == regmap::IdentFunction) {
            QStringList words;
            for (int i = 0; i < c.wordCount; ++i)
                words << Hex4(c.words[std::size_t(i)]);
            const std::uint8_t family = regmap::FamilyFromIdentification(
                c.function, c.words[0], c.wordCount > 1 ? c.words[1] : 0);
            parts << (family == FamilyUnknown
                          ? QStringLiteral("identification of no known family")
                          : QStringLiteral("identification: family %1").arg(QChar(family))) +
                         QStringLiteral(" (%1)").arg(words.join(QLatin1Char(' ')));
        } else {
            parts << ReadValues(c, request);
        }
        break;
    case ReplyKind::Identify77:
        w.error = false;
        parts << QStringLiteral("identification: family A (function 77)");
        break;
    case ReplyKind::WriteEcho:
        w.error = !c.echoMatches;
        // The 0x80 bit marks an exception. Its code is the byte after the function.
        if (c.function & 0x80 && u.pdu.size() >= 3)
            parts << ExceptionWords(u.pdu[2], c.function);
        else
            parts << (c.echoMatches ? QStringLiteral("echo of the write")
                                    : QStringLiteral("echo differs from the write"));
        break;
    case ReplyKind::Exception:
        // Family A answers the identification with an exception: that is its answer.
        if (request.function == regmap::IdentFunction &&
            regmap::FamilyFromIdentification(c.function, 0, 0) == 'A') {
            w.error = false;
            parts << QStringLiteral("identification: family A (function %1, code %2)")
                         .arg(Hex2(c.function))
                         .arg(c.exceptionCode);
            break;
        }
        parts << ExceptionWords(c.exceptionCode, c.function);
        break;
    case ReplyKind::ForeignAddress:
        parts
            << QStringLiteral("reply from address %1, not %2").arg(c.address).arg(request.address);
        break;
    // The framing problem wins. After it comes an unexpected function, and only then the length or
    // byte-count mismatch.
    case ReplyKind::Bad:
        if (!u.problem.isEmpty())
            parts << u.problem;
        else if (c.errorState == ErrFunction && u.pdu.size() >= 2)
            parts << QStringLiteral("unexpected function %1").arg(Hex2(u.pdu[1]));
        else if (u.pdu.size() >= 2)
            parts << ShapeProblem(u.pdu, request);
        else
            parts << QStringLiteral("format error");
        // A reply cut short fails its check: say so when its length shows it.
        if (const int expected =
                codec::ExpectedReplyLength(f.rtu, request.function, request.operand);
            c.errorState == ErrChecksum && int(f.bytes.size()) < expected)
            parts << QStringLiteral("cut: %1 of %2 bytes").arg(f.bytes.size()).arg(expected);
        break;
    }
    // Added after any kind's words, including a reply that was accepted.
    if (f.end == ReplyEnd::TimedOut)
        parts << QStringLiteral("cut off by the time-out");
    w.text = parts.join(QStringLiteral("; "));
    return w;
}

} // namespace

// A stray frame gets text, error set and address -1, in the order of FrameWords' fields.
FrameWords DescribeFrame(const LoggedFrame& frame) {
    switch (frame.direction) {
    case FrameDirection::Sent:
        return DescribeRequest(frame);
    case FrameDirection::Received:
        return DescribeReply(frame);
    case FrameDirection::Stray:
        break;
    }
    return {QStringLiteral("%1 bytes while no reply was awaited").arg(frame.bytes.size()), true,
            -1};
}

// In ASCII the backslash itself goes out as a \x escape. That way "\r" and "\n" in the text can
// only mean CR and LF.
QString FrameText(const LoggedFrame& frame) {
    QString t;
    if (frame.rtu) {
        for (std::size_t i = 0; i < frame.bytes.size(); ++i) {
            if (i)
                t += QLatin1Char(' ');
            t += Hex2(frame.bytes[i]);
        }
        return t;
    }
    for (std::uint8_t c : frame.bytes) {
        if (c == '\r')
            t += QLatin1String("\\r");
        else if (c == '\n')
            t += QLatin1String("\\n");
        else if (c >= 0x20 && c < 0x7F && c != '\\')
            t += QLatin1Char(char(c));
        else
            t += QLatin1String("\\x") + Hex2(c);
    }
    return t;
}

QString PortText(const LoggedFrame& frame) {
    const QString com = QStringLiteral("COM%1").arg(frame.com);
    return frame.device.isEmpty() ? com : com + QStringLiteral(" (") + frame.device + ')';
}

QString DirectionText(const LoggedFrame& frame) {
    switch (frame.direction) {
    case FrameDirection::Sent:
        return QStringLiteral(">");
    case FrameDirection::Received:
        return QStringLiteral("<");
    case FrameDirection::Stray:
        break;
    }
    return QStringLiteral("?");
}

QString TimeText(const LoggedFrame& frame) {
    return frame.time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Two spaces part the raw bytes from the words.
QString LogLine(const LoggedFrame& frame, const FrameWords& words, const QString& port) {
    return TimeText(frame) + QLatin1Char(' ') + port + QLatin1Char(' ') + DirectionText(frame) +
           QLatin1Char(' ') + FrameText(frame) + QLatin1String("  ") +
           (words.error ? QLatin1String("ERROR ") : QLatin1String()) + words.text;
}

QString LogLine(const LoggedFrame& frame) {
    return LogLine(frame, DescribeFrame(frame), PortText(frame));
}

// Both conditions must hold. A frame of unknown address (-1) fails every address filter.
bool LogFilter::passes(const FrameWords& words) const {
    return (!errorsOnly || words.error) && (address < 0 || words.address == address);
}

// Each line ends with LF, the last one too, and is written as UTF-8.
bool SaveLogLines(const QString& path, const QStringList& lines, QString* why) {
    QByteArray text;
    for (const QString& l : lines)
        text += l.toUtf8() + '\n';
    return WriteFileAtomically(path, text, why);
}

} // namespace zu
