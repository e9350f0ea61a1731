/*
 * Carries a SerialLine's bytes over a QTcpSocket to a device server. open() parses the device name
 * into an address, starts the connection and a Clock deadline, and returns at once. write() keeps
 * bytes in unsent_ until onConnected() flushes them and sets the socket's keep-alive and
 * unacknowledged-data limits. Every socket error, a disconnect and the deadline lead into fail(),
 * which reports through failed only once per open, and received gets incoming bytes only while the
 * line is open.
 */
#include "core/tcp_serial_line.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <utility>

namespace zu {

TcpSerialLine::TcpSerialLine(QString device, Clock& clock)
    : device_(std::move(device)), clock_(clock) {
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        // Bytes are read even when they are not passed on, so the socket does not keep holding
        // them.
        const QByteArray bytes = socket_.readAll();
        if (open_ && !bytes.isEmpty() && received)
            received(bytes);
    });
    connect(&socket_, &QTcpSocket::connected, this, &TcpSerialLine::onConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpSerialLine::onError);
    // Any disconnect is reported with the remote-close text. After close() nothing is reported,
    // because open_ is already false and fail() returns early.
    connect(&socket_, &QTcpSocket::disconnected, this,
            [this] { fail(errorText(QAbstractSocket::RemoteHostClosedError)); });
}

TcpSerialLine::~TcpSerialLine() {
    cancelDeadline();
    // Signals are cut before abort(), so tearing the socket down calls nothing back into this
    // object.
    socket_.disconnect(this);
    socket_.abort();
}

bool TcpSerialLine::open(const LineSettings&, QString* error) {
    QString why;
    const auto address = ParseNetworkDevice(device_, &why);
    if (!address) {
        *error = QStringLiteral("%1: %2").arg(device_, why);
        return false;
    }
    address_ = *address;
    shown_ = QStringLiteral("The device server at %1").arg(address_.shown());
    lastError_.clear();
    // Set before connecting so that an error raised inside connectToHost reaches fail(), which
    // clears open_ and stores lastError_ for the check below.
    open_ = true;
    // A refusal on this very host can come back before connectToHost returns.
    socket_.connectToHost(address_.host, address_.port);
    if (!open_) {
        *error = lastError_;
        socket_.abort();
        return false;
    }
    // The message gives the limit in whole seconds: 3000 / 1000 is 3.
    deadline_ = clock_.callAfter(ConnectTimeoutMs, [this] {
        deadline_ = 0;
        if (open_ && !connected())
            fail(QStringLiteral("%1 did not answer within %2 s. Is it switched on and reachable "
                                "from this PC (address, cable, firewall)?")
                     .arg(shown_)
                     .arg(ConnectTimeoutMs / 1000));
    });
    return true;
}

void TcpSerialLine::onConnected() {
    cancelDeadline();
    // unsent_ is emptied before write(), so the bytes, now that the socket is connected, go to the
    // socket and not back into the buffer.
    const QByteArray waiting = std::exchange(unsent_, {});
    if (!waiting.isEmpty())
        write(waiting);
    // Frames are a few bytes each: they go out at once, not gathered.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const int fd = int(socket_.socketDescriptor());
    if (fd < 0)
        return;
    // A peer that is gone without a word (switched off, cable pulled) leaves
    // our requests unacknowledged: the kernel ends the connection then, and
    // keep-alive probes find it while nothing is sent.
    const int limit = UnacknowledgedLimitMs, idle = 5, interval = 2, probes = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &limit, sizeof limit);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

void TcpSerialLine::close() {
    // Cleared first so that the signals abort() may raise are not reported through failed.
    open_ = false;
    unsent_.clear();
    cancelDeadline();
    socket_.abort();
}

bool TcpSerialLine::write(const QByteArray& bytes) {
    if (!open_)
        return false;
    if (!connected()) {
        unsent_ += bytes; // they leave once the connection stands
        return true;
    }
    // A short write counts as a lost line.
    if (socket_.write(bytes) != bytes.size()) {
        fail(QStringLiteral("Writing to the device server at %1 failed: %2")
                 .arg(address_.shown(), socket_.errorString()));
        return false;
    }
    return true;
}

void TcpSerialLine::onError(QAbstractSocket::SocketError e) {
    fail(errorText(e));
}

QString TcpSerialLine::errorText(QAbstractSocket::SocketError e) const {
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("%1 refused the connection. Is %2 the TCP port of its serial line, "
                              "and is no other program connected to it?")
            .arg(shown_)
            .arg(address_.port);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("The device server host \"%1\" is unknown. Check its name in "
                              "ports.conf (or --port), and the PC's network.")
            .arg(address_.host);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("%1 closed the connection (restarted, or another program took "
                              "the line?)")
            .arg(shown_);
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("The connection to the device server at %1 was lost (%2). Is it "
                              "still on the network?")
            .arg(address_.shown(), socket_.errorString());
    default:
        return QStringLiteral("%1 cannot be reached: %2").arg(shown_, socket_.errorString());
    }
}

void TcpSerialLine::fail(const QString& why) {
    // Only the first failure of an open is reported; later ones, and any after close(), are
    // dropped.
    if (!open_)
        return;
    open_ = false;
    cancelDeadline();
    lastError_ = why;
    if (failed)
        failed(why);
}

void TcpSerialLine::cancelDeadline() {
    // Zero means no deadline is pending.
    if (deadline_)
        clock_.cancel(deadline_);
    deadline_ = 0;
}

} // namespace zu
