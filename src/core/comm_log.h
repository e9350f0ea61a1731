#pragma once
// The program's communication log: every frame sent on any port, every reply
// as it was gathered (or its time-out) and bytes nobody waited for, in one
// bounded ring. Recording copies the bytes and stamps the time, nothing more:
// words for a frame are made only when somebody reads it
// (device/frame_description.h), so the log costs the poll next to nothing.
#include "core/clock.h"
#include "core/reply_transaction.h"

#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <vector>

namespace zu {

enum class FrameDirection : std::uint8_t {
    Sent,     // a request, as it was handed to the port
    Received, // a reply as the gathering ended it, or its time-out (no bytes)
    Stray,    // bytes that came while no reply was awaited
};

struct LoggedFrame {
    std::uint64_t number = 0; // from 1, never reused, also after clear()
    QTime time;               // time of day, with milliseconds
    std::uint16_t com = 0;    // COMn of the port
    QString device;           // the device behind it
    FrameDirection direction = FrameDirection::Sent;
    bool rtu = false;
    bool expectReply = true;           // Sent: false for a broadcast nobody answers
    bool notSent = false;              // Sent: the port refused it (closed, lost)
    ReplyEnd end = ReplyEnd::Complete; // Received: how the gathering ended
    std::vector<std::uint8_t> bytes;   // as the line carried them
    std::vector<std::uint8_t> request; // Received: the request it answers
};

class CommLog {
  public:
    static constexpr std::size_t DefaultCapacity = 10000;
    explicit CommLog(Clock& clock, std::size_t capacity = DefaultCapacity);
    CommLog(const CommLog&) = delete;
    CommLog& operator=(const CommLog&) = delete;

    // Numbers and stamps the frame, keeps it (the oldest goes when the ring
    // is full) and tells the listeners.
    void add(LoggedFrame frame);

    // Oldest first; at most capacity() frames.
    std::size_t size() const { return ring_.size(); }
    std::size_t capacity() const { return capacity_; }
    const LoggedFrame& at(std::size_t i) const { return ring_[(oldest_ + i) % ring_.size()]; }
    // The number of the newest frame ever added, 0 before the first.
    std::uint64_t lastNumber() const { return next_ - 1; }
    // Index of the first frame kept whose number is above `number`.
    std::size_t indexAfter(std::uint64_t number) const;
    void clear();

    // Called for every frame added, on the thread that adds it; a listener
    // may unlisten itself or another, listen, or add a frame from inside the
    // call.
    using Listener = std::function<void(const LoggedFrame&)>;
    int listen(Listener listener);
    void unlisten(int id);

  private:
    Clock& clock_;
    std::size_t capacity_;
    std::vector<LoggedFrame> ring_; // grows to capacity_, then wraps
    std::size_t oldest_ = 0;
    std::uint64_t next_ = 1;
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int nextListener_ = 1;
    int notifying_ = 0; // unlisten inside a call only empties the entry
};

} // namespace zu
