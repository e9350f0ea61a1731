/*
 * Runs the read and the write of a ramp/soak program: the starters set the engine's request flags,
 * and the engine then calls the hooks here. A read clears its own byte image and starts the bulk
 * parameter read, which fills the bar's first half. Bytes counted through StoreRampSoakByte fill
 * the second half. Once all are counted, endRead decodes the program from the parameter image and
 * this image, clamps its header and hands the view a note. A write steps RampSoakWriteStep through
 * the registers: PrepareRampSoakWrite queues each one and CountRampSoakWriteStep moves on. A
 * register sent more than MaxStepWrites times ends the write.
 */
#include "rampsoak/logic/ramp_soak_transfers.h"

#include "core/codec.h"
#include "core/texts.h"
#include "device/register_map.h"

#include <QString>

#include <algorithm>

namespace zu {

namespace {

// Texts become QString so that arg can fill in their placeholders.
QString Text(const char* s) {
    return QString::fromLatin1(s);
}

} // namespace

std::string RampSoakStartText(RampSoakStart why) {
    switch (why) {
    case RampSoakStart::Started:
        break;
    case RampSoakStart::NoDevice:
        return text::RampSoakNoDevice;
    case RampSoakStart::NoProgram:
        return text::RampSoakNoProgram;
    case RampSoakStart::TransferBusy:
        return text::RampSoakBusy;
    case RampSoakStart::SecurityBusy:
        return text::RampSoakSecurityBusy;
    }
    return {};
}

RampSoakTransfers::RampSoakTransfers(MonitorModel& model, const ParameterImage& parameters,
                                     RampSoakProgram& program, RampSoakTransferView& view)
    : model_(model), parameters_(parameters), program_(program), view_(view) {}

bool RampSoakTransfers::running() const {
    return model_.req.programTransferRunning();
}

// The engine sends nothing without a connected selected controller, so a
// transfer started then would wait for ever.
RampSoakStart RampSoakTransfers::mayStart() const {
    // The order of the checks decides which reason the user sees: the device first, then its
    // family, then a running transfer, then a pending security command.
    const DeviceSlot* sel = model_.selected();
    if (!sel || !sel->connected)
        return RampSoakStart::NoDevice;
    // Only families 'B' and 'C' are accepted; any other value is refused as having no program.
    if (sel->Family != 'B' && sel->Family != 'C')
        return RampSoakStart::NoProgram;
    const EngineRequests& q = model_.req;
    if (q.transferRunning())
        return RampSoakStart::TransferBusy;
    // The engine takes the next write reply as the security answer, and a
    // transfer's writes would take the queued key's place.
    if (q.LockCommandPending)
        return RampSoakStart::SecurityBusy;
    return RampSoakStart::Started;
}

RampSoakStart RampSoakTransfers::StartRead() {
    const RampSoakStart may = mayStart();
    if (may != RampSoakStart::Started)
        return may;
    EngineRequests& q = model_.req;
    // Cleared so that bytes from an earlier read neither survive nor count as seen.
    image_.fill(0);
    seen_.fill(false);
    q.startBulkRead(regmap::BulkParameterRegister(model_.selected()->Family));
    // This code only sets RampSoakReadStart. StoreRampSoakByte drops every byte while
    // RampSoakReadActive is false.
    q.RampSoakReadCount = 0;
    q.RampSoakReadActive = false;
    q.RampSoakReadStart = true;
    view_.setTransferProgress(0);
    view_.showTransferProgress(true, text::ReadingNow);
    return RampSoakStart::Started;
}

RampSoakStart RampSoakTransfers::StartWrite() {
    const RampSoakStart may = mayStart();
    if (may != RampSoakStart::Started)
        return may;
    EngineRequests& q = model_.req;
    q.RampSoakWriteStep = 0;
    q.RampSoakWriteActive = true;
    stepWrites_ = 0;
    view_.setTransferProgress(0);
    view_.showTransferProgress(true, text::WritingNow);
    return RampSoakStart::Started;
}

// ------------------------------------------------------------------ read

void RampSoakTransfers::ParameterImageByteStored() {
    // The parameter read fills the first half of the 0..1000 bar. Halfway through
    // ParameterMemorySize the bar shows 250. At the full count nothing is set, because the
    // ramp/soak half takes over.
    const int count = model_.req.BulkReadCount;
    if (count < ParameterMemorySize)
        view_.setTransferProgress(count * 1000 / (2 * ParameterMemorySize));
}

void RampSoakTransfers::StoreRampSoakByte(std::uint8_t index, std::uint8_t value) {
    EngineRequests& q = model_.req;
    if (!q.RampSoakReadActive)
        return;
    // A repeated index overwrites the earlier byte but is counted again. So the count can reach
    // its end with some indexes never seen, and endRead reports those.
    image_[index] = value;
    seen_[index] = true;
    ++q.RampSoakReadCount;
    if (q.RampSoakReadCount < RampSoakImageSize) {
        // Second half of the bar: with a size of 256 and 128 bytes counted, (128 + 256) * 1000 /
        // 512 = 750.
        view_.setTransferProgress((q.RampSoakReadCount + RampSoakImageSize) * 1000 /
                                  (2 * RampSoakImageSize));
        return;
    }
    endRead();
}

void RampSoakTransfers::endRead() {
    model_.req.RampSoakReadActive = false;
    view_.setTransferProgress(1000);
    // The header comes from the parameter image filled by the first half; the rest comes from
    // image_.
    RampSoakProgram read = DecodeRampSoak(
        std::span<const std::uint8_t>(parameters_.bytes.data(), ParameterMemorySize), image_);
    // Out-of-range header fields are corrected in place, and the number of corrections goes into
    // the note.
    const int corrected = ClampRampSoakHeader(&read);
    // The shared program is replaced only after decoding and clamping, so the editor and later
    // writes never see a half-decoded program.
    program_ = read;
    std::string note;
    if (corrected > 0)
        note = Text(text::RampSoakHeaderCorrected).arg(corrected).toStdString();
    // Corrections and missing bytes share one note, separated by a newline when both occur.
    if (const auto missing = std::count(seen_.begin(), seen_.end(), false); missing > 0)
        note += (note.empty() ? "" : "\n") +
                Text(text::RampSoakBytesMissing).arg(missing).toStdString();
    view_.showTransferProgress(false, {});
    view_.programRead(note);
}

// ----------------------------------------------------------------- write

void RampSoakTransfers::PrepareRampSoakWrite() {
    EngineRequests& q = model_.req;
    // Nothing is queued once the write is inactive or every register has been stepped past.
    if (!q.RampSoakWriteActive || q.RampSoakWriteStep >= RampSoakWriteCount)
        return;
    // The value is taken from the program as it stands now, so an edit made during a write reaches
    // the registers not yet written.
    const RegisterWrite w = RampSoakWriteFor(program_, q.RampSoakWriteStep);
    // stepWrites_ counts sends of the current register and is reset when a step is counted. With
    // MaxStepWrites 4, sends 1..4 go out and the fifth call stops the write.
    if (++stepWrites_ > MaxStepWrites) {
        stopWrite(w.reg);
        return;
    }
    q.PendingRegister = w.reg;
    q.PendingValue = w.value;
    q.WritePending = true;
}

void RampSoakTransfers::CountRampSoakWriteStep() {
    EngineRequests& q = model_.req;
    if (!q.RampSoakWriteActive)
        return;
    ++q.RampSoakWriteStep;
    stepWrites_ = 0;
    if (q.RampSoakWriteStep < RampSoakWriteCount) {
        // With 153 registers, after step 51 the bar shows 51 * 1000 / 153 = 333.
        view_.setTransferProgress(q.RampSoakWriteStep * 1000 / RampSoakWriteCount);
        return;
    }
    q.RampSoakWriteActive = false;
    view_.showTransferProgress(false, {});
    view_.programWritten();
}

void RampSoakTransfers::stopWrite(std::uint16_t reg) {
    EngineRequests& q = model_.req;
    q.RampSoakWriteActive = false;
    // The queued write and unlock are dropped together with the active flag.
    q.WritePending = q.UnlockPending = false;
    view_.showTransferProgress(false, {});
    view_.transferStopped(Text(text::RampSoakWriteRefused)
                              .arg(QString::fromStdString(codec::WordHex(reg)))
                              .arg(MaxStepWrites)
                              .arg(q.RampSoakWriteStep)
                              .toStdString());
}

// ------------------------------------------------------------- early end

void RampSoakTransfers::RampSoakEndedEarly(bool read) {
    // The progress is hidden before transferStopped, as RampSoakTransferView states. A stopped
    // write reports the step it had reached.
    view_.showTransferProgress(false, {});
    if (read)
        view_.transferStopped(text::RampSoakReadStopped);
    else
        view_.transferStopped(
            Text(text::RampSoakWriteStopped).arg(model_.req.RampSoakWriteStep).toStdString());
}

} // namespace zu
