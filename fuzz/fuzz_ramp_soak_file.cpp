// Any bytes as a .r$s file, and as the two memories a controller's program is
// read from: the file's checks, the decode, the table's texts, the write
// sequence and the curve, which must stay inside its picture and end.
#include "device/ramp_soak_program.h"
#include "fuzz/fuzz_support.h"
#include "rampsoak/logic/ramp_soak_curve.h"
#include "rampsoak/logic/ramp_soak_table.h"

#include <algorithm>
#include <array>

using namespace zu;

namespace {

// Everything shown or sent of a program whose header is in range.
void Exercise(const RampSoakProgram& p) {
    // Every cell but the corner has a text.
    for (int col = 0; col < RampSoakTableColumns; ++col)
        for (int row = 0; row < RampSoakTableRows; ++row) {
            const bool blank =
                RampSoakHeadingText(col, row).empty() && RampSoakCellText(p, col, row).empty();
            FUZZ_CHECK(blank == (col == 0 && row == 0));
        }
    for (int n = 0; n < RampSoakWriteCount; ++n)
        FUZZ_CHECK(RampSoakWriteFor(p, n).reg == RampSoakFirstRegister + n);
    const RampSoakCurve curve = BuildRampSoakCurve(p);
    FUZZ_CHECK(curve.shown || curve.segments.empty());
    for (const CurveSegment& s : curve.segments) {
        FUZZ_CHECK(s.x1 >= 0 && s.x2 >= s.x1);
        FUZZ_CHECK(s.y1 >= 2 && s.y1 <= 92 && s.y2 >= 2 && s.y2 <= 92);
    }
    const RampSoakChain chain = WalkRampSoakChain(p);
    FUZZ_CHECK(!chain.patterns.empty() && chain.patterns.size() <= 8);
    FUZZ_CHECK(chain.lowest <= chain.highest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RampSoakProgram p;
    p.StartPattern = 3;
    const RampSoakProgram before = p;
    const RampSoakFileStatus status = ParseRampSoakFile({data, size}, &p);
    const bool marked = size == 285 && data[281] == 0x55 && data[282] == 0xAA &&
                        data[283] == 0x12 && data[284] == 0x34;
    if (status == RampSoakFileStatus::Ok) {
        FUZZ_CHECK(marked && RampSoakInRange(p));
        const auto again = EncodeRampSoakFile(p);
        FUZZ_CHECK(std::equal(again.begin(), again.end(), data));
        Exercise(p);
    } else {
        FUZZ_CHECK(status == RampSoakFileStatus::WrongContent && p == before);
    }

    // The same bytes as a controller's memories: the parameter memory first
    // (its bytes 231..255 hold the header), the ramp/soak memory after it.
    std::array<std::uint8_t, 256> memory{};
    RampSoakImage image{};
    for (std::size_t i = 0; i < size && i < 512; ++i)
        (i < 256 ? memory[i] : image[i - 256]) = data[i];
    RampSoakProgram read = DecodeRampSoak(memory, image);
    FUZZ_CHECK(EncodeRampSoakImage(read) == image);
    ClampRampSoakHeader(&read);
    FUZZ_CHECK(ClampRampSoakHeader(&read) == 0);
    Exercise(read);
    return 0;
}
