// Replay of a long record file in the recorder at W = 1920, drawn into the
// chart's image: a file of 1,000,000 records of ten slots (generated here),
// played across several reading windows, jumped to records all over it, and
// exported as CSV. Targets: resident memory grows by less than 2 MB from
// before the file is opened to the end, and every jump takes under 50 ms.
//   bench_replay [RECORDS]   (default 1000000)
#include "core/app_state.h"
#include "core/reply_gathering.h"
#include "device/record_file.h"
#include "recorder/logic/recorder_files.h"
#include "sim/lib/standard_line_factory.h"
#include "ui/chart_image.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

using namespace zu;

namespace {

// Resident memory in kB: statm's second field counts resident pages, and the multiply takes each
// page as 4 kB, so 500 pages read as 2000 kB. If the file cannot be read, rss stays 0.
long RssKb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, rss = 0;
    f >> pages >> rss;
    return rss * 4;
}

// A chart view that drops every display call and answers with fixed scale texts and with slot + 1
// as each slot's address.
class QuietChartView : public RecorderChartView {
  public:
    void showSlotValue(int, const std::string&) override {}
    void showScale(const std::string&, const std::string&) override {}
    void switchDisplayToAuto() override {}
    void enableScaleEdits(bool) override {}
    void showPlottedTime(const std::string&) override {}
    void colourAddressBox(int, RecAddressColour) override {}
    std::string maxScaleText() const override { return "100"; }
    std::string minScaleText() const override { return "0"; }
    int addressBoxValue(int slot) const override { return slot + 1; }
};

// A recorder view that keeps only the loop count text; FileView hands it back through LoopCntText,
// and main writes it directly before each jump.
class QuietView : public RecorderView {
  public:
    void ShowAcquiring(bool) override {}
    void SetErrMess(const QString&) override {}
    void SetLoopCnt(const QString& text) override { loopCnt = text; }
    void PaintAddressBox(int, RecAddressColour) override {}
    void SetControlEnabled(RecControl, bool) override {}
    void ShowMessage(const QString& text) override {
        std::printf("message: %s\n", qPrintable(text));
    }
    int ComAddr(int slot) const override { return slot + 1; }
    int SampleTime() const override { return 1; }
    QString loopCnt;
};

// Answers the open dialog with the generated file, and keeps the track bar position so that
// reading it returns the last value set (0 at first).
class FileView : public RecorderFileView {
  public:
    FileView(QuietView& view, QString file) : view_(view), file_(std::move(file)) {}
    QString ChooseSaveFile() override { return {}; }
    QString ChooseOpenFile() override { return file_; }
    // Every Ok/Cancel prompt is answered Cancel.
    bool ConfirmOkCancel(const QString&) override { return false; }
    void ShowFileMessage(const QString& text, const QString&) override {
        std::printf("file message: %s\n", qPrintable(text));
    }
    void SetSaveBtDown(bool) override {}
    void SetRePlayBtDown(bool) override {}
    void ShowReplayMode(bool) override {}
    void ClearSlotValues() override {}
    void SetAddressBox(int, int) override {}
    void SetSampleTime(int) override {}
    void SetTrackBarMax(int) override {}
    void SetTrackBarPosition(int p) override { position_ = p; }
    int TrackBarPosition() const override { return position_; }
    QString LoopCntText() const override { return view_.loopCnt; }

  private:
    QuietView& view_;
    QString file_;
    int position_ = 0;
};

// Ten slots, each a slow wave around its own level.
bool WriteFile(const QString& path, int records) {
    // Writes the encoded header, then every record, building them up in one buffer that is flushed
    // to the file in pieces.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    RecFileHeader h;
    for (int s = 0; s < RecSlots; ++s)
        h.address[std::size_t(s)] = std::uint8_t(s + 1);
    h.sampleTime = 1;
    const auto head = EncodeRecFileHeader(h);
    f.write(reinterpret_cast<const char*>(head.data()), head.size());
    QByteArray chunk;
    for (int r = 0; r < records; ++r) {
        RecordSample s;
        for (int i = 0; i < RecSlots; ++i)
            s.value[std::size_t(i)] =
                std::uint16_t(200 + 60 * i + int(50 * std::sin((r + 37 * i) / 25.0)));
        // Time of day from the record index: r = 3661 gives 1:01:01, and it wraps after 24 hours.
        s.hour = std::uint8_t(r / 3600 % 24);
        s.minute = std::uint8_t(r / 60 % 60);
        s.second = std::uint8_t(r % 60);
        const auto b = EncodeRecordSample(s);
        chunk.append(reinterpret_cast<const char*>(b.data()), b.size());
        // Flushing once past 1 MiB keeps the buffer near that size, however many records are
        // written.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    // Writes the last partial chunk; the error check then covers every write made before it.
    f.write(chunk);
    return f.error() == QFile::NoError;
}

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The count has a floor of 10000; an argument that is not a number gives 0 and so 10000.
    const int records = argc > 1 ? std::max(10000, std::atoi(argv[1])) : 1000000;
    const int W = 1920;
    QTemporaryDir dir;
    const QString rec = dir.filePath(QStringLiteral("long.rec"));
    if (!WriteFile(rec, records)) {
        std::printf("cannot write %s\n", qPrintable(rec));
        return 2;
    }

    // Playback runs on virtual time, so clock.advance drives it and no real waiting happens.
    VirtualClock clock;
    sim::StandardLineFactory lines{clock};
    PortDirectory ports;
    AppState state(clock, lines, ports);
    ReplyGathering replies(state);
    RecorderState rs;
    QuietView view;
    QuietChartView chartView;
    FileView files(view, rec);
    const ChartGeometry g = ChartGeometry::ForWidth(W);
    ChartImage image;
    image.resize(g.cW, g.cH);
    image.show();
    RecorderChart chart(rs, image, chartView);
    chart.SetGeometry(W);
    RecorderAcquisition acq(state, replies, rs, view, chart);
    RecordSaving saving(rs, view, files, acq);
    RecorderReplay replay(rs, view, files, chart, acq, saving);
    acq.FormShow();
    // The chart's grid and labels once, so the font and glyph caches of the
    // first drawing are not counted as the replay's.
    chart.RebuildScale();
    chart.PlotPoint(60);
    (void)image.image();
    // The baseline is taken after the warm-up drawing and before the file is opened.
    const long before = RssKb();

    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    // Opens the file that ChooseOpenFile names; a ReplayTotal different from the count written
    // ends the run with 2.
    replay.RePlayBtClick(true);
    const double loadMs = Ms(t0);
    if (rs.ReplayTotal != records) {
        std::printf("loaded %d records of %d\n", rs.ReplayTotal, records);
        return 2;
    }

    // Play across three reading windows (20 ms of virtual time a record).
    const int played = 3 * RecordWindowSize + 100;
    replay.PlayBtClick(PlayButton::Play);
    t0 = Clock::now();
    clock.advance(std::int64_t(RecordWindowSize) * 20);
    const long firstWindow = RssKb();
    clock.advance(std::int64_t(played - RecordWindowSize) * 20);
    const double playMs = Ms(t0);
    replay.PlayBtClick(PlayButton::Pause);
    const int reached = rs.RecSampleCount;

    // Jumps by Enter to records all over the file, the last one first.
    std::mt19937 random(12345);
    // Five fixed targets (the last record, the one before it, the first, the window size and the
    // middle) plus 45 random ones make 50 jumps.
    std::vector<int> targets{records, records - 1, 1, RecordWindowSize, records / 2};
    for (int i = 0; i < 45; ++i)
        targets.push_back(int(random() % unsigned(records)));
    std::vector<double> jumps;
    bool landed = true;
    for (int target : targets) {
        // Each jump is typed as loop count text followed by Enter; landed stays true only if every
        // jump ends on its target record.
        view.loopCnt = RecorderAcquisition::LoopCountText(target);
        t0 = Clock::now();
        replay.LoopCntKeyUp(Qt::Key_Return);
        (void)image.image();
        jumps.push_back(Ms(t0));
        landed = landed && rs.RecSampleCount == target;
    }
    const long after = RssKb();
    // From the first window played on: what a longer replay would add.
    const long growthLater = after - firstWindow;

    t0 = Clock::now();
    const RecFileProblem csv = ExportRecordCsv(rec, dir.filePath(QStringLiteral("long.csv")));
    const double csvMs = Ms(t0);

    // After sorting, back() is the worst jump and index size/2 the median (index 25 of 50).
    std::sort(jumps.begin(), jumps.end());
    const double worst = jumps.back();
    const long growth = after - before;
    // The size figure is 12 bytes plus 25 a record: 1,000,000 records give 25.0 MB.
    std::printf("replay of %d records (%.1f MB), W=%d, chart width %d\n", records,
                (12.0 + 25.0 * records) / 1e6, W, g.ChartWidth);
    std::printf("load: %.2f ms; play: %d records in %.0f ms (%.3f ms a record), reached %d\n",
                loadMs, played, playMs, playMs / played, reached);
    std::printf("jump: median %.2f ms, worst %.2f ms (target < 50 ms) %s%s\n",
                jumps[jumps.size() / 2], worst, worst < 50 ? "ok" : "OVER",
                landed ? "" : ", a jump missed its record");
    std::printf("resident memory growth: %ld kB from before the file was opened (target < 2048 "
                "kB) %s; %ld kB after the first window\n",
                growth, growth < 2048 ? "ok" : "OVER", growthLater);
    // A RecFileProblem that tests true means the export failed, and line() gives its text.
    if (csv)
        std::printf("csv export failed: %s\n", csv.line().c_str());
    else
        std::printf("csv export: %.0f records/s (%.0f ms)\n", records / (csvMs / 1000), csvMs);
    // Exits with 0 only when the worst jump, the memory growth, every landing and the export all
    // pass.
    return worst < 50 && growth < 2048 && landed && !csv ? 0 : 1;
}
