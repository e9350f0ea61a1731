/*
 * Schedules retries of a line through the Clock with a doubling back-off, and tracks which polled
 * slots have fallen silent, so an owner can tell a lost line from silent devices.
 */
#include "core/line_return.h"

#include "core/port_directory.h"

#include <algorithm>

namespace zu {

std::int64_t LineReturn::delayBefore(int n) {
    std::int64_t d = FirstDelayMs;
    // Doubles from 1000 ms while below the cap: try 3 waits 8000 ms, and try 4 would reach 16000
    // ms, which is cut to 10000.
    for (int i = 0; i < n && d < LongestDelayMs; ++i)
        d *= 2;
    return std::min(d, LongestDelayMs);
}

bool LineReturn::lost(std::function<void()> retry) {
    const bool begins = !inLoss_;
    inLoss_ = true;
    forgetSilence();
    // Cancelling first keeps at most one retry pending, and tries_ rises only when a retry
    // actually runs.
    if (pending_)
        clock_.cancel(pending_);
    pending_ = clock_.callAfter(delayBefore(tries_), [this, retry = std::move(retry)] {
        pending_ = 0;
        ++tries_;
        retry();
    });
    return begins;
}

bool LineReturn::answered(int slot, const std::function<void(int)>& drop) {
    const bool ends = inLoss_;
    stop();
    for (std::size_t k = 0; k < silent_.size(); ++k) {
        if (!silent_[k])
            continue;
        silent_[k] = false;
        // When a loss ends, silent slots are cleared rather than dropped, because the line was at
        // fault.
        if (!ends && int(k) != slot)
            drop(int(k));
    }
    return ends;
}

bool LineReturn::fellSilent(int slot, const std::function<bool(int)>& inUse) {
    silent_[std::size_t(slot)] = true;
    for (std::size_t k = 0; k < silent_.size(); ++k)
        if (inUse(int(k)) && !silent_[k])
            return false;
    return true;
}

void LineReturn::stop() {
    if (pending_)
        clock_.cancel(pending_);
    pending_ = 0;
    inLoss_ = false;
    tries_ = 0;
}

bool LineReturn::reopen(TApdComPort& port, const ComSetting& com, std::function<void()> again) {
    port.takeSetting(com);
    if (port.setOpen(true))
        return true;
    lost(std::move(again));
    return false;
}

bool LineReturn::mayBeAtFault(const TApdComPort& port) const {
    return inLoss_ || IsNetworkDevice(port.mappedDevice());
}

} // namespace zu
