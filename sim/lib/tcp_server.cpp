/*
 * Accepts connections on a QTcpServer and ties the current client to a BusStream. readyRead feeds
 * the client's bytes to the bus in the fixed line setting, and the stream's Send writes replies
 * back to that client. Each new connection replaces the previous one, reattaching the stream, and
 * may arm a timer that drops it later. forget cancels that timer and detaches the stream;
 * dropClient, stop and the destructor build on it.
 */
#include "sim/lib/tcp_server.h"

#include "core/port_directory.h"

namespace zu::sim {

TcpServer::TcpServer(Clock& clock, Bus& bus, const LineSettings& line, bool wireTime)
    : clock_(clock), line_(line), stream_(clock, bus, wireTime) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { onNewConnection(); });
}

TcpServer::~TcpServer() {
    forget();
    server_.close();
    // The sockets go with the server; none may call back into what is gone.
    for (QTcpSocket* s : server_.findChildren<QTcpSocket*>()) {
        QObject::disconnect(s, nullptr, nullptr, nullptr);
        s->abort();
    }
}

bool TcpServer::listen(const QHostAddress& host, std::uint16_t port, QString* error) {
    if (!host.isLoopback()) {
        *error = QStringLiteral("%1 is not a loopback address: only this host is served")
                     .arg(host.toString());
        return false;
    }
    if (!server_.listen(host, port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(host.toString())
                     .arg(port)
                     .arg(server_.errorString());
        return false;
    }
    return true;
}

QString TcpServer::url() const {
    return QLatin1String(kNetworkScheme) +
           NetworkAddress{server_.serverAddress().toString(), port()}.shown();
}

void TcpServer::onNewConnection() {
    while (QTcpSocket* next = server_.nextPendingConnection()) {
        // Cancels the old client's drop timer and detaches the stream before the old socket is
        // closed.
        forget(); // the newest client takes the line
        if (client_)
            client_->close();
        client_ = next;
        ++accepted_;
        next->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(next, &QTcpSocket::readyRead, next, [this, next] {
            const QByteArray bytes = next->readAll();
            // Data from a replaced client is read and thrown away.
            if (next != client_)
                return;
            bytesIn_ += bytes.size();
            stream_.fromClient(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size())),
                               line_);
        });
        // The socket deletes itself later; client_ is a QPointer, so it becomes null once the
        // socket is gone.
        QObject::connect(next, &QTcpSocket::disconnected, next, [this, next] {
            if (next == client_)
                forget();
            next->deleteLater();
        });
        // Reattaching bumps the stream's session, so replies scheduled for the previous client
        // never reach this one.
        stream_.attach([this](const std::vector<std::uint8_t>& bytes) { send(bytes); });
        if (dropAfterMs_ > 0)
            dropTimer_ = clock_.callAfter(dropAfterMs_, [this] {
                // Cleared first so that forget, called from dropClient, does not cancel the timer
                // that is firing now.
                dropTimer_ = 0;
                dropClient();
            });
    }
}

void TcpServer::send(const std::vector<std::uint8_t>& bytes) {
    if (client_)
        client_->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

void TcpServer::forget() {
    if (dropTimer_)
        clock_.cancel(dropTimer_);
    dropTimer_ = 0;
    stream_.detach();
}

void TcpServer::dropClient() {
    QTcpSocket* c = client_;
    forget();
    // Cleared before disconnectFromHost, so the disconnected handler sees a socket that is no
    // longer client_ and does not call forget again.
    client_ = nullptr;
    if (!c)
        return;
    ++dropped_;
    c->disconnectFromHost();
}

void TcpServer::stop() {
    server_.close();
    dropClient();
}

} // namespace zu::sim
