#pragma once
// The controllers at the far end of a byte stream (a pseudo-terminal, a TCP
// connection): the client's bytes reach the bus as sent in a given setting,
// and the replies come back either at once or, with wire time, each byte when
// it has finished on the wire after the controller's turnaround, as a serial
// port or a device server would hand them over.
#include "core/clock.h"
#include "sim/lib/sim_bus.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zu::sim {

class BusStream {
  public:
    using Send = std::function<void(const std::vector<std::uint8_t>&)>;
    BusStream(Clock& clock, Bus& bus, bool wireTime);
    ~BusStream() { detach(); }
    BusStream(const BusStream&) = delete;
    BusStream& operator=(const BusStream&) = delete;

    // The bus answers through `send` from now on.
    void attach(Send send);
    // Replies still on their way are dropped; the bus is left to whoever
    // attached to it since.
    void detach();
    // Bytes from the client, the last of them arriving now, sent in `sent`.
    void fromClient(std::span<const std::uint8_t> bytes, const LineSettings& sent);

  private:
    void onTransmit(const std::vector<std::uint8_t>& bytes, const DeviceSetting& from,
                    std::int64_t startUs);

    Clock& clock_;
    Bus& bus_;
    bool wireTime_;
    Send send_;
    std::int64_t lineFreeUs_ = 0;
    std::shared_ptr<int> session_ = std::make_shared<int>(0);
};

} // namespace zu::sim
