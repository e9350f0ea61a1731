#include "monitor/logic/trend_chart.h"

#include <algorithm>

namespace zu {

namespace {

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};
constexpr Rgb Silver{192, 192, 192};

// A sample number wraps from 12000 to 120, both multiples of 60 and 120, so
// markers and range checks keep their rhythm across the jump.
constexpr int CounterLimit = 12000;
constexpr int CounterRestart = 120;
constexpr int MarkerEvery = 60;
constexpr int RecomputeEvery = 120;
// A shrink of the range by more than this many pixels rescales the chart.
constexpr int ShrinkPixels = 50;

bool Marked(int number) {
    int m = number % MarkerEvery;
    return (m < 0 ? m + MarkerEvery : m) == 0;
}

// The PV word carries a status code (0x80nn) instead of a temperature.
bool IsStatusWord(std::int32_t pv) {
    return (std::uint16_t(pv) >> 8) == 0x80;
}

} // namespace

TrendGeometry TrendGeometry::ForWidth(int W) {
    TrendGeometry g;
    g.left = W * 35 / 808;
    g.right = W * 755 / 808;
    g.base = W * 225 / 808;
    g.top = 0;
    g.backWidth = W * 785 / 808;
    g.backHeight = W * 250 / 808;
    g.samplesShown = std::max(g.right - g.left, 0);
    return g;
}

TrendChart::TrendChart(MonitorModel& model, ChartCanvas& canvas, TrendView& view)
    : model_(model), canvas_(canvas), view_(view) {}

void TrendChart::SetGeometry(int W) {
    g_ = TrendGeometry::ForWidth(W);
    ClearTrend();
}

const DeviceSlot* TrendChart::selectedConnected() const {
    const DeviceSlot* s = model_.selected();
    return s && s->connected ? s : nullptr;
}

// ------------------------------------------------------------------ sampling

void TrendChart::resetRing(int slot) {
    TrendRing& r = rings_[std::size_t(slot)];
    r = TrendRing{};
    r.samples.assign(std::size_t(g_.samplesShown), NoReading);
    // A reading counts once the device now behind the slot has answered.
    r.staleReadings = model_.deviceSlots[std::size_t(slot)].PvReadings;
}

void TrendChart::ClearSlotSampling(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    resetRing(slot);
    if (slot == drawnSlot_) {
        drawnSlot_ = NoSlot;
        if (viewOn() && slot == model_.SelectedSlot)
            drawFull(); // the previous device's curve goes at once
    }
}

void TrendChart::ClearTrend() {
    for (int i = 0; i < SlotCount; ++i)
        resetRing(i);
    drawnSlot_ = NoSlot;
    scaled_ = false;
    hasLast_ = false;
}

void TrendChart::LineLost() {
    for (int i = 0; i < SlotCount; ++i)
        rings_[std::size_t(i)].staleReadings = model_.deviceSlots[std::size_t(i)].PvReadings;
}

void TrendChart::Timer1Timer() {
    const bool anyConnected = std::any_of(model_.deviceSlots.begin(), model_.deviceSlots.end(),
                                          [](const DeviceSlot& s) { return s.connected; });
    if (!anyConnected) {
        view_.enableTimer1(false);
        return;
    }
    if (g_.samplesShown <= 0)
        return;
    for (int i = 0; i < SlotCount; ++i)
        if (model_.deviceSlots[std::size_t(i)].connected)
            sample(i);
    for (int i = 0; i < SlotCount; ++i) {
        const TrendRing& r = rings_[std::size_t(i)];
        if (model_.deviceSlots[std::size_t(i)].connected && r.wrapped &&
            r.newestNumber % RecomputeEvery == 0)
            recomputeRange(i);
    }
    if (!viewOn() || !selectedConnected())
        return;
    if (!rings_[model_.SelectedSlot].drawable())
        return;
    if (drawnSlot_ != model_.SelectedSlot)
        drawFull();
    else
        drawNewest();
}

void TrendChart::sample(int slot) {
    TrendRing& r = rings_[std::size_t(slot)];
    const DeviceSlot& s = model_.deviceSlots[std::size_t(slot)];
    const bool reading =
        s.PvReadings != r.staleReadings && s.PvErrorCode == 0 && !IsStatusWord(s.PvValue);
    const std::int32_t v = reading ? s.PvValue : NoReading;

    int p = r.writePosition;
    r.filledNow = false;
    if (p >= g_.samplesShown) {
        p = 0;
        r.filledNow = !r.wrapped;
        r.wrapped = true;
    }
    r.samples[std::size_t(p)] = v;
    r.newestNumber = r.sampleCounter;
    // The first sample sits on the axis and is never drawn: the range starts
    // with the second one.
    if (reading && (r.wrapped || p > 0)) {
        if (!r.hasRange) {
            r.maximum = r.minimum = v;
            r.hasRange = true;
        } else {
            r.maximum = std::max(r.maximum, v);
            r.minimum = std::min(r.minimum, v);
        }
    }
    r.writePosition = p + 1;
    r.sampleCounter = r.sampleCounter + 1 >= CounterLimit ? CounterRestart : r.sampleCounter + 1;
}

// Between recomputations the range only grows; every 120 samples it follows
// the ring again, and a chart that would shrink by more than 50 pixels is
// drawn anew on the tighter scale.
void TrendChart::recomputeRange(int slot) {
    TrendRing& r = rings_[std::size_t(slot)];
    std::int32_t hi = 0, lo = 0;
    const bool has = RangeOf(r.samples, NoReading, hi, lo);
    if (has == r.hasRange && (!has || (hi == r.maximum && lo == r.minimum)))
        return;
    r.hasRange = has;
    r.maximum = hi;
    r.minimum = lo;
    if (slot != model_.SelectedSlot || slot != drawnSlot_ || !scaled_)
        return;
    if (!has || ScaledPixels(drawnRange_, std::int64_t(hi) - lo, scale_) > ShrinkPixels)
        drawnSlot_ = NoSlot;
}

// ------------------------------------------------------------------ views

void TrendChart::RECORD1Click() {
    view_.showTrendView();
    if (viewOn())
        return;
    model_.PvRecordView = true;
    drawFull();
}

void TrendChart::SETTING1Click() {
    const DeviceSlot* sel = selectedConnected();
    view_.showSettingView(sel && sel->Family == 'C' && !view_.accessCodeEntered());
    model_.PvRecordView = false;
}

void TrendChart::DrawImePaint() {
    if (viewOn())
        drawFull();
}

// ------------------------------------------------------------------ drawing

long long TrendChart::rawY(std::int32_t v) const {
    return g_.base - ScaledPixels(v, bottom_, scale_) + 1;
}

int TrendChart::ValueToY(std::int32_t v) const {
    return int(std::clamp<long long>(rawY(v), g_.top, g_.base));
}

int TrendChart::GridStep() const {
    const int f = scale_.factor;
    if (!scale_.divide)
        return f > 4 ? 10 : 50;
    if (f <= 5)
        return 100;
    if (f <= 20)
        return 500;
    if (f <= 40)
        return 1000;
    return 2000;
}

void TrendChart::background() {
    const int w = g_.backWidth, h = g_.backHeight;
    canvas_.fillRect(0, 0, w, h, Black);
    canvas_.line(0, 0, w, 0, White, 1, PenStyle::Solid);
    canvas_.line(w - 1, 0, w - 1, h, White, 1, PenStyle::Solid);
    canvas_.line(0, h - 1, w, h - 1, White, 1, PenStyle::Solid);
    canvas_.line(0, 0, 0, h, White, 1, PenStyle::Solid);
    canvas_.line(g_.left - 15, g_.base, g_.right + 10, g_.base, White, 1, PenStyle::Solid);
    canvas_.line(g_.left, g_.top, g_.left, g_.base + 15, White, 1, PenStyle::Solid);
}

void TrendChart::scaleAndGrid(const TrendRing& r) {
    drawnRange_ = r.maximum - r.minimum;
    scale_ = FitScale(drawnRange_, g_.base - 30);
    // The middle of the range sits at half the base line.
    const int middle = r.minimum + drawnRange_ / 2;
    const int half = g_.base / 2;
    bottom_ = scale_.divide ? middle - half * scale_.factor : middle - half / scale_.factor;
    scaled_ = true;

    const int step = GridStep();
    int v = FloorToStep(bottom_, step);
    // One line per step upward, as far as the top; never more lines than
    // the plot has pixels.
    for (int k = 0; k <= g_.base; ++k) {
        v += step;
        const long long y = rawY(v);
        if (y <= 0)
            break;
        if (y >= g_.base)
            continue; // on or under the axis
        canvas_.line(g_.left, int(y), g_.right + 5, int(y), Silver, 1, PenStyle::Solid);
        if (y >= 4) // a label cut by the top would be misread
            canvas_.text(g_.left - 32, int(y) - 4, TenthsText(v), White);
    }
}

void TrendChart::segmentTo(int x, std::int32_t v) {
    if (v == NoReading) {
        hasLast_ = false; // a gap in the curve
        return;
    }
    const int y = ValueToY(v);
    if (hasLast_)
        canvas_.line(lastX_, lastY_, x, y, White, 1, PenStyle::Solid);
    else
        canvas_.line(x, y, x + 1, y, White, 1, PenStyle::Solid); // a point after a gap
    lastX_ = x;
    lastY_ = y;
    hasLast_ = true;
}

void TrendChart::timeMarker(int x, std::int32_t v, bool label) {
    canvas_.line(x, g_.top + 5, x, g_.base, White, 1, PenStyle::Dotted);
    if (label && v != NoReading)
        canvas_.text(x - 33, ValueToY(v) + 3, TenthsText(v), White);
}

void TrendChart::drawFull() {
    const DeviceSlot* sel = selectedConnected();
    drawnSlot_ = sel ? model_.SelectedSlot : NoSlot;
    scaled_ = false;
    hasLast_ = false;
    background();
    if (!sel)
        return;
    const TrendRing& r = rings_[model_.SelectedSlot];
    if (!r.hasRange || g_.samplesShown <= 0)
        return; // nothing to scale yet: the frame alone
    scaleAndGrid(r);
    const int shown = g_.samplesShown;
    // Oldest first; not yet wrapped, the ring starts at position 1.
    const int n = r.wrapped ? shown : r.newest();
    int index = r.wrapped ? (r.newest() + 1) % shown : 1;
    for (int i = 1; i <= n; ++i) {
        const std::int32_t v = r.samples[std::size_t(index)];
        const int x = g_.left + i;
        segmentTo(x, v);
        if (Marked(r.newestNumber - (n - i)))
            timeMarker(x, v, i > 40);
        index = index + 1 >= shown ? 0 : index + 1;
    }
}

void TrendChart::drawNewest() {
    const TrendRing& r = rings_[model_.SelectedSlot];
    const std::int32_t v = r.samples[std::size_t(r.newest())];
    if (!scaled_) {
        if (v != NoReading)
            drawFull();
        return;
    }
    if (v != NoReading) {
        const long long y = rawY(v);
        if (y >= g_.base - 15 || y <= 5) {
            drawFull();
            return;
        }
    }
    int x = g_.left + r.newest();
    if (r.wrapped) {
        // The sample that filled the ring lands on the right edge beside
        // its predecessor; from then on the plot moves one pixel left.
        x = g_.right;
        if (!r.filledNow) {
            canvas_.copyRect(g_.left + 2, g_.top, g_.right + 5, g_.base, g_.left + 1, g_.top);
            lastX_ = g_.right - 1;
        }
    }
    segmentTo(x, v);
    if (Marked(r.newestNumber))
        timeMarker(x, v, true);
}

} // namespace zu
