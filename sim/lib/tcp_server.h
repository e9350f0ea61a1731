#pragma once
// Serves a bus of simulated controllers on a TCP port of this host, as a
// serial device server serves its serial line: the bytes of the connection
// are the line's, in the line setting the server was given (a client cannot
// change it). The newest client takes the line; an older connection is closed.
// Only loopback addresses are served: tests and benchmarks reach no other host.
#include "core/clock.h"
#include "sim/lib/bus_stream.h"
#include "sim/lib/sim_bus.h"

#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace zu::sim {

class TcpServer {
  public:
    // wireTime: hand replies out at the wire time of their bytes, after the
    // controllers' turnaround; otherwise at once.
    TcpServer(Clock& clock, Bus& bus, const LineSettings& line, bool wireTime);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // port 0: any free port. A host that is not a loopback address is refused.
    bool listen(const QHostAddress& host, std::uint16_t port, QString* error);
    std::uint16_t port() const { return server_.serverPort(); }
    // "tcp://127.0.0.1:40517", the device a client names.
    QString url() const;

    // Every connection is closed this long after it was accepted (0: never),
    // as a device server that drops its clients would.
    void setDropAfterMs(std::int64_t ms) { dropAfterMs_ = ms; }
    // Closes the connection now; the server goes on listening.
    void dropClient();
    // Stops listening and closes the connection: the device server is off.
    void stop();

    bool hasClient() const { return client_ != nullptr; }
    int accepted() const { return accepted_; }
    int dropped() const { return dropped_; }
    std::int64_t bytesIn() const { return bytesIn_; }

  private:
    void onNewConnection();
    void send(const std::vector<std::uint8_t>& bytes);
    void forget();

    Clock& clock_;
    LineSettings line_;
    BusStream stream_;
    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    std::int64_t dropAfterMs_ = 0;
    TimerId dropTimer_ = 0;
    int accepted_ = 0;
    int dropped_ = 0;
    std::int64_t bytesIn_ = 0;
};

} // namespace zu::sim
