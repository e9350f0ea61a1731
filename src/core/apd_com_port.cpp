/*
 * Wraps a SerialLine as a component that hands two kinds of event, data available and timer
 * expired, one at a time to OnTrigger. Received bytes go into a bounded input deque. Events wait
 * in events_ and are delivered either directly or through a zero-delay clock callback, never while
 * a handler runs. Each timer trigger is armed as one clock callback, and its handle survives close
 * and reopen. A shared alive flag lets deferred callbacks and handlers notice that the port was
 * destroyed under them.
 */
#include "core/apd_com_port.h"

#include "core/app_state.h"
#include "core/port_directory.h"

#include <algorithm>

namespace zu {

TApdComPort::TApdComPort(Clock& clock, LineFactory& lines, const PortDirectory& devices)
    : clock_(clock), lines_(lines), devices_(devices) {}

// The flag is cleared before closing, so deferred callbacks that still lock it see the port as
// gone.
TApdComPort::~TApdComPort() {
    *alive_ = false;
    closeLine();
}

QString TApdComPort::mappedDevice() const {
    return devices_.device(comNumber_);
}

QString TApdComPort::deviceName() const {
    if (line_)
        return line_->deviceName();
    return devices_.device(comNumber_);
}

void TApdComPort::takeSetting(const ComSetting& com) {
    setComNumber(std::uint16_t(com.ComPortNumber));
    setBaud(com.ComBaud);
    setDataBits(std::uint16_t(com.ComDataBits));
    setStopBits(std::uint16_t(com.ComStopBits));
    setParity(com.ComParityCode == 1   ? LineParity::Even
              : com.ComParityCode == 2 ? LineParity::Odd
                                       : LineParity::None);
}

PortResult TApdComPort::setComNumber(std::uint16_t n) {
    // While closed, the number is only stored; it is checked when the port opens.
    if (!line_) {
        comNumber_ = n;
        return {};
    }
    // Closing stops every trigger, so the owner must re-arm them; a failed reopen leaves the port
    // closed.
    closeLine();
    comNumber_ = n;
    return openLine();
}

void TApdComPort::setBaud(int baud) {
    settings_.baud = baud;
    if (line_)
        line_->applySettings(settings_);
}

void TApdComPort::setParity(LineParity parity) {
    settings_.parity = parity;
    if (line_)
        line_->applySettings(settings_);
}

void TApdComPort::setDataBits(std::uint16_t bits) {
    settings_.dataBits = bits;
    if (line_)
        line_->applySettings(settings_);
}

void TApdComPort::setStopBits(std::uint16_t bits) {
    settings_.stopBits = bits;
    if (line_)
        line_->applySettings(settings_);
}

PortResult TApdComPort::setOpen(bool open) {
    if (!open) {
        closeLine();
        return {};
    }
    if (line_)
        return {};
    return openLine();
}

PortResult TApdComPort::openLine() {
    if (comNumber_ == 0)
        return PortResult::failure(QStringLiteral(
            "No serial port is selected (COM0). Choose a port with PROTOCOL > SET PC COM."));
    const QString device = devices_.device(comNumber_);
    if (device.isEmpty())
        return PortResult::failure(
            QStringLiteral(
                "COM%1 is not assigned to any device on this PC. Choose another port with "
                "PROTOCOL > SET PC COM, or map it in %2.")
                .arg(comNumber_)
                .arg(PortDirectory::mapFilePath()));
    std::unique_ptr<SerialLine> line = lines_.create(device);
    if (!line)
        return PortResult::failure(
            QStringLiteral("COM%1 (%2) cannot be opened.").arg(comNumber_).arg(device));
    QString error;
    if (!line->open(settings_, &error))
        return PortResult::failure(QStringLiteral("COM%1: %2").arg(comNumber_).arg(error));
    // Callbacks are wired and line_ is set only after a successful open, so any failure above
    // leaves the port closed.
    line->received = [this](const QByteArray& bytes) { onReceived(bytes); };
    line->failed = [this](const QString& why) { onFailed(why); };
    line_ = std::move(line);
    return {};
}

void TApdComPort::closeLine() {
    // Trigger handles stay allocated; only their pending callbacks and active flags go, together
    // with queued events and buffered input.
    for (auto& [handle, t] : triggers_) {
        if (t.pending)
            clock_.cancel(t.pending);
        t.pending = 0;
        t.active = false;
    }
    if (deliveryPending_)
        clock_.cancel(deliveryPending_);
    deliveryPending_ = 0;
    events_.clear();
    input_.clear();
    announcedLeft_ = 0;
    if (line_) {
        // Cleared first, so nothing the line reports from here on reaches this port.
        line_->received = nullptr;
        line_->failed = nullptr;
        line_->close();
        if (inLineCallback_) {
            // The owner closed the port from its reply handler, which runs
            // inside the line's receive signal: the line goes once that ends.
            std::shared_ptr<SerialLine> dead(line_.release());
            clock_.callAfter(0, [dead] {});
        }
        line_.reset();
    }
}

std::uint16_t TApdComPort::AddTimerTrigger() {
    // After 65535 the handle wraps to 0, which is skipped so that handles stay above 0.
    if (nextHandle_ == 0)
        nextHandle_ = 1;
    const std::uint16_t h = nextHandle_++;
    triggers_[h] = Trigger{};
    return h;
}

TApdComPort::Trigger* TApdComPort::stopTrigger(std::uint16_t handle) {
    auto it = triggers_.find(handle);
    if (it == triggers_.end())
        return nullptr;
    Trigger& t = it->second;
    if (t.pending)
        clock_.cancel(t.pending);
    t.pending = 0;
    t.active = false;
    // An expiry already waiting for delivery belongs to the old arming.
    std::erase_if(events_, [handle](const Event& e) {
        return e.message == MsgTimerExpired && e.handle == handle;
    });
    return &t;
}

void TApdComPort::startTrigger(Trigger& t, std::uint16_t handle, std::int64_t afterMs) {
    t.active = true;
    t.pending = clock_.callAfter(afterMs, [this, handle] { fireTrigger(handle); });
}

PortResult TApdComPort::SetTimerTrigger(std::uint16_t handle, int ticks, bool activate) {
    Trigger* t = stopTrigger(handle);
    if (!t)
        return unknownTrigger(handle);
    if (!activate)
        return {};
    // A ticks value of 0 reuses the previous count.
    if (ticks != 0)
        t->ticks = ticks;
    if (!line_)
        return {}; // a closed port checks no timers
    // The component counts whole ticks: armed at tick s with t ticks, it fires
    // once the tick count exceeds s + t.
    const std::int64_t now = clock_.nowMs();
    // For example, now 1000 ms and ticks 3: 1000/55 is tick 18, and (18+3+1)*55 = 1210, so it
    // fires in 210 ms, at tick 22.
    startTrigger(*t, handle, (now / TimerTickMs + t->ticks + 1) * TimerTickMs - now);
    return {};
}

PortResult TApdComPort::SetTimerTriggerMs(std::uint16_t handle, std::int64_t ms) {
    Trigger* t = stopTrigger(handle);
    if (!t)
        return unknownTrigger(handle);
    // A negative delay fires on the next clock callback; a closed port arms nothing but still
    // reports success.
    if (line_)
        startTrigger(*t, handle, std::max<std::int64_t>(ms, 0));
    return {};
}

PortResult TApdComPort::unknownTrigger(std::uint16_t handle) {
    return PortResult::failure(QStringLiteral("Timer trigger %1 was not allocated").arg(handle));
}

void TApdComPort::fireTrigger(std::uint16_t handle) {
    auto it = triggers_.find(handle);
    if (it == triggers_.end())
        return;
    it->second.pending = 0;
    // A trigger stopped after its callback was already queued is inactive here, so no stale expiry
    // is delivered.
    if (!it->second.active)
        return;
    it->second.active = false;
    events_.push_back({MsgTimerExpired, handle});
    postDelivery();
}

PortResult TApdComPort::PutBlock(const void* data, std::uint16_t length) {
    if (!line_)
        return PortResult::failure(QStringLiteral("The serial port is not open"));
    if (length > PortBufferSize)
        return PortResult::failure(QStringLiteral("Output buffer full"));
    const QByteArray bytes(static_cast<const char*>(data), length);
    // Bytes the line hands up during write see inPutBlock_ and are posted instead of delivered
    // inside PutBlock.
    inPutBlock_ = true;
    const bool written = line_->write(bytes);
    inPutBlock_ = false;
    if (!written)
        return PortResult::failure(QStringLiteral("Writing to %1 failed").arg(deviceName()));
    return {};
}

std::uint8_t TApdComPort::GetChar() {
    // announcedLeft_ is above 0 only inside a data handler, so outside one, or once the announced
    // count is used up, this returns 0.
    if (announcedLeft_ <= 0 || input_.empty())
        return 0;
    --announcedLeft_;
    const std::uint8_t b = input_.front();
    input_.pop_front();
    return b;
}

void TApdComPort::onReceived(const QByteArray& bytes) {
    // Marks the port as inside the line's signal for closeLine; only the outermost call clears the
    // mark, and not if the port was destroyed.
    struct InLineCallback {
        TApdComPort& port;
        std::weak_ptr<bool> alive;
        bool outer;
        explicit InLineCallback(TApdComPort& p)
            : port(p), alive(p.alive_), outer(!p.inLineCallback_) {
            port.inLineCallback_ = true;
        }
        ~InLineCallback() {
            if (outer && !alive.expired())
                port.inLineCallback_ = false;
        }
    } inCallback(*this);
    // A full input buffer overruns: the bytes that do not fit are lost, as on a UART.
    const std::size_t room = PortBufferSize > input_.size() ? PortBufferSize - input_.size() : 0;
    // For example, with 4000 bytes held and 200 arriving, room is 96, so 96 are kept and 104 are
    // lost.
    const std::size_t n = std::min<std::size_t>(room, std::size_t(bytes.size()));
    input_.insert(input_.end(), bytes.constBegin(), bytes.constBegin() + qsizetype(n));
    // At most one data event waits, since its delivery announces every byte buffered at that
    // moment.
    const bool dataQueued = std::any_of(events_.begin(), events_.end(), [](const Event& e) {
        return e.message == MsgDataAvailable;
    });
    if (!dataQueued && n > 0) {
        events_.push_back({MsgDataAvailable, 0});
        // Bytes from the event loop go straight to the owner when nothing else
        // waits: a posted delivery would cost a second wake-up per chunk.
        if (!inHandler_ && !inPutBlock_ && events_.size() == 1 && !deliveryPending_)
            deliver();
        else
            postDelivery();
    }
}

void TApdComPort::onFailed(const QString& why) {
    // Called from inside the line: let it finish before it is destroyed.
    std::shared_ptr<SerialLine> dead(line_.release());
    if (dead) {
        dead->received = nullptr;
        dead->failed = nullptr;
    }
    closeLine();
    std::weak_ptr<bool> alive = alive_;
    // The dead line is closed, and OnLineLost is called later from the clock, only while the port
    // still exists.
    clock_.callAfter(0, [this, alive, dead, why] {
        if (dead)
            dead->close();
        if (alive.expired() || !*alive.lock())
            return;
        if (OnLineLost)
            OnLineLost(*this, why);
    });
}

void TApdComPort::postDelivery() {
    // At most one delivery is scheduled, and none while a handler runs, because deliver reposts
    // after the handler returns.
    if (deliveryPending_ || inHandler_ || events_.empty())
        return;
    deliveryPending_ = clock_.callAfter(0, [this] {
        deliveryPending_ = 0;
        deliver();
    });
}

void TApdComPort::deliver() {
    if (inHandler_ || events_.empty() || !line_)
        return;
    const Event e = events_.front();
    events_.pop_front();
    std::uint16_t handle = e.handle;
    std::uint16_t data = 0;
    if (e.message == MsgDataAvailable) {
        // With nothing buffered, the data event is dropped and the next event is scheduled.
        if (input_.empty()) {
            postDelivery();
            return;
        }
        // The count goes both as data and as the handle argument; for example, 12 buffered bytes
        // give handle 12 and data 12, and GetChar may take 12.
        data = std::uint16_t(input_.size());
        handle = data;
        announcedLeft_ = data;
    }
    std::weak_ptr<bool> alive = alive_;
    inHandler_ = true;
    // A copy, so a handler may replace OnTrigger or destroy the port.
    if (auto handler = OnTrigger)
        handler(*this, e.message, handle, data);
    // The handler destroyed the port, so no member may be touched.
    if (alive.expired())
        return;
    inHandler_ = false;
    // Untaken bytes stay buffered and are announced again only with the next data event, which
    // onReceived queues when more bytes arrive.
    announcedLeft_ = 0;
    postDelivery();
}

} // namespace zu
