/*
 * Maps ProgTable's cells onto the program. The row alone decides what kind of cell it is. Row 0
 * and column 0 get heading texts. A value cell's text comes from its pattern's fields or from one
 * step's set value or time. RampSoakCellText finds the kind with RampSoakKindOfRow and the step
 * with RampSoakStepOfCell, so both use the same row numbering.
 */
#include "rampsoak/logic/ramp_soak_table.h"

#include "core/chart_scale.h"
#include "core/texts.h"

namespace zu {

RampSoakCellKind RampSoakKindOfRow(int row) {
    if (row == RampSoakStepCountRow)
        return RampSoakCellKind::StepCount;
    if (row == RampSoakLoopCountRow)
        return RampSoakCellKind::LoopCount;
    if (row == RampSoakLinkRow)
        return RampSoakCellKind::Link;
    // Rows 2..17 alternate: even rows are set values and odd rows are times. So rows 2 and 3
    // belong to step 0, and rows 16 and 17 to step 7.
    if (row >= 2 && row <= 17)
        return row % 2 == 0 ? RampSoakCellKind::SetValue : RampSoakCellKind::Time;
    return RampSoakCellKind::None;
}

std::string RampSoakHeadingText(int col, int row) {
    if (row == 0)
        return col >= 1 ? text::PatternPrefix + std::to_string(col - 1) : std::string();
    if (col != 0)
        return {};
    switch (RampSoakKindOfRow(row)) {
    case RampSoakCellKind::StepCount:
        return text::StepMax;
    case RampSoakCellKind::LoopCount:
        return text::LoopCount;
    case RampSoakCellKind::Link:
        return text::LinkPattern;
    case RampSoakCellKind::SetValue:
        // Row 2 gives set value 0 and row 16 gives set value 7.
        return text::SetValuePrefix + std::to_string((row - 2) / 2);
    case RampSoakCellKind::Time:
        // Row 3 gives execute time 0 and row 17 gives execute time 7.
        return text::ExecuteTimePrefix + std::to_string((row - 3) / 2);
    case RampSoakCellKind::None:
        break;
    }
    return {};
}

int RampSoakStepOfCell(int col, int row) {
    // Only meaningful for set-value and time rows. For example, col 2, row 5 gives
    // RampSoakStepsPerPattern * 1 + 1, step 1 of pattern 1.
    return RampSoakStepsPerPattern * (col - 1) + (row - 2) / 2;
}

std::string RampSoakCellText(const RampSoakProgram& p, int col, int row) {
    if (col < 1 || col >= RampSoakTableColumns)
        return {};
    const auto pattern = std::size_t(col - 1);
    // The step is worked out for every row but is used only in the set-value and time cases below.
    const auto step = std::size_t(RampSoakStepOfCell(col, row));
    switch (RampSoakKindOfRow(row)) {
    case RampSoakCellKind::StepCount:
        return std::to_string(p.PatternMaxStep[pattern]);
    case RampSoakCellKind::LoopCount:
        return std::to_string(p.PatternLoopCount[pattern]);
    case RampSoakCellKind::Link:
        return RampSoakLinkText(p.PatternLink[pattern]);
    case RampSoakCellKind::SetValue:
        return TenthsText(p.StepSetValue[step]);
    case RampSoakCellKind::Time:
        return RampSoakTimeText(p.StepTime[step]);
    case RampSoakCellKind::None:
        break;
    }
    return {};
}

} // namespace zu
