#pragma once
// A SerialLine through a serial device server: a box on the network that
// passes the bytes of its own serial port through a TCP connection. The line
// setting is the device server's own (set on the box, not by us); it is kept
// here only for the timing the owners compute from it.
//
// Connecting does not wait: open() starts the connection and returns, bytes
// written meanwhile go out once it stands, and a refusal, an unknown host or
// a connection that does not come within ConnectTimeoutMs is reported through
// `failed` like a line lost later. A peer that vanishes without closing (a
// cable pulled, a box switched off) is found by the kernel when our requests
// stay unacknowledged, and reported the same way.
#include "core/clock.h"
#include "core/port_directory.h"
#include "core/serial_line.h"

#include <QAbstractSocket>
#include <QObject>
#include <QTcpSocket>

namespace zu {

class TcpSerialLine : public QObject, public SerialLine {
    Q_OBJECT
  public:
    static constexpr std::int64_t ConnectTimeoutMs = 3000;
    // Unacknowledged bytes older than this end the connection.
    static constexpr int UnacknowledgedLimitMs = 10000;

    TcpSerialLine(QString device, Clock& clock);
    ~TcpSerialLine() override;

    bool open(const LineSettings& settings, QString* error) override;
    void close() override;
    bool isOpen() const override { return open_; }
    // The device server's own serial port is set on the server, not over
    // this connection: the settings only time the frames, above the line.
    void applySettings(const LineSettings&) override {}
    bool write(const QByteArray& bytes) override;
    QString deviceName() const override { return device_; }

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

  private:
    void onConnected();
    void onError(QAbstractSocket::SocketError e);
    QString errorText(QAbstractSocket::SocketError e) const;
    void fail(const QString& why);
    void cancelDeadline();

    QString device_;
    Clock& clock_;
    NetworkAddress address_;
    QString shown_; // "The device server at 10.0.0.50:4001"
    QTcpSocket socket_;
    bool open_ = false;
    QByteArray unsent_; // written while connecting
    QString lastError_;
    TimerId deadline_ = 0;
};

} // namespace zu
