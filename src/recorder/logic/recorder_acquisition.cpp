/*
 * Runs the recorder's timed polling of every used slot. Start reads the addresses, opens the
 * shared port if needed and sends the first request. Each good reply stores the slot's reading and
 * asks the next used slot; after the last one, CloseCycle stamps the 25-byte record, hands it to
 * the chart and the record file, and rewinds to the first used slot. Timer1 paces the cycles and
 * asks a slot again after a failure, and a third failure drops it. A line lost after a good reply
 * is waited for, while each tick closes a cycle without readings.
 */
#include "recorder/logic/recorder_acquisition.h"

#include "core/app_state.h"
#include "core/codec.h"
#include "core/reply_gathering.h"
#include "core/texts.h"

namespace zu {

namespace {

// Codes kept in RecReplyError beside the exception codes a device returns; HandleSampleReply sets
// CodeNotMatch, CodeChecksum and CodeUnstable itself.
constexpr int CodeTimeout = 15;
constexpr int CodeNotMatch = 30;
constexpr int CodeChecksum = 32;
constexpr int CodeUnstable = 33;
// An exception reply whose code is 0 must not pass for a reading.
constexpr int CodeUnknownException = 256;
// More than 20 ms between the end of one reply and the next RTU request.
constexpr std::int64_t RtuGapMs = 21;

} // namespace

RecorderAcquisition::RecorderAcquisition(AppState& state, ReplyGathering& replies,
                                         RecorderState& rec, RecorderView& view,
                                         RecorderChartLink& chart)
    : state_(state), replies_(replies), rec_(rec), view_(view), chart_(chart),
      timer1_(state.clock()), lineReturn_(state.clock(), RecSlots) {
    timer1_.onTimeout = [this] { Timer1Timer(); };
    replies_.HandleSampleReply = [this] { HandleSampleReply(); };
}

// Unhooks the reply and line-lost callbacks that capture this, so a late reply or line event
// cannot reach a destroyed object.
RecorderAcquisition::~RecorderAcquisition() {
    replies_.HandleSampleReply = nullptr;
    replies_.ApdComPort1.OnLineLost = nullptr;
    if (gapPending_)
        state_.clock().cancel(gapPending_);
}

bool RecorderAcquisition::Acquiring() const {
    return rec_.RecAcquiring;
}

// For example, 2 gives 2000 ms, and 0 or a negative value gives 500 ms.
std::int64_t RecorderAcquisition::PeriodMs(int sampleTime) {
    return sampleTime > 0 ? std::int64_t(sampleTime) * 1000 : 500;
}

// For example, slot 3 with code 2 gives DevicePrefix, a space, "3" and the IllegalAddress text. A
// code not listed, CodeUnknownException among them, falls to UnknowError.
QString RecorderAcquisition::SampleErrorText(int slot, int code) {
    const char* why = text::UnknowError;
    switch (code) {
    case 1:
        why = text::IllegalFunction;
        break;
    case 2:
        why = text::IllegalAddress;
        break;
    case 3:
        why = text::IllegalData;
        break;
    case 4:
        why = text::IllegalCommand;
        break;
    case 11:
        why = text::IllegalFrame;
        break;
    case 12:
        why = text::TooFewData;
        break;
    case 13:
        why = text::TooManyData;
        break;
    case 14:
        why = text::IllegalAscii;
        break;
    case CodeTimeout:
        why = text::TimeoutError;
        break;
    case CodeNotMatch:
        why = text::ReceivedDataNotMatch;
        break;
    case CodeChecksum:
        why = text::ChecksumError;
        break;
    case CodeUnstable:
        why = text::InputUnstable;
        break;
    default:
        break;
    }
    return QLatin1String(text::DevicePrefix) + QLatin1Char(' ') + QString::number(slot) +
           QLatin1String(why);
}

// For example, 42 gives " 0000042"; a count past seven digits is written in full.
QString RecorderAcquisition::LoopCountText(int count) {
    return QLatin1Char(' ') + QStringLiteral("%1").arg(count, 7, 10, QLatin1Char('0'));
}

// Every slot's curve is shown again over an empty frame, and Timer1 stays stopped until Start.
void RecorderAcquisition::FormShow() {
    timer1_.stop();
    rec_.RecShown.fill(true);
    chart_.DrawChartFrame();
}

// One button toggles: a running acquisition is stopped and an idle one started.
void RecorderAcquisition::StartBtClick() {
    if (rec_.RecAcquiring)
        stopSequence();
    else
        startAcquisition();
}

void RecorderAcquisition::advanceToUsedSlot() {
    // RecAddress[RecSlots] is never 0, so the search ends there.
    while (rec_.RecDeviceIndex < RecSlots && rec_.RecAddress[rec_.RecDeviceIndex] == 0)
        ++rec_.RecDeviceIndex;
}

// Addresses outside 0-255 count as 0, which leaves the slot unused. With no used slot, nothing is
// opened and the window stays idle.
void RecorderAcquisition::startAcquisition() {
    view_.SetErrMess(QString());
    rec_.RecDeviceIndex = 0;
    for (int i = 0; i < RecSlots; ++i) {
        const int a = view_.ComAddr(i);
        rec_.RecAddress[i] = std::uint8_t(a >= 0 && a <= 255 ? a : 0);
    }
    advanceToUsedSlot();
    if (rec_.RecDeviceIndex >= RecSlots) {
        stopSequence();
        return;
    }
    rec_.RecAcquiring = true;
    // A declined record file undoes the flag and leaves through the normal stop path, which also
    // calls onRecordFileStop.
    if (onRecordFileStart && !onRecordFileStart()) {
        rec_.RecAcquiring = false;
        stopSequence();
        return;
    }
    view_.ShowAcquiring(true);
    rec_.RecErrorCount.fill(0);
    for (int i = 0; i < RecSlots; ++i)
        view_.PaintAddressBox(i, rec_.RecShown[i] ? RecAddressColour::White
                                                  : RecAddressColour::Silver);
    // A RecFailedAt of -1 means the slot is not dropped; CloseCycle and the chart read it that
    // way.
    rec_.RecFailedAt.fill(-1);
    lineWorked_ = false;
    lineReturn_.forgetSilence();
    rec_.UpdateHasData();
    chart_.DrawChartFrame();
    view_.SetControlEnabled(RecControl::MaxScale, false);
    view_.SetControlEnabled(RecControl::MinScale, false);
    view_.SetControlEnabled(RecControl::DisplayMd, false);

    // An already open port is used as it is. Only a port opened here is given the COM settings,
    // the recorder as PortOwner and the line-lost hook.
    TApdComPort& port = replies_.ApdComPort1;
    if (!port.Open()) {
        port.takeSetting(state_.Com);
        state_.PortOwner = PortRecorder;
        if (PortResult r = port.setOpen(true); !r) {
            // Nothing was sent: the window goes back to idle and says why.
            state_.PortOwner = PortFree;
            rec_.RecAcquiring = false;
            rec_.RecFailedAt.fill(-1);
            StopAcquisition();
            view_.ShowMessage(r.message);
            return;
        }
        port.OnLineLost = [this](TApdComPort&, const QString& why) { lineLost(why); };
    }
    view_.SetControlEnabled(RecControl::SaveBt, false);
    view_.SetControlEnabled(RecControl::RePlayBt, false);
    // The first request goes out at once; later cycles start on Timer1 ticks.
    SendSampleRequest();
    rec_.RecSampleCount = 0;
    view_.SetLoopCnt(QStringLiteral(" 00000000"));
    view_.SetControlEnabled(RecControl::SampleTime, false);
    view_.SetControlEnabled(RecControl::ComAddrPL, false);
    timer1_.setInterval(PeriodMs(view_.SampleTime()));
    timer1_.start();
}

// Clears the per-slot failure state before StopAcquisition, so nothing of this run's failures is
// left behind.
void RecorderAcquisition::stopSequence() {
    rec_.RecErrorCount.fill(0);
    rec_.RecFailedAt.fill(-1);
    rec_.RecAcquiring = false;
    StopAcquisition();
}

void RecorderAcquisition::StopAcquisition() {
    timer1_.stop();
    lineReturn_.stop();
    // A pending RTU gap call is cancelled so that no request fires after the stop.
    if (gapPending_) {
        state_.clock().cancel(gapPending_);
        gapPending_ = 0;
    }
    view_.ShowAcquiring(false);
    view_.SetControlEnabled(RecControl::SaveBt, true);
    view_.SetControlEnabled(RecControl::RePlayBt, true);
    view_.SetControlEnabled(RecControl::SampleTime, true);
    view_.SetControlEnabled(RecControl::ComAddrPL, true);
    if (!rec_.AutoScale) {
        view_.SetControlEnabled(RecControl::MaxScale, true);
        view_.SetControlEnabled(RecControl::MinScale, true);
    }
    view_.SetControlEnabled(RecControl::DisplayMd, true);
    // A lost line has closed the port already but the line is still ours.
    if (replies_.ApdComPort1.Open() || state_.PortOwner == PortRecorder)
        replies_.CloseSamplePort();
    if (onRecordFileStop)
        onRecordFileStop();
}

// While acquiring, the stop path closes the port; otherwise only an open port is closed.
void RecorderAcquisition::FormClose() {
    if (rec_.RecAcquiring) {
        stopSequence();
        return;
    }
    ReleasePort();
}

void RecorderAcquisition::ReleasePort() {
    if (replies_.ApdComPort1.Open())
        replies_.CloseSamplePort();
}

// A loss before any good reply since Start stops the run and shows why. After one, the run goes on
// and the line is waited for.
void RecorderAcquisition::lineLost(const QString& why) {
    if (!rec_.RecAcquiring)
        return;
    if (lineWorked_) {
        waitForLine(why);
        return;
    }
    stopSequence();
    view_.ShowMessage(why);
    if (onStopped)
        onStopped();
}

// A pending gap request is dropped because the port it would use is closed here. lost() decides
// whether the loss is told, so the message appears once per loss.
void RecorderAcquisition::waitForLine(const QString& why) {
    if (gapPending_)
        state_.clock().cancel(gapPending_);
    gapPending_ = 0;
    // The request in flight is forgotten; the line stays the recorder's.
    replies_.CloseSamplePort(ReplyGathering::Line::Keep);
    if (lineReturn_.lost([this] { tryLineAgain(); }))
        view_.ShowLineLost(QString::fromLatin1(text::RecLineWaiting).arg(why));
}

// Retries on the schedule LineReturn keeps, passing itself as the next try; when reopen reports
// success, polling resumes at the current slot.
void RecorderAcquisition::tryLineAgain() {
    if (rec_.RecAcquiring &&
        lineReturn_.reopen(replies_.ApdComPort1, state_.Com, [this] { tryLineAgain(); }))
        SendSampleRequest();
}

bool RecorderAcquisition::lineMayBeAtFault() const {
    return lineWorked_ && lineReturn_.mayBeAtFault(replies_.ApdComPort1);
}

// The slot's two record bytes take the drop marker, high byte first, and the chart gets an error
// point. Unlike dropSlot, the address stays, so the slot is asked again in the next cycle.
void RecorderAcquisition::markNoReading(int slot) {
    rec_.SampleRecord[2 * slot] = std::uint8_t(ErrorMarker >> 8);
    rec_.SampleRecord[2 * slot + 1] = std::uint8_t(ErrorMarker & 0xFF);
    chart_.StoreChartError(slot);
}

// The branches exclude each other. While the line is waited for, each tick closes a cycle.
// Otherwise a tick sends only when no reply is awaited and no gap call is pending, so a slow cycle
// delays the next one. An idle window hands the tick to onIdleTimer.
void RecorderAcquisition::Timer1Timer() {
    if (rec_.RecAcquiring && lineReturn_.waiting()) {
        // No invented values while the line is gone: the slots not read in
        // this cycle get the drop marker, and the cycle closes as always.
        for (int i = rec_.RecDeviceIndex; i < RecSlots; ++i)
            if (rec_.RecAddress[i] != 0)
                markNoReading(i);
        CloseCycle();
    } else if (rec_.RecAcquiring && !replies_.RecAwaitingReply) {
        if (gapPending_ == 0)
            SendSampleRequest();
    } else if (!rec_.RecAcquiring && onIdleTimer) {
        onIdleTimer();
    }
}

// After CloseCycle finds no used slot the index is RecSlots, and nothing is sent.
void RecorderAcquisition::SendSampleRequest() {
    if (rec_.RecDeviceIndex < 0 || rec_.RecDeviceIndex >= RecSlots)
        return;
    const int a = rec_.RecAddress[rec_.RecDeviceIndex];
    const bool rtu = state_.Com.RtuMode;
    // Function 0x03 asks for two registers from 0x4700 at the slot's address; HandleSampleReply
    // reads the first register from bytes 3 and 4.
    sendBuffer_ = codec::BuildRequest(rtu, a, 0x03, 0x4700, 2);
    // In RTU mode the reply time-out is 3 ticks below 9600 baud and 2 otherwise; ASCII leaves the
    // ticks as they are.
    if (rtu)
        replies_.RecTimeoutTicks = state_.Com.ComBaud < 9600 ? 3 : 2;
    // A refused frame ends by its time-out like a lost one.
    replies_.SendSampleRequest(sendBuffer_);
}

void RecorderAcquisition::HandleSampleReply() {
    if (!rec_.RecAcquiring)
        return;
    // The reply time is kept for the RTU gap before the next request.
    replyAtMs_ = state_.clock().nowMs();
    int code = replies_.RecReplyError;
    if (code == CodeTimeout) {
        HandleSampleError();
        return;
    }
    // The reply as the 100-byte receive buffer holds it, zeros past its end.
    std::array<std::uint8_t, ReplyGathering::RecReceiveBufferSize> buf{};
    const auto& got = replies_.RecReceived();
    std::copy_n(got.begin(), std::min(got.size(), buf.size()), buf.begin());
    const std::uint8_t a = rec_.RecAddress[rec_.RecDeviceIndex];
    if (!state_.Com.RtuMode) {
        if (buf[0] == ':') {
            // The LRC is taken over the 15 ASCII characters before HexFrameToBytes overwrites them
            // in place with 8 bytes, so these two lines must stay in this order. After the
            // conversion, buf[0] is the address and buf[7] the LRC.
            const std::uint8_t lrc = codec::AsciiLrc(buf.data(), 15);
            codec::HexFrameToBytes(buf.data(), 8);
            if (buf[0] != a)
                code = CodeNotMatch;
            if (buf[7] != lrc)
                code = CodeChecksum;
        } else {
            code = CodeNotMatch;
        }
    } else {
        // The CRC covers the address, function, byte count and four data bytes, and it must arrive
        // low byte first: CRC 0x1234 is expected as 0x34, 0x12.
        const std::uint16_t crc = codec::Crc16(buf.data(), 7);
        if (buf[7] != (crc & 0xFF) || buf[8] != (crc >> 8))
            code = CodeChecksum;
    }
    // An exception reply (function 0x83) replaces any address or checksum code with its own. A
    // first-register high byte of 0x80 marks an unstable input. Both checks read the byte layout
    // shared by both modes.
    if (buf[1] == 0x83)
        code = buf[2] != 0 ? buf[2] : CodeUnknownException;
    else if (buf[3] == 0x80)
        code = CodeUnstable;
    if (code != 0) {
        replies_.RecReplyError = code;
        HandleSampleError();
        return;
    }
    const int i = rec_.RecDeviceIndex;
    lineWorked_ = true;
    // Who was silent while the line came back is asked again; who went
    // silent on a working line was silent itself.
    const auto dropSilent = [this](int k) {
        if (rec_.RecAddress[k] != 0)
            dropSlot(k);
    };
    if (lineReturn_.answered(i, dropSilent))
        view_.ShowLineBack(QString::fromLatin1(text::RecLineBack));
    // The first register is read as signed 16 bits, so bytes 0xFF 0x38 give -200; the raw bytes go
    // to the record unchanged.
    const int value = std::int16_t(std::uint16_t(buf[3] << 8 | buf[4]));
    chart_.StoreChartValue(value);
    rec_.SampleRecord[2 * i] = buf[3];
    rec_.SampleRecord[2 * i + 1] = buf[4];
    // Moves on to the next used slot. Past the last one the cycle closes; otherwise RTU waits out
    // the gap and ASCII asks at once.
    ++rec_.RecDeviceIndex;
    advanceToUsedSlot();
    if (rec_.RecDeviceIndex >= RecSlots) {
        CloseCycle();
        return;
    }
    if (state_.Com.RtuMode)
        sendAfterGap();
    else
        SendSampleRequest();
}

void RecorderAcquisition::sendAfterGap() {
    // The wait runs on the clock, so the line and the window stay served.
    const std::int64_t left = replyAtMs_ + RtuGapMs - state_.clock().nowMs();
    if (left <= 0) {
        SendSampleRequest();
        return;
    }
    gapPending_ = state_.clock().callAfter(left, [this] {
        // The callback clears its own id first so that Timer1 and StopAcquisition see no pending
        // gap. It sends only if the run is still on and no reply is awaited.
        gapPending_ = 0;
        if (rec_.RecAcquiring && !replies_.RecAwaitingReply)
            SendSampleRequest();
    });
}

// The message numbers slots from 1, so index 2 shows as device 3.
void RecorderAcquisition::HandleSampleError() {
    const int i = rec_.RecDeviceIndex;
    if (i < 0 || i >= RecSlots)
        return;
    view_.SetErrMess(SampleErrorText(i + 1, replies_.RecReplyError));
    // Silent means a time-out with no byte received; any received bytes put the failure on the
    // device.
    const bool silent = replies_.RecReplyError == CodeTimeout && replies_.RecReceived().empty();
    // Silence that would drop the slot, or any while a lost line is got back.
    if (silent && lineMayBeAtFault() && (rec_.RecErrorCount[i] >= 2 || lineReturn_.inLoss())) {
        suspectSlot(i);
        return;
    }
    // The first and second failures leave the index on this slot, so the next Timer1 tick asks it
    // again; the third drops it.
    if (++rec_.RecErrorCount[i] < 3)
        return;
    dropSlot(i);
    advanceToUsedSlot();
    // Another used slot remains, and the next tick asks it.
    if (rec_.RecDeviceIndex < RecSlots)
        return;
    // The dropped slot was the last of the cycle. CloseCycle rewinds to the first used slot, and
    // if it finds none the index stays at RecSlots and the run ends by itself.
    CloseCycle();
    if (rec_.RecDeviceIndex >= RecSlots) {
        stopSequence();
        if (onStopped)
            onStopped();
    }
}

// An address of 0 takes the slot out of every later search. RecFailedAt keeps the sample count at
// the drop, and CloseCycle marks its record bytes again in every cycle.
void RecorderAcquisition::dropSlot(int i) {
    view_.PaintAddressBox(i, RecAddressColour::Red);
    rec_.RecErrorCount[i] = 0;
    rec_.RecAddress[i] = 0;
    rec_.RecFailedAt[i] = rec_.RecSampleCount;
    rec_.SampleRecord[2 * i] = std::uint8_t(ErrorMarker >> 8);
    rec_.SampleRecord[2 * i + 1] = std::uint8_t(ErrorMarker & 0xFF);
}

// fellSilent is told which slots are used. When it reports the line lost, the silent slots' counts
// are cleared and polling waits for the line. Otherwise the cycle moves on to the next used slot
// without counting a failure.
void RecorderAcquisition::suspectSlot(int i) {
    markNoReading(i);
    if (lineReturn_.fellSilent(i, [this](int k) { return rec_.RecAddress[k] != 0; })) {
        // The line, not the devices: what they failed meanwhile is not theirs.
        for (int k = 0; k < RecSlots; ++k)
            if (lineReturn_.silent(k))
                rec_.RecErrorCount[k] = 0;
        waitForLine(QString::fromLatin1(text::LineSilent).arg(replies_.ApdComPort1.mappedDevice()));
        return;
    }
    ++rec_.RecDeviceIndex;
    advanceToUsedSlot();
    if (rec_.RecDeviceIndex >= RecSlots)
        CloseCycle();
}

// Bytes 0-19 hold two bytes per slot, bytes 20-23 the time of day with the milliseconds modulo
// 256, and byte 24 the letter Z. For example, 12:05:07.300 gives 12, 5, 7, 44.
void RecorderAcquisition::CloseCycle() {
    const QTime t = state_.clock().timeOfDay();
    auto& r = rec_.SampleRecord;
    r[20] = std::uint8_t(t.hour());
    r[21] = std::uint8_t(t.minute());
    r[22] = std::uint8_t(t.second());
    r[23] = std::uint8_t(t.msec() % 256);
    r[24] = 'Z';
    chart_.StoreChartTime(r[20], r[21], r[22], r[23]);
    for (int i = 0; i < RecSlots; ++i) {
        if (rec_.RecFailedAt[i] != -1) {
            r[2 * i] = std::uint8_t(ErrorMarker >> 8);
            r[2 * i + 1] = std::uint8_t(ErrorMarker & 0xFF);
            chart_.StoreChartError(i);
        }
    }
    // CountIsNewest tells the chart, while it plots, that RecSampleCount already names this
    // cycle's sample; it goes false before the count moves on.
    rec_.CountIsNewest = true;
    chart_.PlotLatest();
    // The record is cleared only when a record-file hook has taken it.
    if (onSampleRecord) {
        onSampleRecord(r);
        r.fill(0);
    }
    rec_.RecDeviceIndex = 0;
    // Unused slots before the first used one get a zero at the next sample's ring place, so that
    // place does not keep a value from a full ring turn ago.
    while (rec_.RecDeviceIndex < RecSlots && rec_.RecAddress[rec_.RecDeviceIndex] == 0) {
        chart_.ClearChartValue(rec_.RecDeviceIndex, rec_.RecSampleCount + 1);
        ++rec_.RecDeviceIndex;
    }
    rec_.CountIsNewest = false;
    ++rec_.RecSampleCount;
    view_.SetLoopCnt(LoopCountText(rec_.RecSampleCount));
    if (onCycleClosed)
        onCycleClosed();
}

} // namespace zu
