#pragma once
// The program as the table ProgTable shows it: 9 columns (the row names, then
// patterns 0..7) by 20 rows (the pattern names, "Step Max.", a set value and
// an execute time for each of the eight steps, "Loop Count", "Link Pattern").
// Row 0 and column 0 are fixed.
#include "device/ramp_soak_program.h"

#include <string>

namespace zu {

inline constexpr int RampSoakTableColumns = 9;
inline constexpr int RampSoakTableRows = 20;
inline constexpr int RampSoakStepCountRow = 1;
inline constexpr int RampSoakLoopCountRow = 18;
inline constexpr int RampSoakLinkRow = 19;

// The kinds of cells the editor tells apart; the editor keeps its content
// while the selection stays within one kind.
enum class RampSoakCellKind { None, StepCount, LoopCount, Link, Time, SetValue };
RampSoakCellKind RampSoakKindOfRow(int row);

// The text of a fixed cell (row 0 or column 0); empty for the others.
std::string RampSoakHeadingText(int col, int row);
// The text of a value cell (col 1..8, row 1..19) for the program.
std::string RampSoakCellText(const RampSoakProgram& program, int col, int row);
// Step index k of the set-value or time row `row` in column `col`.
int RampSoakStepOfCell(int col, int row);

} // namespace zu
