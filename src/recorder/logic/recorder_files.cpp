/*
 * Connects record files to the recorder. RecordSaving takes the acquisition's file start,
 * per-cycle record and stop hooks: an armed SaveBt choice becomes a file created with the slot
 * addresses and sampling time, and each decoded record is appended to it. RecorderReplay takes the
 * idle timer and the chart's replay hook. RePlayBtClick opens a file and reads its first record
 * window, and each Timer1 tick then reads one record through recordAt, stores it in the chart
 * rings and plots it. Slider moves and LoopCnt typing set JumpPending and start Timer1 after a
 * delay, and that tick calls JumpToCount. Both classes share RecorderState, and a short read
 * lowers ReplayTotal so the replay ends where the file does.
 */
#include "recorder/logic/recorder_files.h"

#include "core/texts.h"

#include <QFileInfo>
#include <Qt>
#include <algorithm>
#include <climits>

namespace zu {

namespace {

// Timer1 interval while playing: one record per tick, so 50 records a second.
constexpr std::int64_t ReplayTickMs = 20;
// Delay between a slider move and its jump; a typed record number waits 2000 ms instead.
constexpr std::int64_t SliderJumpMs = 1000;
constexpr std::int64_t TypedJumpMs = 2000;

// A record's value as the chart ring holds it.
int ChartValue(std::uint16_t raw) {
    // The error marker becomes the chart's marker; any other word is read as signed 16 bits, so
    // 0xFFFE becomes -2.
    return raw == ErrorMarker ? ChartErrorMarker : int(std::int16_t(raw));
}

// ErrMess text of the record being played: hour, minute and second joined by colons.
QString TimeText(const RecordSample& s) {
    return QStringLiteral("%1:%2:%3").arg(s.hour).arg(s.minute).arg(s.second);
}

} // namespace

// ---------------------------------------------------------------- saving

RecordSaving::RecordSaving(RecorderState& rec, RecorderView& view, RecorderFileView& fileView,
                           RecorderAcquisition& acquisition)
    : rec_(rec), view_(view), fileView_(fileView), acquisition_(acquisition) {
    acquisition_.onRecordFileStart = [this] { return FileStart(); };
    acquisition_.onSampleRecord = [this](const std::array<std::uint8_t, RecordSampleSize>& r) {
        WriteRecord(r);
    };
    acquisition_.onRecordFileStop = [this] { CloseFile(); };
}

// Clears the hooks so the acquisition cannot call into a destroyed RecordSaving.
RecordSaving::~RecordSaving() {
    acquisition_.onRecordFileStart = nullptr;
    acquisition_.onSampleRecord = nullptr;
    acquisition_.onRecordFileStop = nullptr;
}

// A click while armed, or a release, only disarms; a press while not armed opens the save dialog,
// and a cancel or a declined overwrite puts the button back up.
void RecordSaving::SaveBtClick(bool down) {
    if (rec_.SaveArmed || !down) {
        Disarm();
        return;
    }
    const QString path = fileView_.ChooseSaveFile();
    if (path.isEmpty()) {
        fileView_.SetSaveBtDown(false);
        return;
    }
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo::exists(path) &&
        !fileView_.ConfirmOkCancel(QLatin1String(text::OverWriteFile) + name)) {
        fileView_.SetSaveBtDown(false);
        return;
    }
    rec_.RecFilePath = path;
    rec_.RecFileName = name;
    rec_.SaveArmed = true;
    // The overwrite is already settled here, so the first FileStart does not ask; after a file is
    // created AskOverwrite turns true, and later starts into the same path ask again.
    rec_.AskOverwrite = false;
    fileView_.SetSaveBtDown(true);
}

void RecordSaving::Disarm() {
    rec_.SaveArmed = false;
    fileView_.SetSaveBtDown(false);
}

// Returns true when nothing is armed or a file is already open, so the acquisition starts; false
// only when overwriting is declined, which also clears RecAcquiring and disarms.
bool RecordSaving::FileStart() {
    if (!rec_.SaveArmed || writer_.isOpen())
        return true;
    if (rec_.AskOverwrite &&
        !fileView_.ConfirmOkCancel(QLatin1String(text::OverWriteFile) + rec_.RecFileName)) {
        rec_.RecAcquiring = false;
        Disarm();
        return false;
    }
    RecFileHeader header;
    for (int i = 0; i < RecSlots; ++i)
        header.address[std::size_t(i)] = rec_.RecAddress[std::size_t(i)];
    // The sampling time is clamped to 0..99 before going into a byte of the header, so 150 is
    // stored as 99.
    header.sampleTime = std::uint8_t(std::clamp(view_.SampleTime(), 0, 99));
    // Each new file may report its own first failure.
    told_ = false;
    rec_.SampleRecord.fill(0);
    if (const RecFileProblem problem = writer_.create(rec_.RecFilePath, header)) {
        tell(problem); // the acquisition goes on without the file
        return true;
    }
    rec_.AskOverwrite = true;
    return true;
}

// Records that arrive while no file is open are dropped.
void RecordSaving::WriteRecord(const std::array<std::uint8_t, RecordSampleSize>& record) {
    if (!writer_.isOpen())
        return;
    if (const RecFileProblem problem = writer_.append(DecodeRecordSample(record)))
        tell(problem);
}

void RecordSaving::CloseFile() {
    writer_.close();
}

// Only the first problem of a file is shown, both as the ErrMess line and as a message box, so
// later failing appends stay silent.
void RecordSaving::tell(const RecFileProblem& problem) {
    if (told_)
        return;
    told_ = true;
    view_.SetErrMess(QString::fromStdString(problem.line()));
    fileView_.ShowFileMessage(QString::fromStdString(problem.text),
                              QString::fromStdString(problem.caption));
}

// ---------------------------------------------------------------- replay

RecorderReplay::RecorderReplay(RecorderState& rec, RecorderView& view, RecorderFileView& fileView,
                               RecorderChart& chart, RecorderAcquisition& acquisition,
                               RecordSaving& saving)
    : rec_(rec), view_(view), fileView_(fileView), chart_(chart), acquisition_(acquisition),
      saving_(saving) {
    acquisition_.onIdleTimer = [this] { idleTimer(); };
    // The chart sees ReplayActive and calls JumpToCount when a slot toggles during replay; the
    // destructor clears both hooks.
    chart_.setReplayHook([this] { return rec_.ReplayActive; }, [this] { JumpToCount(); });
}

RecorderReplay::~RecorderReplay() {
    acquisition_.onIdleTimer = nullptr;
    chart_.setReplayHook(nullptr, nullptr);
}

// Quotes the LoopCnt text as typed, leading spaces included.
QString RecorderReplay::NotAnIntegerText(const QString& text) {
    return QLatin1Char('\'') + text + QLatin1String("' is not a valid integer value");
}

void RecorderReplay::enable(std::initializer_list<RecControl> on,
                            std::initializer_list<RecControl> off) {
    for (RecControl c : on)
        view_.SetControlEnabled(c, true);
    for (RecControl c : off)
        view_.SetControlEnabled(c, false);
}

// Only a real change sets the slider and runs TrackBarChange, which schedules a jump unless
// playing.
void RecorderReplay::moveTrackBar(int position) {
    if (fileView_.TrackBarPosition() == position)
        return;
    fileView_.SetTrackBarPosition(position);
    TrackBarChange(position);
}

// A press closes and disarms any record file and releases the port before the open dialog; on
// cancel or an open error loaded stays false, the button comes up and replay mode is left.
void RecorderReplay::RePlayBtClick(bool down) {
    bool loaded = false;
    if (down) {
        saving_.CloseFile();
        saving_.Disarm();
        acquisition_.ReleasePort();
        fileView_.ClearSlotValues();
        const QString path = fileView_.ChooseOpenFile();
        RecordFileReader reader;
        if (!path.isEmpty()) {
            if (const RecFileProblem problem = reader.open(path))
                fileView_.ShowFileMessage(QString::fromStdString(problem.text),
                                          QString::fromStdString(problem.caption));
            else
                loaded = true;
        }
        if (loaded) {
            rec_.ReplayPath = path;
            // The record count is capped at INT_MAX because the counters are int.
            rec_.ReplayTotal = int(std::min<std::int64_t>(reader.recordCount(), INT_MAX));
            rec_.ReplayWindow = reader.read(0);
            fileView_.SetTrackBarMax(rec_.ReplayTotal);
            view_.SetControlEnabled(RecControl::LoopCnt, true);
            const RecFileHeader& h = reader.header();
            for (int i = 0; i < RecSlots; ++i) {
                rec_.RecAddress[std::size_t(i)] = h.address[std::size_t(i)];
                view_.PaintAddressBox(i, RecAddressColour::White);
                fileView_.SetAddressBox(i, h.address[std::size_t(i)]);
                // Every slot starts shown and with no failure recorded.
                rec_.RecShown[std::size_t(i)] = true;
                rec_.RecFailedAt[std::size_t(i)] = -1;
            }
            view_.SetLoopCnt(QStringLiteral(" 00000000"));
            moveTrackBar(0);
            fileView_.SetSampleTime(h.sampleTime);
            view_.SetControlEnabled(RecControl::SampleTime, false);
            // Cleared so that Play finds out through UpdateHasData whether there is data.
            rec_.RecHasData = false;
            rec_.RecSampleCount = 0;
            chart_.DrawChartFrame();
            if (rec_.ReplayWindow.problem)
                LoadReplayWindow(0); // tells the short read and shortens the file
        }
    }
    replayMode_ = loaded;
    fileView_.SetRePlayBtDown(loaded);
    fileView_.ShowReplayMode(loaded);
    view_.SetControlEnabled(RecControl::SaveBt, !loaded);
    // Not in the window's own steps: back from replay, the sampling time may
    // be set again for the next acquisition.
    if (!loaded)
        view_.SetControlEnabled(RecControl::SampleTime, true);
}

// Opens the file again for each window. A read that returns fewer than min(RecordWindowSize,
// ReplayTotal - first) records is treated as a problem too.
void RecorderReplay::LoadReplayWindow(int first) {
    RecordFileReader reader;
    RecFileProblem problem = reader.open(rec_.ReplayPath);
    if (!problem) {
        rec_.ReplayWindow = reader.read(first);
        problem = rec_.ReplayWindow.problem;
        if (!problem && int(rec_.ReplayWindow.records.size()) <
                            std::min(RecordWindowSize, rec_.ReplayTotal - first))
            problem = {text::CaptionFileError, text::FileCannotOpen,
                       "the record file ends before record " + std::to_string(rec_.ReplayTotal)};
    } else {
        rec_.ReplayWindow = RecordWindow{first, {}, problem};
    }
    if (!problem)
        return;
    // The file ends where the read did: the replay stops there cleanly.
    rec_.ReplayTotal =
        std::min<int>(rec_.ReplayTotal, first + int(rec_.ReplayWindow.records.size()));
    fileView_.SetTrackBarMax(rec_.ReplayTotal);
    view_.SetErrMess(QString::fromStdString(problem.line()));
}

const RecordSample* RecorderReplay::recordAt(int r) {
    const RecordWindow& w = rec_.ReplayWindow;
    // Compares in 64 bits so first plus the window size cannot overflow.
    auto inside = [&] { return r >= w.first && r < w.first + std::int64_t(w.records.size()); };
    // A new window is read only for records before ReplayTotal; past it the result is null.
    if (!inside() && r < rec_.ReplayTotal)
        LoadReplayWindow(r);
    return inside() ? &w.records[std::size_t(r - w.first)] : nullptr;
}

void RecorderReplay::storeRecord(int r, const RecordSample& sample) {
    const int width = chart_.geometry().ChartWidth;
    // A zero width would make the modulo below undefined, so nothing is stored.
    if (width <= 0)
        return;
    // Ring position is r mod ChartWidth: with width 700, record 1405 lands at 5.
    const std::size_t at = std::size_t(r % width);
    rec_.TimeRing[at] = {sample.hour, sample.minute, sample.second, sample.ms};
    for (int i = 0; i < RecSlots; ++i) {
        const auto s = std::size_t(i);
        const int v = ChartValue(sample.value[s]);
        rec_.ChartRing[s][at] = v;
        if (r == 0) {
            // The range starts at the slot's first reading, which a gap at the
            // start of the recording may put after record 0.
            rec_.DeviceMax[s] = -32767;
            rec_.DeviceMin[s] = 32767;
        }
        // An error marker leaves the range untouched and records the first failed record of the
        // run.
        if (v == ChartErrorMarker) {
            if (rec_.RecFailedAt[s] == -1)
                rec_.RecFailedAt[s] = r;
            continue;
        }
        // Readings after markers: the line was lost and came back, and the
        // slot counts for the scale again.
        rec_.RecFailedAt[s] = -1;
        rec_.DeviceMax[s] = std::max(rec_.DeviceMax[s], v);
        rec_.DeviceMin[s] = std::min(rec_.DeviceMin[s], v);
    }
}

// Play changes the controls in every case, but starts Timer1 only when UpdateHasData finds data.
void RecorderReplay::PlayBtClick(PlayButton button) {
    ClockTimer& timer = acquisition_.Timer1();
    switch (button) {
    case PlayButton::Play:
        rec_.PlayState = 0;
        enable(
            {RecControl::PauseBt, RecControl::StopBt},
            {RecControl::TrackBar, RecControl::RePlayBt, RecControl::LoopCnt, RecControl::PlayBt});
        rec_.UpdateHasData();
        if (rec_.RecHasData) {
            rec_.ReplayActive = true;
            rec_.RecAcquiring = false;
            timer.setInterval(ReplayTickMs);
            timer.start();
        }
        break;
    case PlayButton::Pause:
        rec_.PlayState = 1;
        enable({RecControl::TrackBar, RecControl::LoopCnt, RecControl::PlayBt},
               {RecControl::PauseBt});
        timer.stop();
        // Still active while paused, so a slot toggle through the chart hook jumps to the LoopCnt
        // position.
        rec_.ReplayActive = true;
        break;
    case PlayButton::Stop:
        rec_.PlayState = 2;
        enable(
            {RecControl::TrackBar, RecControl::RePlayBt, RecControl::LoopCnt, RecControl::PlayBt},
            {RecControl::PauseBt, RecControl::StopBt});
        // Stop rewinds the count and LoopCnt to 0 and leaves ReplayActive off.
        timer.stop();
        rec_.RecSampleCount = 0;
        view_.SetLoopCnt(QStringLiteral(" 00000000"));
        rec_.ReplayActive = false;
        moveTrackBar(0); // the view goes back to record 0 a second later
        break;
    }
}

// Timer1 serves both jobs: a pending jump takes the tick before any replay step.
void RecorderReplay::idleTimer() {
    if (rec_.JumpPending) {
        acquisition_.Timer1().stop();
        // Cleared first: a jump that fails (letters in LoopCnt) must not
        // leave later typing and slider moves without a jump.
        rec_.JumpPending = false;
        JumpToCount();
    } else if (rec_.ReplayActive) {
        ReplayTick();
    }
}

void RecorderReplay::ReplayTick() {
    const int r = rec_.RecSampleCount;
    const RecordSample* sample = r < rec_.ReplayTotal ? recordAt(r) : nullptr;
    if (!sample) {
        endReplay();
        return;
    }
    view_.SetErrMess(TimeText(*sample));
    storeRecord(r, *sample);
    // CountIsNewest is true only while PlotLatest runs.
    rec_.CountIsNewest = true;
    chart_.PlotLatest();
    rec_.CountIsNewest = false;
    rec_.RecSampleCount = r + 1;
    view_.SetLoopCnt(RecorderAcquisition::LoopCountText(rec_.RecSampleCount));
    fileView_.SetTrackBarPosition(rec_.RecSampleCount); // playing: no jump follows
    // The last record ends the replay at once instead of on the next tick.
    if (rec_.RecSampleCount >= rec_.ReplayTotal)
        endReplay();
}

void RecorderReplay::endReplay() {
    enable({RecControl::TrackBar, RecControl::RePlayBt, RecControl::LoopCnt, RecControl::PlayBt},
           {RecControl::PauseBt, RecControl::StopBt});
    acquisition_.Timer1().stop();
    rec_.RecHasData = false;
    rec_.RecSampleCount = 0;
    rec_.ReplayActive = false;
    rec_.PlayState = 2;
    // Clears the failure marks and reloads RecAddress from the ComAddr boxes, clamped to 0..255.
    rec_.RecFailedAt.fill(-1);
    for (int i = 0; i < RecSlots; ++i)
        rec_.RecAddress[std::size_t(i)] = std::uint8_t(std::clamp(view_.ComAddr(i), 0, 255));
}

void RecorderReplay::TrackBarChange(int position) {
    // Ignored while playing (PlayState 0), when ReplayTick moves the slider itself.
    if (rec_.PlayState == 0)
        return;
    view_.SetLoopCnt(RecorderAcquisition::LoopCountText(position));
    ClockTimer& timer = acquisition_.Timer1();
    timer.setInterval(SliderJumpMs);
    // Only the first move starts the timer; later moves update LoopCnt and the interval while the
    // jump stays pending.
    if (!rec_.JumpPending) {
        rec_.JumpPending = true;
        timer.start();
    }
}

void RecorderReplay::LoopCntKeyUp(int key) {
    if (rec_.PlayState == 0)
        return;
    ClockTimer& timer = acquisition_.Timer1();
    // Enter or Return jumps now and cancels any pending delayed jump.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        JumpToCount();
        // Also the jump the slider's move would start: this one is done.
        rec_.JumpPending = false;
        timer.stop();
        return;
    }
    timer.setInterval(TypedJumpMs);
    if (!rec_.JumpPending) {
        rec_.JumpPending = true;
        timer.start();
    }
}

void RecorderReplay::JumpToCount() {
    for (int i = 0; i < RecSlots; ++i)
        rec_.RecAddress[std::size_t(i)] = std::uint8_t(std::clamp(view_.ComAddr(i), 0, 255));
    const QString typed = fileView_.LoopCntText();
    QString digits = typed;
    // LoopCnt holds a leading space before the digits, so " 00000120" is read as 120.
    while (digits.startsWith(QLatin1Char(' ')))
        digits.remove(0, 1);
    bool ok = false;
    const int count = digits.toInt(&ok, 10);
    if (!ok) {
        view_.ShowMessage(NotAnIntegerText(typed));
        return;
    }
    if (count > rec_.ReplayTotal || count < 0) {
        // Past the end (or below the first record): the slider's move back
        // to 0 brings the view there a second later.
        rec_.RecSampleCount = 0;
    } else {
        // At most ChartWidth records before the target refill the rings: count 1000 with width 700
        // gives records 300..999.
        const int start = std::max(count - chart_.geometry().ChartWidth, 0);
        // Values and times of the records before the target; the file may
        // end early (a short read), and then so does the view.
        int end = start;
        for (; end < count; ++end) {
            const RecordSample* s = recordAt(end);
            if (!s)
                break;
            // The ranges restart at the first stored record, so they cover only the records in
            // view.
            if (end == start) {
                rec_.DeviceMax.fill(-32767);
                rec_.DeviceMin.fill(32767);
            }
            storeRecord(end, *s);
        }
        // The count becomes the place where the read stopped, and Play continues from there.
        rec_.RecSampleCount = end;
        chart_.RebuildScale();
        // The scale is rebuilt from the fresh ranges before the points are drawn again.
        for (int j = start; j < end; ++j)
            chart_.PlotPoint(j);
    }
    view_.SetLoopCnt(RecorderAcquisition::LoopCountText(rec_.RecSampleCount));
    // Moving the slider to the new count starts no further jump when the slider is already there.
    moveTrackBar(rec_.RecSampleCount);
}

// Nothing to stop unless a file was loaded; timer, jump and replay flags are reset, and the armed
// save stays as it is.
void RecorderReplay::FormClose() {
    if (!replayMode_)
        return;
    acquisition_.Timer1().stop();
    rec_.JumpPending = false;
    rec_.ReplayActive = false;
    rec_.PlayState = 2;
    rec_.RecSampleCount = 0;
    rec_.RecHasData = false;
    rec_.RecFailedAt.fill(-1);
    replayMode_ = false;
}

} // namespace zu
