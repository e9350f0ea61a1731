/*
 * Stores and draws the recorder chart. Acquisition puts each slot's reading or error marker, and
 * each cycle's time, into rings indexed by sample number modulo the chart width. PlotLatest then
 * either draws one new segment or, when the auto range grows, rebuilds the scale and replots the
 * whole visible ring. RebuildScale sets the scale factor, offset and grid from typed or automatic
 * bounds, and PlotPoint scrolls the canvas once the right edge is reached. SetGeometry sizes the
 * rings, and the store and plot calls return early while the chart width is not positive.
 */
#include "recorder/logic/recorder_chart.h"

#include <algorithm>

namespace zu {

// Slot i's curve and value labels use entry i.
const std::array<Rgb, RecSlots> DeviceColour = {{
    {128, 128, 0},   // olive
    {0, 0, 128},     // navy
    {128, 0, 128},   // purple
    {0, 128, 128},   // teal
    {128, 128, 128}, // gray
    {0, 0, 255},     // blue
    {128, 0, 0},     // maroon
    {0, 128, 0},     // green
    {160, 160, 164}, // medium gray
    {166, 202, 240}, // sky blue
}};

// Indexed by the background item in BGColorChange: items 0-7 get a white foreground and items 8-15
// a black one.
const std::array<Rgb, 16> StandardColour = {{
    {0, 0, 0},       // black
    {128, 0, 0},     // maroon
    {0, 128, 0},     // green
    {128, 128, 0},   // olive
    {0, 0, 128},     // navy
    {128, 0, 128},   // purple
    {0, 128, 128},   // teal
    {128, 128, 128}, // gray
    {192, 192, 192}, // silver
    {255, 0, 0},     // red
    {0, 255, 0},     // lime
    {255, 255, 0},   // yellow
    {0, 0, 255},     // blue
    {255, 0, 255},   // fuchsia
    {0, 255, 255},   // aqua
    {255, 255, 255}, // white
}};

// Each measure is a fixed share of the width, taken from an 808-wide layout. W 808 gives xL 35, xR
// 755, yB 345 and ChartWidth 720; W 404 gives xL 17, xR 377 and ChartWidth 360 after integer
// truncation.
ChartGeometry ChartGeometry::ForWidth(int W) {
    ChartGeometry g;
    g.xL = W * 35 / 808;
    g.xR = W * 755 / 808;
    g.yT = W * 5 / 808;
    g.yB = W * 345 / 808;
    g.cW = W * 795 / 808;
    g.cH = W * 365 / 808;
    g.ChartWidth = g.xR - g.xL;
    return g;
}

// Reads a typed scale bound into tenths. Surrounding spaces are trimmed, a sign is optional and at
// least one digit is needed, and decimals past the second are accepted but ignored. For example,
// "12.35" gives 124, "-0.05" gives -1, ".5" gives 5 and "3." gives 30, while "1e3" and "12 3"
// fail.
bool ParseScaleText(const std::string& text, int& tenths) {
    std::size_t b = text.find_first_not_of(' ');
    std::size_t e = text.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    const std::string t = text.substr(b, e - b + 1);
    std::size_t i = 0;
    bool negative = false;
    if (t[i] == '-' || t[i] == '+')
        negative = t[i++] == '-';
    long whole = 0;
    int digits = 0, tenth = 0, hundredth = 0, decimals = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits)
        if ((whole = whole * 10 + (t[i] - '0')) > 3276700)
            return false;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++decimals) {
            if (decimals == 0)
                tenth = t[i] - '0';
            else if (decimals == 1)
                hundredth = t[i] - '0';
        }
    }
    if (i != t.size() || digits + decimals == 0)
        return false;
    // A second decimal rounds the tenths, half away from zero.
    const long magnitude = whole * 10 + tenth + (hundredth >= 5 ? 1 : 0);
    tenths = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

RecorderChart::RecorderChart(RecorderState& state, ChartCanvas& canvas, RecorderChartView& view)
    : s_(state), canvas_(canvas), view_(view) {}

// A ring of another size is refilled with zeros and loses its samples; a ring already of the right
// size is kept.
void RecorderChart::SetGeometry(int W) {
    g_ = ChartGeometry::ForWidth(W);
    // The rings follow the chart width, however wide the window: an index
    // is a sample number modulo ChartWidth.
    const std::size_t n = static_cast<std::size_t>(std::max(g_.ChartWidth, 0));
    for (auto& row : s_.ChartRing)
        if (row.size() != n)
            row.assign(n, 0);
    if (s_.TimeRing.size() != n)
        s_.TimeRing.assign(n, {0, 0, 0, 0});
}

void RecorderChart::setReplayHook(std::function<bool()> replayActive,
                                  std::function<void()> jumpToCurrentCount) {
    replayActive_ = std::move(replayActive);
    jumpToCurrentCount_ = std::move(jumpToCurrentCount);
}

// Negative k works too: with w 720, -1 maps to 719 and 1000 maps to 280.
int RecorderChart::ringIndex(int k) const {
    const int w = g_.ChartWidth;
    return ((k % w) + w) % w;
}

int RecorderChart::clampY(int y) const {
    return std::clamp(y, g_.yT, g_.yB);
}

bool RecorderChart::drawn(int slot) const {
    return s_.RecShown[slot] && s_.RecAddress[slot] != 0;
}

// The value goes to the current slot at the current sample's ring place. Sample 0 starts the
// slot's range, and later samples widen it. Once the ring has filled, every 60th sample instead
// recomputes every slot's range from its ring, skipping the error marker, so extremes that have
// scrolled away drop out; a slot keeps its range when RangeOf returns false.
void RecorderChart::StoreChartValue(int v) {
    const int d = s_.RecDeviceIndex;
    const int p = s_.RecSampleCount;
    if (g_.ChartWidth <= 0 || d < 0 || d >= RecSlots)
        return;
    s_.ChartRing[d][ringIndex(p)] = v;
    if (p == 0) {
        s_.DeviceMax[d] = s_.DeviceMin[d] = v;
    } else if (p >= g_.ChartWidth && p % 60 == 0) {
        // Once the ring has filled, the range follows the visible window.
        for (int slot = 0; slot < RecSlots; ++slot) {
            int hi = 0, lo = 0;
            if (RangeOf(s_.ChartRing[slot], int(ChartErrorMarker), hi, lo)) {
                s_.DeviceMax[slot] = hi;
                s_.DeviceMin[slot] = lo;
            }
        }
    } else {
        s_.DeviceMax[d] = std::max(s_.DeviceMax[d], v);
        s_.DeviceMin[d] = std::min(s_.DeviceMin[d], v);
    }
}

// The time goes to the ring place of RecSampleCount, the sample that CloseCycle is closing.
void RecorderChart::StoreChartTime(int hour, int minute, int second, int msByte) {
    if (g_.ChartWidth <= 0)
        return;
    s_.TimeRing[ringIndex(s_.RecSampleCount)] = {
        static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
        static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(msByte)};
}

// Used for a slot without an address, at the place of the sample about to start.
void RecorderChart::ClearChartValue(int slot, int k) {
    if (g_.ChartWidth <= 0 || slot < 0 || slot >= RecSlots)
        return;
    s_.ChartRing[slot][ringIndex(k)] = 0;
}

void RecorderChart::StoreChartError(int slot) {
    if (g_.ChartWidth <= 0 || slot < 0 || slot >= RecSlots)
        return;
    s_.ChartRing[slot][ringIndex(s_.RecSampleCount)] = ChartErrorMarker;
    if (s_.RecSampleCount == 0) {
        // No reading in the first cycle (the line was away): the range starts
        // at the slot's first reading, not at what an earlier run left.
        s_.DeviceMax[slot] = -32767;
        s_.DeviceMin[slot] = 32767;
    }
}

void RecorderChart::DrawChartFrame() {
    canvas_.fillRect(0, 0, g_.cW, g_.cH, s_.BackColour);
    canvas_.line(g_.xL - 20, g_.yB + 1, g_.xR + 25, g_.yB + 1, s_.ForeColour, 1, PenStyle::Solid);
    canvas_.line(g_.xL - 1, g_.yT + 2, g_.xL - 1, g_.cH - 5, s_.ForeColour, 1, PenStyle::Solid);
}

// Acts only in auto mode and only widens: the highest max and lowest min of the slots that are
// drawn and not dropped push ScaleMax and ScaleMin outward. A true result means the plot must be
// rebuilt; a range that shrank is not narrowed here.
bool RecorderChart::ExpandAutoRange() {
    if (!s_.AutoScale)
        return false;
    int hi = -32767, lo = 32768;
    for (int slot = 0; slot < RecSlots; ++slot) {
        if (!drawn(slot) || s_.RecFailedAt[slot] != -1)
            continue;
        hi = std::max(hi, s_.DeviceMax[slot]);
        lo = std::min(lo, s_.DeviceMin[slot]);
    }
    bool changed = false;
    if (hi > s_.ScaleMax) {
        s_.ScaleMax = hi;
        changed = true;
    }
    if (lo < s_.ScaleMin) {
        s_.ScaleMin = lo;
        changed = true;
    }
    return changed;
}

// The usable height is yB less 10 pixels. Auto mode fits the span to it, and manual mode covers
// the span with it.
void RecorderChart::ComputeScale(int hi, int lo) {
    const int span = hi - lo;
    const int h = g_.yB - 10;
    if (s_.AutoScale) {
        const ChartScale fit = FitScale(span, h);
        s_.ScaleFactor = fit.factor;
        s_.DivideMode = fit.divide;
        return;
    }
    // Rounded up when divided: span / h truncated would leave the typed
    // bounds off the plot.
    const ChartScale cover = CoverScale(span, h);
    s_.ScaleFactor = cover.factor;
    s_.DivideMode = cover.divide;
}

int RecorderChart::ValueToY(int v) const {
    return g_.yB - int(ScaledPixels(v, s_.ScaleOffset, {s_.ScaleFactor, s_.DivideMode}));
}

// Grid spacing is in stored units. Divide mode grows it with the factor (factor 3 gives 150);
// multiply mode shrinks it as the factor grows, so 5 gives 10 and 1 gives 50.
int RecorderChart::GridStep() const {
    if (s_.DivideMode)
        return s_.ScaleFactor * 50;
    if (s_.ScaleFactor > 7)
        return 5;
    if (s_.ScaleFactor > 3)
        return 10;
    if (s_.ScaleFactor > 1)
        return 20;
    return 50;
}

void RecorderChart::RebuildScale() {
    DrawChartFrame();
    const int w = g_.ChartWidth;
    if (w <= 0)
        return;
    // This is the ring place of the oldest sample still on screen: 0 until the ring fills,
    // otherwise one past the current sample. For example, count 1000 with width 720 gives 281.
    const int start = s_.RecSampleCount < w ? 0 : (s_.RecSampleCount + 1) % w;

    // The bounds restart from an empty range, so auto mode takes them only from the device ranges
    // through ExpandAutoRange. In manual mode, bounds that cannot be parsed or are reversed switch
    // the window to auto.
    s_.ScaleMax = -32767;
    s_.ScaleMin = 32767;
    if (!s_.AutoScale) {
        int hi = 0, lo = 0;
        if (ParseScaleText(view_.maxScaleText(), hi) && ParseScaleText(view_.minScaleText(), lo) &&
            hi > lo) {
            s_.ScaleMax = hi;
            s_.ScaleMin = lo;
        } else {
            s_.AutoScale = true;
            view_.switchDisplayToAuto();
            view_.enableScaleEdits(false);
        }
    }
    ExpandAutoRange();
    // The scale covers one unit more than the bounds on each side.
    ComputeScale(s_.ScaleMax + 1, s_.ScaleMin - 1);

    // Centre the range on the plot.
    const int mY = g_.yB / 2;
    const int mV = (s_.ScaleMin + s_.ScaleMax) / 2;
    // The offset is the value at the plot bottom, half a plot height below the mid value. For
    // example, yB 345, bounds 0-1000 and divide factor 3 give mY 172, mV 500 and offset -16, and
    // the bounds become -16 to 1016.
    s_.ScaleOffset = s_.DivideMode ? mV - mY * s_.ScaleFactor : mV - mY / s_.ScaleFactor;
    s_.ScaleMax = 2 * mV - s_.ScaleOffset;
    s_.ScaleMin = s_.ScaleOffset;
    if (s_.AutoScale)
        view_.showScale(TenthsText(s_.ScaleMax), TenthsText(s_.ScaleMin));

    const int step = GridStep();
    // Grid lines start one step above the offset floored to the step and continue up to the canvas
    // top; labels are left out near the bottom and top edges.
    int v = FloorToStep(s_.ScaleOffset, step);
    for (;;) {
        v += step;
        const int y = ValueToY(v);
        if (y <= 0)
            break;
        canvas_.line(g_.xL, y, g_.xR + 20, y, s_.ForeColour, 1, PenStyle::Solid);
        if (y < g_.yB - 10 && y > g_.yT + 6)
            canvas_.text(g_.xL - 30, y - 6, TenthsText(v), s_.ForeColour);
    }

    // Each drawn slot's pen starts at its oldest visible reading. A slot that is not drawn, or has
    // an error there, keeps its last y, clamped into the plot.
    for (int slot = 0; slot < RecSlots; ++slot) {
        if (drawn(slot) && s_.ChartRing[slot][start] != ChartErrorMarker)
            s_.LastY[slot] = ValueToY(s_.ChartRing[slot][start]);
        s_.LastY[slot] = clampY(s_.LastY[slot]);
    }
    s_.ChartX = 0;
}

// Draws sample k at column xL + ChartX: each drawn slot with a reading gets a 2-pixel segment from
// its last y, and every 60th sample adds a dotted line, its time and the slots' values. During a
// replot, boxesQuiet_ skips the window's value and time boxes, and the time text is then built
// only for marked samples.
void RecorderChart::PlotPoint(int k) {
    const int w = g_.ChartWidth;
    if (w <= 0)
        return;
    const int i = ringIndex(k);
    const auto& t = s_.TimeRing[i];
    const bool marked = k % 60 == 0;
    std::string time;
    if (!boxesQuiet_ || marked)
        time = std::to_string(t[0]) + ":" + std::to_string(t[1]) + ":" + std::to_string(t[2]);
    if (!boxesQuiet_)
        view_.showPlottedTime(time);

    const int x = g_.xL + s_.ChartX;
    for (int slot = 0; slot < RecSlots; ++slot) {
        const int v = s_.ChartRing[slot][i];
        const bool noReading = v == ChartErrorMarker;
        if (noReading) {
            if (!boxesQuiet_)
                view_.showSlotValue(slot, "Err");
            // No segment, but the slot keeps its address: a dropped slot has
            // markers to the end, while one that was silent only while the
            // line was lost is drawn again once readings come back, live or
            // played back.
        } else if (!boxesQuiet_) {
            view_.showSlotValue(slot, TenthsText(v));
        }
        if (drawn(slot) && !noReading) {
            const int y = clampY(ValueToY(v));
            canvas_.line(x, s_.LastY[slot], x + 1, y, DeviceColour[slot], 2, PenStyle::Solid);
            s_.LastY[slot] = y;
        }
    }

    if (marked) {
        canvas_.line(x, g_.yT, x, g_.yB, s_.ForeColour, 1, PenStyle::Dotted);
        if (s_.ChartX > 30)
            canvas_.text(x - 35, g_.yB + 4, time, s_.ForeColour);
        for (int slot = 0; slot < RecSlots; ++slot) {
            const int y = s_.LastY[slot];
            if (drawn(slot) && s_.ChartRing[slot][i] != ChartErrorMarker && y > g_.yT + 2 &&
                y < g_.yB - 16 && s_.ChartX > 20)
                canvas_.text(x - 20, y + 2, TenthsText(s_.ChartRing[slot][i]), DeviceColour[slot]);
        }
    }

    // At the right edge the plot moves one pixel left and ChartX stays on the last column, so each
    // later sample is drawn there.
    if (++s_.ChartX >= w) {
        // Scroll the plot and its labels; the scale labels left of xL stay.
        canvas_.copyRect(g_.xL + 1, g_.yT, g_.xR + 15, g_.cH, g_.xL, g_.yT);
        s_.ChartX = w - 1;
    }
}

// Called once per closed cycle. The first sample only sets the scale and the starting points, a
// widened auto range redraws everything, and otherwise one point is added.
void RecorderChart::PlotLatest() {
    if (!s_.RecHasData)
        return;
    if (s_.RecSampleCount == 0)
        RebuildScale(); // the first sample only sets the starting points
    else if (ExpandAutoRange())
        RedrawChart();
    else
        PlotPoint(s_.RecSampleCount);
}

// Replots the visible part of the ring; n is the newest stored sample. RecSampleCount is set to n
// for RebuildScale and restored afterwards. For example, count 1000 as newest with width 720 gives
// start 280 and draws samples 281 to 1000, and only the last one updates the boxes.
void RecorderChart::RedrawChart() {
    const int w = g_.ChartWidth;
    const int n = s_.CountIsNewest ? s_.RecSampleCount : s_.RecSampleCount - 1;
    const int start = n < w ? 0 : n - w;
    const int saved = s_.RecSampleCount;
    s_.RecSampleCount = n;
    RebuildScale();
    for (int j = start + 1; j <= n; ++j) {
        boxesQuiet_ = j < n;
        PlotPoint(j);
    }
    boxesQuiet_ = false;
    s_.RecSampleCount = saved;
}

// The address boxes are read again for slots not dropped, clamped to 0-247, and a slot whose
// address is 0 does not toggle. A visibility change redraws only while acquiring or replaying:
// with no data left an empty frame is drawn, live data is replotted, and a replay jumps back to
// its current count.
void RecorderChart::DevicePL0Click(int slot) {
    if (slot < 0 || slot >= RecSlots)
        return;
    for (int i = 0; i < RecSlots; ++i)
        if (s_.RecFailedAt[i] == -1)
            s_.RecAddress[i] =
                static_cast<std::uint8_t>(std::clamp(view_.addressBoxValue(i), 0, 247));
    if (s_.RecAddress[slot] == 0)
        return;
    s_.RecShown[slot] = !s_.RecShown[slot];
    view_.colourAddressBox(slot,
                           s_.RecShown[slot] ? RecAddressColour::White : RecAddressColour::Silver);
    s_.UpdateHasData();

    const bool replaying = replayActive_ && replayActive_();
    if (!s_.RecAcquiring && !replaying)
        return;
    if (!s_.RecHasData)
        DrawChartFrame();
    else if (s_.RecAcquiring)
        RedrawChart();
    else if (jumpToCurrentCount_)
        jumpToCurrentCount_();
}

// Item 1 selects manual scale and enables the bound edits; any other item selects auto.
void RecorderChart::DisplayMdChange(int item) {
    s_.AutoScale = item != 1;
    view_.enableScaleEdits(!s_.AutoScale);
}

// An item outside the 16 colours is ignored. A valid one redraws with the new colours, or draws an
// empty frame when there is no data.
void RecorderChart::BGColorChange(int item) {
    if (item < 0 || item >= static_cast<int>(StandardColour.size()))
        return;
    s_.BackColour = StandardColour[item];
    // Axes, grid and labels stay readable: black on the light colours,
    // white on the dark ones.
    s_.ForeColour = item >= 8 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
    if (s_.RecHasData)
        RedrawChart();
    else
        DrawChartFrame();
}

} // namespace zu
