#pragma once
// How the owner of a line gets it back after losing it. The owner keeps its
// work (slots, addresses, the file it writes) and asks this to try the line
// again after a back-off that rises with every try that fails (1 s, 2 s, 4 s,
// 8 s, then every 10 s), until a device answers through it, or the user stops.
// A loss is told once, when it begins, and the return once, at the first good
// reply: the calls say when.
//
// Silence may be the line's rather than the devices'. A slot that falls
// silent while the line may be at fault is held, not dropped: the next good
// reply decides. From another slot, on a working line, the silent ones were
// silent themselves; when every slot in use is silent, the line is lost.
#include "core/apd_com_port.h"
#include "core/clock.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace zu {

class LineReturn {
  public:
    static constexpr std::int64_t FirstDelayMs = 1000;
    static constexpr std::int64_t LongestDelayMs = 10000;

    // slotCount: how many slots the owner polls.
    LineReturn(Clock& clock, int slotCount)
        : clock_(clock), silent_(std::size_t(slotCount), false) {}
    ~LineReturn() { stop(); }
    LineReturn(const LineReturn&) = delete;
    LineReturn& operator=(const LineReturn&) = delete;

    // The line is lost, or a try to get it back failed: `retry` runs after
    // the back-off. True when this begins a loss (the user is to be told).
    // No slot is held silent after it.
    bool lost(std::function<void()> retry);
    // A good reply from `slot`. True when it ends a loss (the user is to be
    // told): the slots silent meanwhile are asked again. Otherwise each other
    // slot that fell silent goes to `drop`.
    bool answered(int slot, const std::function<void(int)>& drop);
    // `slot` fell silent while the line may be at fault. True when every
    // slot `inUse` is silent now: the line, not the devices.
    bool fellSilent(int slot, const std::function<bool(int)>& inUse);
    bool silent(int slot) const { return silent_[std::size_t(slot)]; }
    // The slot starts afresh (connected, dropped); without one, every slot.
    void forgetSilence(int slot) { silent_[std::size_t(slot)] = false; }
    void forgetSilence() { std::fill(silent_.begin(), silent_.end(), false); }
    // The owner gives up waiting (the user stopped, the window closes).
    void stop();
    // A try: opens the port again with the PC setting. When it cannot be
    // opened yet, `again` is due after the next step of the back-off.
    bool reopen(TApdComPort& port, const ComSetting& com, std::function<void()> again);
    // Silence may be the line's rather than the devices': while a lost line is
    // got back, and on a connection to a device server, which can stall.
    bool mayBeAtFault(const TApdComPort& port) const;

    // Between a loss and the first good reply after it.
    bool inLoss() const { return inLoss_; }
    // A retry is due (the line is closed meanwhile).
    bool waiting() const { return pending_ != 0; }
    // Tries made since the loss began.
    int tries() const { return tries_; }
    // The back-off before try n (0 the first).
    static std::int64_t delayBefore(int n);

  private:
    Clock& clock_;
    TimerId pending_ = 0;
    bool inLoss_ = false;
    int tries_ = 0;
    std::vector<bool> silent_;
};

} // namespace zu
