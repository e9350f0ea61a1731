#pragma once
// The monitor's trend chart: once a second Timer1 samples the PV of every
// connected slot into a ring of its own, and while the PV RECORD view is on
// the ring of the selected slot is drawn on DrawIme with an automatic scale,
// value grid lines and a dotted time marker every 60 samples. Between full
// drawings one segment is added per second (with a one-pixel scroll once the
// ring is full). It draws through a ChartCanvas and switches the views
// through TrendView, so it needs no widgets.
#include "core/chart_canvas.h"
#include "core/chart_scale.h"
#include "monitor/logic/monitor_model.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace zu {

// Where the chart sits for a window of width W (integer arithmetic on a
// layout made for 808 pixels).
struct TrendGeometry {
    int left = 0;      // x of the vertical axis; the first sample at left + 1
    int right = 0;     // x of the newest sample once the ring is full
    int base = 0;      // y of the horizontal axis
    int top = 0;       // y of the top of the plot
    int backWidth = 0; // the black rectangle
    int backHeight = 0;
    int samplesShown = 0; // ring length per slot: right - left
    static TrendGeometry ForWidth(int W);
};

// A ring entry that holds no temperature: no reading since the ring started
// or the line was lost, or the controller reported a PV status (sensor
// break...). It is drawn as a gap and left out of the scale.
inline constexpr std::int32_t NoReading = std::numeric_limits<std::int32_t>::min();

// One slot's samples.
struct TrendRing {
    std::vector<std::int32_t> samples; // samplesShown entries
    int writePosition = 0;             // where the next sample goes
    int sampleCounter = 0;             // the next sample's number; 12000 continues at 120
    bool wrapped = false;              // the ring has been filled once
    int newestNumber = 0;              // the last sample's number
    bool filledNow = false;            // the last sample is the one that filled the ring
    bool hasRange = false;             // maximum and minimum hold a reading
    std::int32_t maximum = 0, minimum = 0;
    // The slot's PvReadings when the ring started or the line was last lost:
    // its PV is a reading once more have come. A slot not read again within
    // the second (a slow line, a long cycle) keeps its reading meanwhile.
    std::uint32_t staleReadings = 0;

    // Position of the last sample taken (-1: none yet).
    int newest() const { return writePosition - 1; }
    // There is a sample at x > left to draw.
    bool drawable() const { return wrapped || newest() >= 1; }
};

// What the chart asks of the monitor window.
class TrendView {
  public:
    virtual ~TrendView() = default;
    // PV RECORD: ParaPL and SecurityPL hidden, DrawIme shown in front;
    // RECORD1 checked, SETTING1 not.
    virtual void showTrendView() = 0;
    // SETTING: ParaPL shown in front, DrawIme hidden, SecurityPL shown when
    // securityBox; SETTING1 checked, RECORD1 not.
    virtual void showSettingView(bool securityBox) = 0;
    virtual void enableTimer1(bool on) = 0;
    // PassEdit holds the hidden-mode code (the security box then stays hidden
    // over the factory fields).
    virtual bool accessCodeEntered() const = 0;
};

class TrendChart : public TrendHooks {
  public:
    TrendChart(MonitorModel& model, ChartCanvas& canvas, TrendView& view);

    // When the window is created, from its width (ScaleWidth). The rings
    // start again.
    void SetGeometry(int W);
    const TrendGeometry& geometry() const { return g_; }
    // The size of the paint box, which the background paints black.

    // --- handlers ---
    void Timer1Timer();
    void RECORD1Click();
    void SETTING1Click();
    void DrawImePaint();

    // --- TrendHooks ---
    void ClearSlotSampling(int slot) override;
    void ClearTrend() override;
    void LineLost() override;

    // --- state, for the window and tests ---
    const TrendRing& ring(int slot) const { return rings_[std::size_t(slot)]; }
    bool viewOn() const { return model_.PvRecordView; }
    int drawnSlot() const { return drawnSlot_; }
    const ChartScale& scale() const { return scale_; }
    // y of a value on the scale of the last full drawing, within the plot.
    int ValueToY(std::int32_t v) const;
    // Tenths between two grid lines on the present scale.
    int GridStep() const;

  private:
    // The slot's ring empty, its present PV not a reading.
    void resetRing(int slot);
    void sample(int slot);
    void recomputeRange(int slot);
    void drawFull();
    void drawNewest();
    void background();
    void scaleAndGrid(const TrendRing& r);
    void segmentTo(int x, std::int32_t v);
    void timeMarker(int x, std::int32_t v, bool label);
    const DeviceSlot* selectedConnected() const;
    // y of a value on the present scale, not yet kept within the plot.
    long long rawY(std::int32_t v) const;

    MonitorModel& model_;
    ChartCanvas& canvas_;
    TrendView& view_;
    TrendGeometry g_;
    std::array<TrendRing, SlotCount> rings_{};

    // drawing state of the selected slot
    int drawnSlot_ = NoSlot; // NoSlot forces a full drawing
    bool scaled_ = false;    // a scale was set up by the last full drawing
    std::int32_t drawnRange_ = 0;
    ChartScale scale_;
    int bottom_ = 0;
    bool hasLast_ = false; // the curve goes on from lastX_, lastY_
    int lastX_ = 0, lastY_ = 0;
};

} // namespace zu
