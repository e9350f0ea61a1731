/*
 * Acts as the controller behind the ramp-soak editing form. It holds a copy of the program in
 * program_ and writes every change through RampSoakView. A table click chooses the cell, and the
 * cell editor is reloaded only when the kind of row changes. Each editor change goes through
 * apply, which bounds the value, stores it, rewrites that cell and redraws the curve. Reads and
 * writes are started through transfers_, which calls back with progress and results; buttons()
 * works out which buttons are enabled from loaded_ and from whether a transfer is running, and is
 * sent again after each of these events.
 */
#include "rampsoak/logic/ramp_soak_editor.h"

#include "core/chart_scale.h"
#include "core/codec.h"
#include "core/texts.h"

#include <algorithm>

namespace zu {

namespace {

// Set values are refused below -1000.0, and above what a register holds: a
// larger one would come back from the controller as a negative number.
constexpr long long kLowestSetValue = -10000;
constexpr long long kHighestSetValue = 32767;

// Row 0 and column 0 hold headings, not values.
bool IsValueCell(int col, int row) {
    return col >= 1 && col < RampSoakTableColumns && row >= 1 && row < RampSoakTableRows;
}

} // namespace

RampSoakEditor::RampSoakEditor(RampSoakView& view) : view_(view) {}

bool RampSoakEditor::transferring() const {
    // Without a transfer object, nothing counts as running.
    return transfers_ && transfers_->running();
}

RampSoakButtons RampSoakEditor::buttons() const {
    RampSoakButtons b;
    // Start, save and write need a program; read needs only a free line.
    b.ProgStart = b.SaveFBt = b.WrBt = loaded_ && !transferring();
    b.ReadSBt = b.ReadFBt = !transferring();
    // The table may be edited while a write runs: each step sends the value
    // it finds.
    b.EditPBt = loaded_;
    return b;
}

void RampSoakEditor::FormShow() {
    for (int col = 0; col < RampSoakTableColumns; ++col)
        view_.setCellText(col, 0, RampSoakHeadingText(col, 0));
    for (int row = 1; row < RampSoakTableRows; ++row)
        view_.setCellText(0, row, RampSoakHeadingText(0, row));
    view_.showEditBox(false);
    view_.enableButtons(buttons());
}

// ------------------------------------------------------------------ editor

void RampSoakEditor::ProgTableClick(int col, int row) {
    if (!IsValueCell(col, row))
        return;
    const RampSoakCellKind kind = RampSoakKindOfRow(row);
    // Within one kind the editor keeps what it holds, so that value can be
    // given to the next cell.
    if (kind != previousKind_)
        loadEditor(col, row);
    previousKind_ = kind;
    // The new cell becomes the target, so the next editor change is applied to it.
    col_ = col;
    row_ = row;
}

void RampSoakEditor::loadEditor(int col, int row) {
    const auto pattern = std::size_t(col - 1);
    const RampSoakCellKind kind = RampSoakKindOfRow(row);
    // Before any program is loaded, the editor shows empty text.
    const std::string cell = loaded_ ? RampSoakCellText(program_, col, row) : std::string();
    switch (kind) {
    case RampSoakCellKind::StepCount:
        view_.setMaxStep(program_.PatternMaxStep[pattern]);
        view_.showCellEditor(kind, text::StepCount);
        break;
    case RampSoakCellKind::LoopCount:
        view_.setSpEdit(cell);
        view_.showCellEditor(kind, text::LoopCount);
        break;
    case RampSoakCellKind::Link:
        view_.setStepLink(program_.PatternLink[pattern]);
        view_.showCellEditor(kind, text::LinkPattern);
        break;
    case RampSoakCellKind::Time: {
        const int t = program_.StepTime[std::size_t(RampSoakStepOfCell(col, row))];
        // Stored minutes are split into hours and minutes: 135 gives 2 h 15 min, and the hour is
        // capped at 15.
        view_.setTime(std::clamp(t / 60, 0, 15), t % 60);
        view_.showCellEditor(kind, text::Hour);
        break;
    }
    case RampSoakCellKind::SetValue:
        view_.setSpEdit(cell);
        view_.showCellEditor(kind, text::SetValuePrefix);
        break;
    case RampSoakCellKind::None:
        break;
    }
}

void RampSoakEditor::EditPBtClick() {
    view_.showEditBox(true);
    // Resets the remembered kind and always reloads, so the editor matches the current cell even
    // within the same kind.
    previousKind_ = RampSoakKindOfRow(row_);
    loadEditor(col_, row_);
    view_.redrawCurve();
}

void RampSoakEditor::POKBtClick() {
    apply();
}

void RampSoakEditor::TimeHourChange() {
    // Setting the hour to 15 drops the minutes: 15:30 becomes 15:00.
    if (view_.timeHour() == 15)
        view_.setTime(15, 0); // 15:00 is the longest step
    else
        view_.setTime(view_.timeHour(), view_.timeMinute());
    apply();
}

void RampSoakEditor::TimeMinChange() {
    apply();
}

void RampSoakEditor::apply() {
    // Nothing is stored before a program is loaded or while no value cell is chosen.
    if (!loaded_ || !IsValueCell(col_, row_))
        return;
    const auto pattern = std::size_t(col_ - 1);
    const auto step = std::size_t(RampSoakStepOfCell(col_, row_));
    switch (RampSoakKindOfRow(row_)) {
    case RampSoakCellKind::StepCount:
        program_.PatternMaxStep[pattern] = std::clamp(view_.maxStep(), 0, 7);
        break;
    case RampSoakCellKind::LoopCount: {
        // A negative count (or text that is no number) keeps the old one.
        const long long count = codec::ParseScaled(view_.spEdit(), 0);
        if (count >= 0)
            program_.PatternLoopCount[pattern] =
                int(std::min<long long>(count, RampSoakMaxLoopCount));
        break;
    }
    case RampSoakCellKind::Link:
        // A link outside 0..Prog End is clamped to its nearer bound, never rejected.
        program_.PatternLink[pattern] = std::clamp(view_.stepLink(), 0, RampSoakProgEnd);
        break;
    case RampSoakCellKind::Time:
        // 2 h 30 min gives 150 minutes, capped at RampSoakMaxStepTime.
        program_.StepTime[step] = std::min(std::clamp(view_.timeHour(), 0, 15) * 60 +
                                               std::clamp(view_.timeMinute(), 0, 59),
                                           RampSoakMaxStepTime);
        break;
    case RampSoakCellKind::SetValue: {
        // Parsed with one decimal, in tenths, as the set values are stored.
        const long long v = codec::ParseScaled(view_.spEdit(), 1);
        if (v < kLowestSetValue || v > kHighestSetValue) {
            // An out-of-range value is not stored: the editor shows the stored value again and the
            // table cell stays as it was.
            view_.setSpEdit(TenthsText(program_.StepSetValue[step]));
            view_.redrawCurve();
            return;
        }
        program_.StepSetValue[step] = int(v);
        break;
    }
    case RampSoakCellKind::None:
        return;
    }
    // Only the edited cell is rewritten; the curve is redrawn from the whole program.
    setCell(col_, row_);
    view_.redrawCurve();
}

void RampSoakEditor::setCell(int col, int row) {
    view_.setCellText(col, row, RampSoakCellText(program_, col, row));
}

void RampSoakEditor::ProgStartChange(int item) {
    if (!loaded_)
        return;
    // Clamped to a real pattern, so the curve's walk always starts inside the table.
    program_.StartPattern = std::clamp(item, 0, RampSoakPatterns - 1);
    view_.redrawCurve();
}

// ------------------------------------------------------- program shown

void RampSoakEditor::programShown() {
    // Set first, so that buttons() below enables the program buttons.
    loaded_ = true;
    view_.setStartPattern(program_.StartPattern);
    for (int col = 1; col < RampSoakTableColumns; ++col)
        for (int row = 1; row < RampSoakTableRows; ++row)
            setCell(col, row);
    view_.enableButtons(buttons());
    view_.redrawCurve();
}

void RampSoakEditor::ProgramLoaded(const RampSoakProgram& program) {
    program_ = program;
    programShown();
}

// ----------------------------------------------------------- transfers

void RampSoakEditor::ReadSBtClick() {
    if (!transferring())
        startTransfer(&RampSoakTransfers::StartRead);
}

void RampSoakEditor::WrBtClick() {
    if (!transferring() && loaded_)
        startTransfer(&RampSoakTransfers::StartWrite);
}

// start selects StartRead or StartWrite; any result other than Started is shown to the user as
// text and leaves the buttons unchanged.
void RampSoakEditor::startTransfer(RampSoakStart (RampSoakTransfers::*start)()) {
    if (!transfers_) {
        view_.tell(text::RampSoakNoMonitor);
        return;
    }
    const RampSoakStart started = (transfers_->*start)();
    if (started != RampSoakStart::Started) {
        view_.tell(RampSoakStartText(started));
        return;
    }
    // The transfer is now running, so the transfer buttons go off.
    view_.enableButtons(buttons());
}

void RampSoakEditor::showTransferProgress(bool shown, const std::string& caption) {
    view_.showTransferProgress(shown, caption);
}

void RampSoakEditor::setTransferProgress(int position) {
    view_.setTransferProgress(position);
}

void RampSoakEditor::programRead(const std::string& note) {
    // Shows program_ as it now stands in every cell, then any note from the read.
    programShown();
    if (!note.empty())
        view_.tell(note);
}

void RampSoakEditor::programWritten() {
    view_.enableButtons(buttons());
}

void RampSoakEditor::transferStopped(const std::string& text) {
    // Buttons come back before the message, whatever the reason for stopping.
    view_.enableButtons(buttons());
    view_.tell(text);
}

} // namespace zu
