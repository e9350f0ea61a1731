#pragma once
// The recorder's record files: arming SaveBt and writing every closed cycle
// while acquiring (RecordSaving), and replaying a file on the chart with
// play, pause, stop, the slider and a typed record number (RecorderReplay).
// No widgets: the window answers the two views.
#include "device/record_file.h"
#include "recorder/logic/recorder_acquisition.h"
#include "recorder/logic/recorder_chart.h"
#include "recorder/logic/recorder_state.h"

#include <QString>
#include <array>
#include <cstdint>

namespace zu {

// What the record file logic asks of the window beyond RecorderView.
class RecorderFileView {
  public:
    virtual ~RecorderFileView() = default;
    // The save and open dialogs with the record filter; empty: cancelled.
    virtual QString ChooseSaveFile() = 0;
    virtual QString ChooseOpenFile() = 0;
    // A confirmation box with OK and Cancel; true for OK.
    virtual bool ConfirmOkCancel(const QString& text) = 0;
    virtual void ShowFileMessage(const QString& text, const QString& caption) = 0;
    virtual void SetSaveBtDown(bool down) = 0;
    virtual void SetRePlayBtDown(bool down) = 0;
    // On: PlayPL shown, BackGndP (and StartBt) hidden; off: the other way.
    virtual void ShowReplayMode(bool on) = 0;
    // PV0-PV9 emptied.
    virtual void ClearSlotValues() = 0;
    virtual void SetAddressBox(int slot, int address) = 0;
    virtual void SetSampleTime(int value) = 0;
    virtual void SetTrackBarMax(int max) = 0;
    // Moves the slider without its change event.
    virtual void SetTrackBarPosition(int position) = 0;
    virtual int TrackBarPosition() const = 0;
    virtual QString LoopCntText() const = 0;
};

class RecordSaving {
  public:
    // Takes the acquisition's record file hooks for its lifetime.
    RecordSaving(RecorderState& rec, RecorderView& view, RecorderFileView& fileView,
                 RecorderAcquisition& acquisition);
    ~RecordSaving();
    RecordSaving(const RecordSaving&) = delete;
    RecordSaving& operator=(const RecordSaving&) = delete;

    // SaveBt clicked; `down` is its state after its own toggle.
    void SaveBtClick(bool down);
    // At Start: false when the user declined to overwrite (no acquisition).
    bool FileStart();
    // At CloseCycle: one record appended, pushed to the disc.
    void WriteRecord(const std::array<std::uint8_t, RecordSampleSize>& record);
    // At Stop and when replay mode is entered.
    void CloseFile();
    // Disarms (RePlayBt): SaveBt up.
    void Disarm();
    bool FileOpen() const { return writer_.isOpen(); }

  private:
    void tell(const RecFileProblem& problem);

    RecorderState& rec_;
    RecorderView& view_;
    RecorderFileView& fileView_;
    RecorderAcquisition& acquisition_;
    RecordFileWriter writer_;
    bool told_ = false; // a failure is told once per file
};

enum class PlayButton { Play, Pause, Stop };

class RecorderReplay {
  public:
    RecorderReplay(RecorderState& rec, RecorderView& view, RecorderFileView& fileView,
                   RecorderChart& chart, RecorderAcquisition& acquisition, RecordSaving& saving);
    ~RecorderReplay();
    RecorderReplay(const RecorderReplay&) = delete;
    RecorderReplay& operator=(const RecorderReplay&) = delete;

    // RePlayBt clicked; `down` is its state after its own toggle.
    void RePlayBtClick(bool down);
    void PlayBtClick(PlayButton button);
    void TrackBarChange(int position);
    // A key released in LoopCnt; Qt's key code (Enter or Return jump at once).
    void LoopCntKeyUp(int key);
    // The window closes: a replay cannot run without it, so it is stopped
    // and replay mode left; the armed record file stays armed.
    void FormClose();

    void LoadReplayWindow(int first);
    void ReplayTick();
    void JumpToCount();
    bool InReplayMode() const { return replayMode_; }

    // "'abc' is not a valid integer value"
    static QString NotAnIntegerText(const QString& text);

  private:
    void idleTimer();
    void endReplay();
    void moveTrackBar(int position);
    void enable(std::initializer_list<RecControl> on, std::initializer_list<RecControl> off);
    // Record r from the window, reading the window that starts at r when it
    // lies outside; null when the file ends before it (a short read).
    const RecordSample* recordAt(int r);
    void storeRecord(int r, const RecordSample& sample);
    void leaveReplayMode();

    RecorderState& rec_;
    RecorderView& view_;
    RecorderFileView& fileView_;
    RecorderChart& chart_;
    RecorderAcquisition& acquisition_;
    RecordSaving& saving_;
    bool replayMode_ = false;
};

} // namespace zu
