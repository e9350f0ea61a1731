// Any bytes as a logged request, reply or stray chunk: the words the
// communication log makes of them. Checks that every frame gets words, that a
// reply is flagged as an error exactly when the program's own reply check
// refuses it, and that the text forms stay bounded.
#include "core/codec.h"
#include "device/frame_description.h"
#include "device/reply_check.h"
#include "fuzz/fuzz_support.h"

using namespace zu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    const std::uint8_t flags = in.byte();
    LoggedFrame f;
    f.rtu = flags & 1;
    f.direction = FrameDirection((flags >> 1) % 3);
    f.end = ReplyEnd((flags >> 3) % 4);
    f.expectReply = flags & 0x20;
    f.notSent = flags & 0x40;
    // A request as the program builds them, or any bytes.
    SentRequest asked;
    asked.rtu = f.rtu;
    asked.address = in.byte();
    static constexpr int functions[] = {0x03, 0x06, 0x67};
    asked.function = functions[in.byte() % 3];
    asked.reg = in.byte() << 8 | in.byte();
    asked.operand = asked.function == 0x06 ? (in.byte() << 8 | in.byte()) : 1 + in.byte() % 8;
    const bool built = !(flags & 0x80);
    f.request =
        built ? codec::BuildRequest(f.rtu, asked.address, asked.function, asked.reg, asked.operand)
              : TakeChunk<std::vector<std::uint8_t>>(in, 32);
    asked.frame = f.request;
    while (!in.empty() && f.bytes.size() < 300)
        f.bytes.push_back(in.byte());

    const FrameWords w = DescribeFrame(f);
    FUZZ_CHECK(!w.text.isEmpty() || (f.direction == FrameDirection::Sent && f.bytes.empty()));
    FUZZ_CHECK(w.address >= -1 && w.address <= 255);
    FUZZ_CHECK(FrameText(f).size() <= qsizetype(4 * f.bytes.size()));
    FUZZ_CHECK(w.text.size() < 2000);
    FUZZ_CHECK(LogLine(f).contains(FrameText(f)));
    if (built && f.direction == FrameDirection::Received && f.end != ReplyEnd::Overflow &&
        !f.bytes.empty()) {
        const CheckedReply c = CheckReply(asked, f.bytes.data(), int(f.bytes.size()), false);
        // Family A answers the identification with exception E7.
        const bool familyA =
            asked.function == 0x67 && c.kind == ReplyKind::Exception && c.function == 0xE7;
        const bool good = c.kind == ReplyKind::Read || c.kind == ReplyKind::Identify77 ||
                          (c.kind == ReplyKind::WriteEcho && c.echoMatches) || familyA;
        FUZZ_CHECK(w.error == !good);
        FUZZ_CHECK(w.address == asked.address);
    }
    return 0;
}
