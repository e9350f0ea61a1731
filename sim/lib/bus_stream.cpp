/*
 * Connects a byte stream to a Bus in both directions. fromClient gives the client's bytes to the
 * bus with the start time of the first byte. attach installs onTransmit as the bus's transmit
 * hook, so replies leave through the Send callback. With wire time, each reply is split by the
 * millisecond in which its bytes finish, and each part is scheduled on the clock. attach and
 * detach bump a shared session counter, so parts scheduled in an earlier session are dropped.
 */
#include "sim/lib/bus_stream.h"

#include "sim/lib/sim_setting.h"

#include <algorithm>

namespace zu::sim {

BusStream::BusStream(Clock& clock, Bus& bus, bool wireTime)
    : clock_(clock), bus_(bus), wireTime_(wireTime) {}

void BusStream::attach(Send send) {
    // Bumping the counter makes any reply parts still scheduled from an earlier attachment drop
    // themselves.
    ++*session_;
    send_ = std::move(send);
    lineFreeUs_ = 0;
    bus_.setWireTime(wireTime_);
    bus_.transmit = [this](const std::vector<std::uint8_t>& bytes, const DeviceSetting& from,
                           std::int64_t startUs) { onTransmit(bytes, from, startUs); };
    bus_.transmitOwner = this;
}

void BusStream::detach() {
    ++*session_;
    send_ = nullptr;
    // Clears the hook only if it is still ours, so a stream that attached to the bus later keeps
    // it.
    if (bus_.transmitOwner == this) {
        bus_.transmit = nullptr;
        bus_.transmitOwner = nullptr;
    }
}

void BusStream::fromClient(std::span<const std::uint8_t> bytes, const LineSettings& sent) {
    if (bytes.empty())
        return;
    const std::int64_t n = std::int64_t(bytes.size());
    const std::int64_t perByte = wireTime_ ? charTimeUs(sent) : 0;
    // The bytes are here already: the last one ended now.
    const std::int64_t first = clock_.nowMs() * 1000 - perByte * (n - 1);
    bus_.receive(bytes, sent, first, perByte);
}

void BusStream::onTransmit(const std::vector<std::uint8_t>& bytes, const DeviceSetting& from,
                           std::int64_t startUs) {
    if (!send_)
        return;
    if (!wireTime_) {
        send_(bytes);
        return;
    }
    // Each millisecond hands out the bytes that have finished on the wire by then.
    const std::int64_t start = std::max(startUs, lineFreeUs_);
    const std::int64_t n = std::int64_t(bytes.size());
    lineFreeUs_ = start + wireTimeUs(from.line, n);
    std::weak_ptr<int> session = session_;
    const int id = *session_;
    std::int64_t first = 0;
    while (first < n) {
        // Rounds the end of byte first+1 up to a whole millisecond: an end at 12001 µs gives 13
        // ms.
        const std::int64_t endMs = (start + wireTimeUs(from.line, first + 1) + 999) / 1000;
        std::int64_t last = first + 1;
        // Gathers every following byte that ends within the same millisecond into one part.
        while (last < n && (start + wireTimeUs(from.line, last + 1) + 999) / 1000 == endMs)
            ++last;
        std::vector<std::uint8_t> part(bytes.begin() + first, bytes.begin() + last);
        // Parts whose end has already passed are sent with no delay.
        const std::int64_t delay = std::max<std::int64_t>(0, endMs - clock_.nowMs());
        clock_.callAfter(delay, [this, session, id, part = std::move(part)] {
            auto s = session.lock();
            if (s && *s == id && send_)
                send_(part);
        });
        first = last;
    }
}

} // namespace zu::sim
