/*
 * Turns the monitor engine's paint calls into printed lines. slots_ keeps each slot's connection,
 * latest PV and SV and any pending drop reason. setExecCount passes the engine's request kind to
 * CycleTracker, and when a cycle completes, cycleDone prints one line per connected slot that has
 * shown values. Drops are collected by resetSlot and reported from a zero-delay clock callback,
 * which ends the monitor once every slot that ever connected has gone. Port failures, a halted
 * engine and the last drop all go through end, which calls onEnd at most once; after that, no more
 * error, drop or line lines are printed.
 */
#include "cli/headless_monitor_view.h"

#include "cli/cli_options.h"
#include "core/clock.h"
#include "core/texts.h"
#include "monitor/logic/monitor_engine.h"

#include <algorithm>

namespace zu::cli {

// Trace of kinds 2, 5, 2: the results are false, false, true, because the second 2 is below the
// last kind 5, which marks a wrap. A kind of 10 or more after any status kind also returns true
// and clears last_, so the next 2 starts a new cycle without reporting another.
bool CycleTracker::requestSent(int kind) {
    if (kind >= 2 && kind <= 8) {
        const bool wrapped = last_ != 0 && kind < last_;
        last_ = kind;
        return wrapped;
    }
    if (kind >= 10) {
        const bool done = last_ != 0;
        last_ = 0;
        return done;
    }
    last_ = 0; // identification: the cycle starts again after it
    return false;
}

// An empty value is quoted too, so the field still shows as "" rather than as nothing after PV=.
// "- 20.0" is quoted because of its blank.
QString QuoteField(const QString& value) {
    if (value.isEmpty() || value.contains(QLatin1Char(' ')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

HeadlessMonitorView::HeadlessMonitorView(Clock& clock, std::function<void(const QString&)> print)
    : clock_(clock), print_(std::move(print)) {}

QString HeadlessMonitorView::stamp() const {
    return clock_.timeOfDay().toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Before attach, every address prints as 0. Both callers loop over slots 0..SlotCount-1, so the
// index is always in range.
int HeadlessMonitorView::addressOf(int slot) const {
    return engine_ ? engine_->model().deviceSlots[std::size_t(slot)].address : 0;
}

// A report of connected=false is ignored here; a lost slot is handled through resetSlot.
// Connecting clears the old values, drop flag and reason, so a reconnected slot prints nothing
// until a new PV arrives.
void HeadlessMonitorView::showSlotConnected(int slot, bool connected) {
    if (slot < 0 || slot >= SlotCount || !connected)
        return;
    slots_[std::size_t(slot)] = SlotShown{};
    slots_[std::size_t(slot)].connected = true;
    everConnected_ = true;
}

void HeadlessMonitorView::resetSlot(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    SlotShown& s = slots_[std::size_t(slot)];
    // Only a slot that was connected counts as dropped; resetting an idle slot just clears its
    // flags.
    s.dropped = s.connected;
    s.connected = false;
    s.valuesShown = false;
    // One deferred check covers every slot reset in the same pass. Because the check is deferred,
    // a reason that showSlotDropped gives after the reset, within the same handler, is still the
    // one printed.
    if (s.dropped && !dropCheckPending_) {
        dropCheckPending_ = true;
        clock_.callAfter(0, [this] { checkDrops(); });
    }
}

void HeadlessMonitorView::checkDrops() {
    // Cleared before the ended_ test, so a later reset can schedule a new check.
    dropCheckPending_ = false;
    if (ended_)
        return;
    for (int i = 0; i < SlotCount; ++i) {
        SlotShown& s = slots_[std::size_t(i)];
        if (!s.dropped)
            continue;
        s.dropped = false;
        // With no reason given, the generic no-reply text is printed. The reason is cleared so
        // that a later drop of the same slot does not reuse it.
        const QString why =
            s.dropReason.isEmpty() ? QString::fromLatin1(text::DroppedNoReply) : s.dropReason;
        s.dropReason.clear();
        print_(QStringLiteral("%1 address=%2 dropped=%3")
                   .arg(stamp())
                   .arg(addressOf(i))
                   .arg(QLatin1Char('"') + why + QLatin1Char('"')));
    }
    // everConnected_ stops a monitor whose slots never connected from ending here. Otherwise,
    // losing the last connected slot ends the monitor with ExitTimeout.
    const bool anyLeft =
        std::any_of(slots_.begin(), slots_.end(), [](const SlotShown& s) { return s.connected; });
    if (everConnected_ && !anyLeft)
        end(ExitTimeout, QStringLiteral("no controller answers any more; polling stopped"));
}

void HeadlessMonitorView::setSlotPv(int slot, const std::string& text, int) {
    if (slot < 0 || slot >= SlotCount)
        return;
    slots_[std::size_t(slot)].pv = QString::fromStdString(text);
    slots_[std::size_t(slot)].valuesShown = true;
}

void HeadlessMonitorView::setSlotSv(int slot, const std::string& text) {
    if (slot >= 0 && slot < SlotCount)
        slots_[std::size_t(slot)].sv = QString::fromStdString(text);
}

void HeadlessMonitorView::setExecCount(int, std::uint32_t count) {
    // Zero only comes from a reset; every request sent counts one up.
    if (count == 0 || !engine_)
        return;
    // A wrap is only seen on the first request of the next cycle, so a cycle's lines print as the
    // next cycle begins.
    if (cycle_.requestSent(engine_->model().RequestKind))
        cycleDone();
}

void HeadlessMonitorView::cycleDone() {
    for (int i = 0; i < SlotCount; ++i) {
        const SlotShown& s = slots_[std::size_t(i)];
        // A slot that connected but has no PV yet, or that lost its values when the line was lost,
        // is left out.
        if (!s.connected || !s.valuesShown)
            continue;
        const std::uint8_t family = engine_->model().deviceSlots[std::size_t(i)].Family;
        print_(QStringLiteral("%1 address=%2 family=%3 PV=%4 SV=%5")
                   .arg(stamp())
                   .arg(addressOf(i))
                   .arg(family == FamilyUnknown ? QStringLiteral("?") : QString(QChar(family)))
                   .arg(QuoteField(s.pv), QuoteField(s.sv)));
    }
}

void HeadlessMonitorView::setErrMessageText(const std::string& text) {
    // The no-error text is skipped, so only real errors print a line.
    if (ended_ || text == text::NoError)
        return;
    const QString t = QString::fromStdString(text);
    print_(QStringLiteral("%1 address=%2 error=%3")
               .arg(stamp())
               .arg(engine_ ? engine_->RequestAddress() : 0)
               .arg(QLatin1Char('"') + t + QLatin1Char('"')));
    // The engine halts on a reply from an address it does not poll: nothing
    // follows. A late reply from a polled address shows the same text, but
    // the engine sends the request again.
    if (engine_ && engine_->state() == MonitorEngine::State::Halted)
        end(ExitBadReply, QStringLiteral("a reply came from another address; polling halted"));
}

void HeadlessMonitorView::showSlotDropped(int slot, std::uint16_t, const std::string& why) {
    if (slot >= 0 && slot < SlotCount)
        slots_[std::size_t(slot)].dropReason = QString::fromStdString(why);
}

// Both port failures end with ExitPort. RunMonitor then rewrites the message with the port's own
// name.
void HeadlessMonitorView::showPortOpenError(const std::string& message) {
    end(ExitPort, QString::fromStdString(message));
}

void HeadlessMonitorView::showLineLost(const std::string& message) {
    end(ExitPort, QString::fromStdString(message));
}

void HeadlessMonitorView::showLineWaiting(const std::string& message) {
    if (ended_)
        return;
    // The cycle under way is cut short; what was read before the loss is
    // not printed as if it were new.
    cycle_ = CycleTracker{};
    for (SlotShown& s : slots_)
        s.valuesShown = false;
    print_(QStringLiteral("%1 line=lost reason=%2")
               .arg(stamp())
               .arg(QLatin1Char('"') + QString::fromStdString(message) + QLatin1Char('"')));
}

void HeadlessMonitorView::showLineBack() {
    if (!ended_)
        print_(QStringLiteral("%1 line=back").arg(stamp()));
}

// Only the first ending counts. A halt, timeout or port error that comes after the monitor has
// ended is ignored, so onEnd receives a single exit status.
void HeadlessMonitorView::end(int exitCode, const QString& message) {
    if (ended_)
        return;
    ended_ = true;
    if (onEnd)
        onEnd({exitCode, message});
}

} // namespace zu::cli
