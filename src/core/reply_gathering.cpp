/*
 * Owns the two serial ports and one reply transaction per port, routing each port's trigger to its
 * own transaction. SendProtocolRequest and SendSampleRequest set up the rules for a reply and
 * start a transaction. When the reply is finished, the transaction's callback reaches the handler
 * the owning window has set, if any. ReleaseProtocolPort and CloseSamplePort cancel the
 * transaction, close the port and give the line back through state_.PortOwner.
 */
#include "core/reply_gathering.h"

#include "core/app_state.h"
#include "core/codec.h"

namespace zu {

ReplyGathering::ReplyGathering(AppState& state)
    : ApdComPortMain(state.clock(), state.lines(), state.ports()),
      ApdComPort1(state.clock(), state.lines(), state.ports()), state_(state) {
    ApdComPortMain.OnTrigger = [this](TApdComPort&, std::uint16_t msg, std::uint16_t handle,
                                      std::uint16_t data) {
        ApdComPortMainTrigger(msg, handle, data);
    };
    ApdComPort1.OnTrigger = [this](TApdComPort&, std::uint16_t msg, std::uint16_t handle,
                                   std::uint16_t data) { ApdComPort1Trigger(msg, handle, data); };
    ApdComPortMain.setCommLog(&state.commLog());
    ApdComPort1.setCommLog(&state.commLog());
}

ReplyGathering::~ReplyGathering() {
    // The transactions are destroyed before the ports, which are declared earlier. Clearing the
    // triggers keeps a port being torn down from reaching them through the captured this.
    ApdComPortMain.OnTrigger = nullptr;
    ApdComPort1.OnTrigger = nullptr;
}

PortResult ReplyGathering::SendProtocolRequest(const std::vector<std::uint8_t>& frame, int ticks) {
    // The mode is kept with the request, so ProtocolRxText formats the reply in the mode it was
    // sent in, even if Com.RtuMode changes meanwhile.
    protocolRtu_ = state_.Com.RtuMode;
    ReplyRules rules;
    rules.rtu = protocolRtu_;
    rules.timeoutTicks = ticks;
    // A slow baud must not eat into the time a controller has to answer.
    rules.firstWaitMs = ApdComPortMain.lineSettings().wireMs(std::int64_t(frame.size())) +
                        std::int64_t(ticks) * TimerTickMs;
    // Room for the text limit: one hex pair per RTU byte; ASCII keeps its CR LF.
    rules.capacity = protocolRtu_ ? ProtocolRxTextLimit / 2 : ProtocolRxTextLimit + 2;
    rules.rtuPredictLength = false;
    rules.overflowEndsAtTimeout = false;
    return protocolReply_.start(frame, rules, [this](const GatheredReply&) {
        if (ProtocolReplyHandler)
            ProtocolReplyHandler();
    });
}

void ReplyGathering::ReleaseProtocolPort() {
    // The transaction is cancelled first, so a reply still in progress cannot call the handler
    // that is about to be cleared.
    protocolReply_.cancel();
    ApdComPortMain.OnLineLost = nullptr;
    ProtocolReplyHandler = nullptr;
    if (ApdComPortMain.Open())
        ApdComPortMain.setOpen(false);
    state_.PortOwner = PortFree;
}

QString ReplyGathering::ProtocolRxText() const {
    QString text;
    for (std::uint8_t b : protocolReply_.bytes()) {
        if (protocolRtu_)
            text += QString::fromStdString(codec::ByteToHex(b));
        else if (b != '\r' && b != '\n')
            text += QChar(b);
    }
    return text.left(ProtocolRxTextLimit);
}

PortResult ReplyGathering::SendSampleRequest(const std::vector<std::uint8_t>& frame) {
    ReplyRules rules;
    rules.rtu = state_.Com.RtuMode;
    rules.timeoutTicks = RecTimeoutTicks;
    rules.capacity = RecReceiveBufferSize;
    // The recorder's own checks reject what overflowed.
    rules.overflowEndsAtTimeout = false;
    RecAwaitingReply = true;
    return sampleReply_.start(frame, rules, [this](const GatheredReply& r) {
        RecAwaitingReply = false;
        // 15 is the code the recorder reads for a time-out. Any other end, including overflow, is
        // left to the recorder's own checks.
        RecReplyError = r.end == ReplyEnd::TimedOut ? 15 : 0;
        if (HandleSampleReply)
            HandleSampleReply();
    });
}

void ReplyGathering::CloseSamplePort(Line line) {
    sampleReply_.cancel();
    RecAwaitingReply = false;
    if (ApdComPort1.Open())
        ApdComPort1.setOpen(false);
    // With Line::Keep the port is closed but PortOwner is left as it is.
    if (line == Line::Free)
        state_.PortOwner = PortFree;
}

void ReplyGathering::ApdComPortMainTrigger(std::uint16_t message, std::uint16_t handle,
                                           std::uint16_t data) {
    protocolReply_.onTrigger(message, handle, data);
}

void ReplyGathering::ApdComPort1Trigger(std::uint16_t message, std::uint16_t handle,
                                        std::uint16_t data) {
    sampleReply_.onTrigger(message, handle, data);
}

} // namespace zu
