#include "core/comm_log.h"

#include <algorithm>
#include <utility>

namespace zu {

CommLog::CommLog(Clock& clock, std::size_t capacity)
    : clock_(clock), capacity_(std::max<std::size_t>(capacity, 1)) {}

void CommLog::add(LoggedFrame frame) {
    frame.number = next_++;
    frame.time = clock_.timeOfDay();
    std::size_t slot = ring_.size();
    if (ring_.size() < capacity_) {
        ring_.push_back(std::move(frame));
    } else {
        slot = oldest_;
        ring_[slot] = std::move(frame);
        oldest_ = (oldest_ + 1) % capacity_;
    }
    if (listeners_.empty())
        return;
    ++notifying_;
    // Listeners added meanwhile hear from the next frame on. Each call works on
    // copies: a listener may unlisten (destroying its own closure), listen
    // (moving the list) or add a frame (moving the ring) from inside the call.
    const LoggedFrame added = ring_[slot];
    const std::size_t n = listeners_.size();
    for (std::size_t i = 0; i < n; ++i)
        if (const Listener fn = listeners_[i].fn)
            fn(added);
    if (--notifying_ == 0)
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
}

std::size_t CommLog::indexAfter(std::uint64_t number) const {
    const std::uint64_t first = next_ - ring_.size();
    return number < first ? 0 : std::min<std::size_t>(std::size_t(number - first + 1), size());
}

void CommLog::clear() {
    ring_.clear();
    oldest_ = 0;
}

int CommLog::listen(Listener listener) {
    const int id = nextListener_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void CommLog::unlisten(int id) {
    for (Entry& e : listeners_)
        if (e.id == id)
            e.fn = nullptr;
    if (notifying_ == 0)
        std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
}

} // namespace zu
