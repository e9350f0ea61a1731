/*
 * Sends one request frame on a TApdComPort and gathers its reply from the port's trigger events.
 * The reply ends when a FrameAssembler says the frame is complete or when a time-out ends it.
 * start() resets the assembler and re-arms the timer trigger the constructor allocated.
 * onTrigger() routes data events to onData() and timer events to onExpired(), and finish() logs
 * the reply and hands it to the stored callback once. Bytes that arrive while nothing is awaited
 * are drained from the port and reported as stray.
 */
#include "core/reply_transaction.h"

#include "core/codec.h"
#include "core/comm_log.h"

namespace zu {

// ---------------------------------------------------------------- assembler

void FrameAssembler::reset(const ReplyRules& rules) {
    rtu_ = rules.rtu;
    predict_ = rules.rtuPredictLength;
    capacity_ = rules.capacity;
    bytes_.clear();
    overflow_ = false;
    // Reset with each request because every call to PredictRtuLength below receives the previous
    // prediction and refines it.
    rtuExpected_ = 250;
}

void FrameAssembler::add(std::uint8_t b) {
    // Bytes past capacity are dropped and the overflow flag stays set until the next reset: with
    // capacity 100, the 101st byte and every later one only set it.
    if (int(bytes_.size()) >= capacity_) {
        overflow_ = true;
        return;
    }
    bytes_.push_back(b);
    if (rtu_ && predict_)
        rtuExpected_ = codec::PredictRtuLength(rtuExpected_, int(bytes_.size()), bytes_.data());
}

bool FrameAssembler::completedBy(std::uint8_t last) const {
    // ASCII looks only at the last byte of the chunk, so an LF in the middle of a chunk does not
    // end the frame.
    if (!rtu_)
        return last == '\n';
    // The size must equal the prediction exactly. A chunk that overshoots it, or an overflow that
    // stops bytes_ short of it, leaves the frame to be ended by the time-out instead.
    return predict_ && int(bytes_.size()) == rtuExpected_;
}

// -------------------------------------------------------------- transaction

namespace {

LoggedFrame LogEntry(const TApdComPort& port, FrameDirection direction, bool rtu) {
    LoggedFrame f;
    f.com = port.ComNumber();
    f.device = port.deviceName();
    f.direction = direction;
    f.rtu = rtu;
    return f;
}

} // namespace

ReplyTransaction::ReplyTransaction(TApdComPort& port) : port_(port) {
    trigger_ = port_.AddTimerTrigger();
}

ReplyTransaction::~ReplyTransaction() {
    port_.SetTimerTrigger(trigger_, 0, false);
}

PortResult ReplyTransaction::start(const std::vector<std::uint8_t>& frame, const ReplyRules& rules,
                                   Done done) {
    rules_ = rules;
    frame_.reset(rules);
    done_ = std::move(done);
    grace_ = false;
    waiting_ = true;
    // Only the first wait may be given in milliseconds; every later wait uses timeoutTicks through
    // arm().
    if (rules_.firstWaitMs > 0)
        port_.SetTimerTriggerMs(trigger_, rules_.firstWaitMs);
    else
        arm();
    const PortResult sent = port_.PutBlock(frame.data(), std::uint16_t(frame.size()));
    if (CommLog* log = port_.commLog()) {
        // Kept only when the port logs, so that finish() can pair the reply with the request it
        // answers.
        request_ = frame;
        LoggedFrame f = LogEntry(port_, FrameDirection::Sent, rules_.rtu);
        f.expectReply = rules_.expectReply;
        f.notSent = !sent;
        f.bytes = frame;
        log->add(std::move(f));
    }
    return sent;
}

void ReplyTransaction::cancel() {
    waiting_ = false;
    // Clearing done_ keeps a later finish from calling back. Bytes arriving afterwards take the
    // stray path in onData() because waiting_ is false.
    done_ = nullptr;
    port_.SetTimerTrigger(trigger_, 0, false);
}

void ReplyTransaction::arm() {
    port_.SetTimerTrigger(trigger_, rules_.timeoutTicks, true);
}

void ReplyTransaction::onTrigger(std::uint16_t message, std::uint16_t handle, std::uint16_t data) {
    // Data events are taken whatever their handle. Timer events count only for this object's
    // trigger and only while waiting, so an expiry left over after cancel() or finish() is
    // ignored.
    if (message == MsgDataAvailable)
        onData(data);
    else if (message == MsgTimerExpired && handle == trigger_ && waiting_)
        onExpired();
}

void ReplyTransaction::onData(int count) {
    // After an overflow with overflowEndsAtTimeout, the rest of the reply is read and thrown away
    // without re-arming, so the time-out armed at the overflow still ends it.
    const bool dropped = frame_.overflow() && rules_.overflowEndsAtTimeout;
    if (!waiting_ || !rules_.expectReply || dropped) {
        // The rest of an overflowed reply is not logged: the reply is, at its end.
        CommLog* log = dropped ? nullptr : port_.commLog();
        std::vector<std::uint8_t> stray;
        // Every announced byte is taken from the port even when nothing is logged, so the port's
        // input is drained.
        for (int i = 0; i < count; ++i) {
            const std::uint8_t b = port_.GetChar();
            if (log)
                stray.push_back(b);
        }
        if (log && !stray.empty()) {
            LoggedFrame f = LogEntry(port_, FrameDirection::Stray, rules_.rtu);
            f.bytes = std::move(stray);
            log->add(std::move(f));
        }
        // onStray fires only when no request is pending, not for a broadcast's answers or an
        // overflow's tail.
        if (!waiting_ && onStray)
            onStray(count);
        return;
    }
    // Stopped while the chunk is read and re-armed after it, so each time-out counts from the last
    // chunk.
    port_.SetTimerTrigger(trigger_, 0, false);
    std::uint8_t last = 0;
    for (int i = 0; i < count; ++i) {
        last = port_.GetChar();
        frame_.add(last);
    }
    const bool complete = count > 0 && frame_.completedBy(last);
    // A runaway reply: the time-out armed now ends it, however long the
    // bytes keep coming.
    if (frame_.overflow() && rules_.overflowEndsAtTimeout) {
        arm();
        return;
    }
    if (complete) {
        finish(ReplyEnd::Complete);
        return;
    }
    arm();
}

void ReplyTransaction::onExpired() {
    port_.SetTimerTrigger(trigger_, 0, false);
    const int n = int(frame_.bytes().size());
    if (frame_.overflow() && rules_.overflowEndsAtTimeout) {
        finish(ReplyEnd::Overflow);
        return;
    }
    // An RTU reply that got any bytes ends as Silence, and a short one only after one grace
    // period. With rtuMinimumLength 5 and 3 bytes at the first time-out, arm() runs once more and
    // the next expiry finishes with Silence. Because start() clears grace_, each request gets one
    // grace.
    if (rules_.expectReply && rules_.rtu && n > 0) {
        if (n < rules_.rtuMinimumLength && !grace_) {
            grace_ = true;
            arm();
            return;
        }
        finish(ReplyEnd::Silence);
        return;
    }
    // Reached with no bytes, with an ASCII reply lacking its LF, or for a broadcast.
    finish(ReplyEnd::TimedOut);
}

void ReplyTransaction::finish(ReplyEnd end) {
    // Cleared before the callback, so further expiries are ignored and a start() from the callback
    // sets it again.
    waiting_ = false;
    CommLog* log = port_.commLog();
    if (log && rules_.expectReply) {
        LoggedFrame f = LogEntry(port_, FrameDirection::Received, rules_.rtu);
        f.end = end;
        f.bytes = frame_.bytes();
        f.request = std::move(request_);
        log->add(std::move(f));
    }
    // Moved out first: the callback may start the next request, or end the
    // owner and with it this object.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(GatheredReply{end, frame_.bytes(), frame_.overflow()});
}

} // namespace zu
