#pragma once
// The two transfers of a ramp/soak program between the PC and the monitor's
// selected controller, one frame per engine turn: "Read Setting" (256 reads
// of the parameter memory 0x474C, whose bytes 231..255 hold the program's
// header, then 256 reads of the ramp/soak memory 0x474D) and "Write" (the
// 153 registers 0x4767..0x47FF, each echo checked). Like the parameter
// transfers they have no loop of their own: the starters set the engine's
// flags and the engine calls the hooks below. The window and the command
// line both run them.
#include "device/parameter_image.h"
#include "device/ramp_soak_program.h"
#include "monitor/logic/monitor_model.h"

#include <array>
#include <string>

namespace zu {

// What the transfers show: UpLoadLabelP and UpLoadBarP, and how they ended.
class RampSoakTransferView {
  public:
    virtual ~RampSoakTransferView() = default;
    virtual void showTransferProgress(bool shown, const std::string& caption) = 0;
    virtual void setTransferProgress(int position) = 0; // 0..1000
    // The program was read and decoded into the program; `note` is empty, or
    // says what in the controller's memory was not as it should be.
    virtual void programRead(const std::string& note) = 0;
    virtual void programWritten() = 0;
    // The transfer ended before its end (the progress is hidden by then).
    virtual void transferStopped(const std::string& text) = 0;
};

enum class RampSoakStart {
    Started,
    NoDevice,     // no connected controller selected in the monitor
    NoProgram,    // the selected controller is of family A or not identified
    TransferBusy, // an upload, download or program transfer runs already
    SecurityBusy, // a security write waits for its key or its answer
};
// Why a transfer did not start, for the user.
std::string RampSoakStartText(RampSoakStart why);

class RampSoakTransfers : public RampSoakTransferHooks {
  public:
    // `parameters`: the monitor's parameter image, which the read's first
    // half fills (through the parameter transfers) and whose header bytes
    // the decode takes. `program` is read into, and written from as it
    // stands at each step.
    RampSoakTransfers(MonitorModel& model, const ParameterImage& parameters,
                      RampSoakProgram& program, RampSoakTransferView& view);

    RampSoakStart StartRead();
    RampSoakStart StartWrite();
    bool running() const;

    // --- RampSoakTransferHooks ---
    void PrepareRampSoakWrite() override;
    void StoreRampSoakByte(std::uint8_t index, std::uint8_t value) override;
    void CountRampSoakWriteStep() override;
    void ParameterImageByteStored() override;
    void RampSoakEndedEarly(bool read) override;

    // A register the controller refuses (or echoes changed) this often is not
    // tried again: the write stops instead of writing it for ever.
    static constexpr int MaxStepWrites = 4;

  private:
    RampSoakStart mayStart() const;
    void endRead();
    void stopWrite(std::uint16_t reg);

    MonitorModel& model_;
    const ParameterImage& parameters_;
    RampSoakProgram& program_;
    RampSoakTransferView& view_;
    RampSoakImage image_{};
    std::array<bool, RampSoakImageSize> seen_{};
    int stepWrites_ = 0; // writes of the current register sent so far
};

} // namespace zu
