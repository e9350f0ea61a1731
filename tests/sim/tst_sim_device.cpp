// One controller of each family, from its side: identification, reads,
// writes and their refusals, unlock and command registers, the memories
// read one byte at a time, the ramp/soak program and the family-C security.
#include "sim/lib/sim_device.h"
#include "sim_test_util.h"

#include <QtTest>

using namespace zu::sim;
using namespace zu::sim::test;

namespace {

using Pdu = std::vector<std::uint8_t>;

// Sends one request addressed to the device's own address and flattens the optional reply, so a
// device that stays silent yields an empty vector; refusal() then reads it as 0 and readWord() as
// -1.
Pdu ask(Device& d, std::uint8_t function, std::uint16_t reg, std::uint16_t operand) {
    auto reply = d.handle({d.address(), function, reg, operand, 0});
    return reply ? *reply : Pdu{};
}

// Builds the six bytes of a normal reply to a function-6 write (address, 6, register high and low,
// value high and low); writes() needs the reply to match these exactly.
Pdu echoOf(const Device& d, std::uint16_t reg, std::uint16_t value) {
    return {
        d.address(),        6, std::uint8_t(reg >> 8), std::uint8_t(reg), std::uint8_t(value >> 8),
        std::uint8_t(value)};
}

// Exception code of a reply, 0 for a normal one.
int refusal(const Pdu& p) {
    // An exception reply is exactly three bytes with the top bit of the function byte set, and its
    // third byte is the code. For the family-A identification row "05 E7 01", 0xE7 has 0x80 set,
    // so the result is 1. Empty or longer replies give 0.
    return p.size() == 3 && (p[1] & 0x80) ? p[2] : 0;
}

// Decodes the i-th big-endian data word after the three leading reply bytes; for i = 2 it joins
// bytes 7 and 8. The caller must know the reply holds at least 5 + 2*i bytes, because nothing is
// checked here.
int word(const Pdu& p, int i) {
    return p[std::size_t(3 + 2 * i)] << 8 | p[std::size_t(4 + 2 * i)];
}

// A one-word read is answered with exactly 5 bytes (three leading bytes and one word). Anything
// else, whether a refusal or silence, gives -1, which no 16-bit word can equal, so tests can check
// for it with w >= 0.
int readWord(Device& d, std::uint16_t reg) {
    const Pdu p = ask(d, 3, reg, 1);
    return p.size() == 5 ? word(p, 0) : -1;
}

// True only for an exact echo, so both a refusal and a missing reply count as a failed write.
bool writes(Device& d, std::uint16_t reg, std::uint16_t value) {
    return ask(d, 6, reg, value) == echoOf(d, reg, value);
}

} // namespace

// QtTest runs each private slot as a test, and feeds each slot ending in _data to the slot of the
// same name, one run per row. Every test builds its own clock and devices, so no state carries
// over between slots.
class TestSimDevice : public QObject {
    Q_OBJECT
  private slots:
    void identification_data();
    void identification();
    void readsOutsideTheMapAreRefused();
    void writeEchoAndLimits();
    void unlockBeforeProtectedWrites_data();
    void unlockBeforeProtectedWrites();
    void comWriteDisabledRefusesWrites_data();
    void comWriteDisabledRefusesWrites();
    void commandRegisters();
    void parameterMemory_data();
    void parameterMemory();
    void familyAMemoryNeedsUnlock();
    void parameterMemoryWrite();
    void downloadOfAnUploadIsAccepted_data();
    void downloadOfAnUploadIsAccepted();
    void rampSoakMemoryFollowsProgramRegisters();
    void wholeProgramComesBackThroughBothMemories_data();
    void wholeProgramComesBackThroughBothMemories();
    void programRuns();
    void pvMovesTowardSv();
    void pvStatusFault();
    void lockStatusOfFamilyA();
    void addressSettingIsPendingUntilReplied();
    void factoryAdjustmentBlocks_data();
    void factoryAdjustmentBlocks();
    void securityLevels();
    void securityKeys();
    void broadcastWriteIsObeyedSilently();
};

// The family-A row is an exception reply, because 0xE7 is 0x67 with the top bit set. Families B
// and C answer with normal replies that differ only in their last three bytes.
void TestSimDevice::identification_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<QString>("reply");
    QTest::newRow("A refuses") << 'A' << "05 E7 01";
    QTest::newRow("B") << 'B' << "05 67 06 00 02 00 01 01 04";
    QTest::newRow("C") << 'C' << "05 67 06 00 02 00 02 02 07";
}

void TestSimDevice::identification() {
    QFETCH(char, family);
    QFETCH(QString, reply);
    zu::VirtualClock clock;
    Device d(family, 5, clock);
    // Each row uses address 5, which is why every expected reply starts with 05.
    QCOMPARE(show(ask(d, 0x67, 0x0012, 3)), reply);
}

void TestSimDevice::readsOutsideTheMapAreRefused() {
    zu::VirtualClock clock;
    Device a('A', 1, clock), b('B', 2, clock);
    QCOMPARE(refusal(ask(a, 3, 0x4767, 1)), int(exc::IllegalAddress)); // no program in A
    QCOMPARE(refusal(ask(b, 3, 0x4767, 1)), 0);
    QCOMPARE(refusal(ask(b, 3, 0x1000, 1)), int(exc::IllegalAddress));
    // Counts of 0 and 9 words are refused, while the 8-word block read further down is answered.
    QCOMPARE(refusal(ask(b, 3, 0x4700, 0)), int(exc::IllegalData));
    QCOMPARE(refusal(ask(b, 3, 0x4700, 9)), int(exc::IllegalData));
    QCOMPARE(refusal(ask(b, 0x10, 0x4700, 1)), int(exc::IllegalFunction));
    // Function 0x67 is answered at 0x0012 in the identification test but refused one register
    // higher.
    QCOMPARE(refusal(ask(b, 0x67, 0x0013, 3)), int(exc::IllegalAddress));
    // A block read across an undocumented word gives 0 for it.
    const Pdu block = ask(b, 3, 0x4728, 8);
    // 19 = 3 + 2 * 8: three leading bytes and eight words.
    QCOMPARE(block.size(), std::size_t(19));
    // Word 5 of a block that starts at 0x4728 is register 0x472D; word 2 is 0x472A.
    QCOMPARE(word(block, 5), 0);      // 0x472D
    QCOMPARE(word(block, 2), 0x0152); // firmware
}

void TestSimDevice::writeEchoAndLimits() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    QVERIFY(writes(b, 0x4701, 1234));
    QCOMPARE(readWord(b, 0x4701), 1234);
    // 0xFFF6 is -10 as a signed 16-bit word, so negative values travel in two's complement.
    QVERIFY(writes(b, 0x4705, 0xFFF6)); // range low -1.0
    QCOMPARE(readWord(b, 0x4705), 0xFFF6);
    QCOMPARE(refusal(ask(b, 6, 0x4701, 5000)), int(exc::IllegalData)); // above range high
    QCOMPARE(refusal(ask(b, 6, 0x4718, 18)), int(exc::IllegalData));   // no such input
    QCOMPARE(refusal(ask(b, 6, 0x4700, 1)), int(exc::IllegalAddress)); // PV is read-only
    QVERIFY(writes(b, 0x471E, 11));                                    // Not SV
    QCOMPARE(refusal(ask(b, 6, 0x471E, 2)), int(exc::IllegalData));
    // None of the refused writes above disturbed the value stored by the first write.
    QCOMPARE(readWord(b, 0x4701), 1234);
}

void TestSimDevice::unlockBeforeProtectedWrites_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<int>("unlock");
    QTest::addColumn<int>("reg");
    QTest::newRow("A PV offset") << 'A' << 0x471B << 0x4714;
    QTest::newRow("B RTD offset") << 'B' << 0x472A << 0x4732;
    QTest::newRow("C output type") << 'C' << 0x472A << 0x4730;
}

// Each row gives the family's unlock register and a register that needs it. A write to the guarded
// register fails before the unlock, and the unlock itself only accepts kUnlockWord.
void TestSimDevice::unlockBeforeProtectedWrites() {
    QFETCH(char, family);
    QFETCH(int, unlock);
    QFETCH(int, reg);
    zu::VirtualClock clock;
    Device d(family, 1, clock);
    const std::uint16_t r = std::uint16_t(reg), u = std::uint16_t(unlock);
    QCOMPARE(refusal(ask(d, 6, r, 3)), int(exc::IllegalCommand));
    QCOMPARE(refusal(ask(d, 6, u, 0x1234)), int(exc::IllegalData)); // not the unlock word
    QVERIFY(writes(d, u, kUnlockWord));
    QVERIFY(writes(d, r, 3));
    QCOMPARE(readWord(d, r), 3);
    // One unlock opens one write.
    QCOMPARE(refusal(ask(d, 6, r, 4)), int(exc::IllegalCommand));
    QVERIFY(writes(d, u, kUnlockWord));
    // The pending unlock is spent by whatever write comes next, even an unguarded one, so the
    // guarded write that follows is refused again.
    QVERIFY(writes(d, 0x4701, 500)); // an ordinary write uses it up as well
    QCOMPARE(refusal(ask(d, 6, r, 4)), int(exc::IllegalCommand));
    QCOMPARE(readWord(d, r), 3);
}

void TestSimDevice::comWriteDisabledRefusesWrites_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<int>("comWrite");
    QTest::newRow("A") << 'A' << 0x471A;
    QTest::newRow("B") << 'B' << 0x4726;
}

void TestSimDevice::comWriteDisabledRefusesWrites() {
    QFETCH(char, family);
    QFETCH(int, comWrite);
    zu::VirtualClock clock;
    Device d(family, 1, clock);
    // Writing 0 to the family's com-write register turns off later ordinary writes, but the
    // register itself still takes 1.
    QVERIFY(writes(d, std::uint16_t(comWrite), 0));
    QCOMPARE(refusal(ask(d, 6, 0x4701, 500)), int(exc::IllegalCommand));
    QVERIFY(writes(d, std::uint16_t(comWrite), 1)); // switching it on is always allowed
    QVERIFY(writes(d, 0x4701, 500));
}

void TestSimDevice::commandRegisters() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    QVERIFY(writes(b, 0x4701, 777));
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    // The unlock on the line before makes this PV-offset write possible, and sets up the reset
    // check below.
    QVERIFY(writes(b, 0x471D, 15)); // PV offset
    // A command needs the unlock word as its value, after an unlock.
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    // Even straight after an unlock, a command register refuses any value other than kUnlockWord.
    QCOMPARE(refusal(ask(b, 6, 0x474F, 1)), int(exc::IllegalData));
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    // Command 0x474F clears the PV offset back to 0 and leaves the set value at 777.
    QVERIFY(writes(b, 0x474F, kUnlockWord));
    QCOMPARE(readWord(b, 0x471D), 0);
    QCOMPARE(readWord(b, 0x4701), 777);
    // The unlock before 0x474F was spent by that command, so 0x474E is refused until a fresh
    // unlock.
    QCOMPARE(refusal(ask(b, 6, 0x474E, kUnlockWord)), int(exc::IllegalCommand));
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    // Command 0x474E puts the set value back to the factory 1000, unlike 0x474F above.
    QVERIFY(writes(b, 0x474E, kUnlockWord));
    QCOMPARE(readWord(b, 0x4701), 1000); // factory set value
}

void TestSimDevice::parameterMemory_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<int>("svOffset"); // where the set value sits in memory
    QTest::newRow("A") << 'A' << 0;
    QTest::newRow("B") << 'B' << 24;
    QTest::newRow("C") << 'C' << 24;
}

// The set value 0x0456 is stored big-endian in memory, so 0x04 lands at svOffset and 0x56 at
// svOffset + 1. Family A exposes the memory at 0x472F behind its unlock, and the others at 0x474C.
void TestSimDevice::parameterMemory() {
    QFETCH(char, family);
    QFETCH(int, svOffset);
    zu::VirtualClock clock;
    Device d(family, 1, clock);
    QVERIFY(writes(d, 0x4701, 0x0456));
    const std::uint16_t reg = family == 'A' ? 0x472F : 0x474C;
    if (family == 'A')
        QVERIFY(writes(d, 0x471B, kUnlockWord));
    // Every read returns index << 8 | byte. Starting every slot at -1 lets the check below catch
    // any index that 256 reads never visited.
    std::array<int, 256> image;
    image.fill(-1);
    for (int n = 0; n < 256; ++n) {
        const int w = readWord(d, reg);
        QVERIFY(w >= 0);
        image[std::size_t(w >> 8)] = w & 0xFF;
    }
    for (int i = 0; i < 256; ++i)
        QVERIFY2(image[std::size_t(i)] >= 0, "every index comes once in 256 reads");
    QCOMPARE(image[std::size_t(svOffset)], 0x04);
    QCOMPARE(image[std::size_t(svOffset + 1)], 0x56);
}

// A fresh family-A device starts its memory pointer at index 0. The first reads give 0x0003 and
// then 0x01E8, the two bytes 0x03 and 0xE8 of 1000 = 0x03E8.
void TestSimDevice::familyAMemoryNeedsUnlock() {
    zu::VirtualClock clock;
    Device a('A', 1, clock);
    QCOMPARE(refusal(ask(a, 3, 0x472F, 1)), int(exc::IllegalCommand));
    QVERIFY(writes(a, 0x471B, kUnlockWord));
    QCOMPARE(readWord(a, 0x472F), 0x0003); // index 0: high byte of the SV 1000
    QCOMPARE(readWord(a, 0x472F), 0x01E8);
}

void TestSimDevice::parameterMemoryWrite() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    // A memory write takes index << 8 | byte, and it needs its own unlock just as guarded register
    // writes do.
    QCOMPARE(refusal(ask(b, 6, 0x474C, 0x7C11)), int(exc::IllegalCommand));
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    QVERIFY(writes(b, 0x474C, 0x7C11)); // a byte no register holds
    QCOMPARE(b.memoryByte(0x7C), std::uint8_t(0x11));
    QVERIFY(writes(b, 0x472A, kUnlockWord));
    // Writing 5 at byte 14 changes input-type register 0x4718, so memory and registers share one
    // store.
    QVERIFY(writes(b, 0x474C, 0x0E05)); // byte 14: the input type
    QCOMPARE(readWord(b, 0x4718), 5);
    Device c('C', 1, clock);
    QVERIFY(writes(c, 0x472A, kUnlockWord));
    // Family C refuses byte 0x7C with IllegalAddress even after the unlock, where family B
    // accepted it.
    QCOMPARE(refusal(ask(c, 6, 0x474C, 0x7C11)), int(exc::IllegalAddress));
}

void TestSimDevice::downloadOfAnUploadIsAccepted_data() {
    QTest::addColumn<char>("family");
    QTest::newRow("A") << 'A';
    QTest::newRow("B") << 'B';
    QTest::newRow("C") << 'C';
}

void TestSimDevice::downloadOfAnUploadIsAccepted() {
    // The image one controller gives, written back register by register in
    // the order the program's download uses, is taken by another controller
    // without a refusal, and leaves it with the same settings.
    QFETCH(char, family);
    zu::VirtualClock clock;
    // Both devices share one clock; only the source is changed before its 256-byte image is copied
    // into m.
    Device source(family, 1, clock), target(family, 2, clock);
    const bool a = family == 'A';
    QVERIFY(writes(source, 0x4701, 1500));
    QVERIFY(writes(source, a ? 0x4708 : 0x470C, 123)); // Pb
    QVERIFY(writes(source, a ? 0x4715 : 0x4720, 5));   // alarm 1 mode
    QVERIFY(writes(source, a ? 0x4710 : 0x4718, 2));   // input
    std::array<int, 256> m{};
    for (int i = 0; i < 256; ++i)
        m[std::size_t(i)] = source.memoryByte(i);
    // w(k) joins bytes k and k+1 big-endian, the same layout as the set value in parameterMemory.
    auto w = [&](int k) { return m[std::size_t(k)] << 8 | m[std::size_t(k + 1)]; };
    std::vector<std::pair<int, int>> steps;
    if (a) {
        // Bit 0 of byte 10 is what goes into com-write register 0x471A in the last step. Forcing
        // it to 1 here, and writing the real bit only at the end, keeps every step in between from
        // being refused.
        steps = {{0x470F, (m[10] & 0x0F) | 1},
                 {0x4710, m[12]},
                 {0x4711, m[13]},
                 {0x4712, m[28]},
                 {0x4713, m[30]},
                 {0x470E, m[29]},
                 {0x4715, m[14]},
                 {0x4716, m[15]}};
        // Bytes 0..9 become the five words for 0x4701..0x4705; for i = 4 that is w(8) into 0x4705.
        for (int i = 0; i < 5; ++i)
            steps.push_back({0x4701 + i, w(2 * i)});
        for (int i = 0; i < 6; ++i)
            steps.push_back({0x4706 + i, w(16 + 2 * i)});
        steps.push_back({0x4731, m[11]});
        steps.push_back({0x471A, m[10] & 1});
    } else if (family == 'B') {
        // As with family A, bit 0 of byte 12 is forced on here, and its real value goes to
        // com-write register 0x4726 last.
        steps = {{0x4717, (m[12] & 0x7F) | 1},
                 {0x4718, m[14]},
                 {0x4719, m[15]},
                 {0x471A, m[19]},
                 {0x471B, m[48]},
                 {0x471C, m[49]},
                 {0x471D, w(56)},
                 {0x471E, m[13]},
                 {0x471F, m[51]},
                 {0x4720, m[16]},
                 {0x4721, m[17]},
                 {0x4722, m[18]},
                 {0x4701, w(24)},
                 {0x4704, w(20)},
                 {0x4705, w(22)}};
        for (int i = 0; i < 6; ++i)
            steps.push_back({0x4706 + i, w(2 * i)});
        // Bytes 26..35 become the words for 0x470C..0x4710.
        for (int i = 0; i < 5; ++i)
            steps.push_back({0x470C + i, w(26 + 2 * i)});
        steps.insert(steps.end(), {{0x4711, w(40)},
                                   {0x4712, w(42)},
                                   {0x4713, w(36)},
                                   {0x4714, w(38)},
                                   {0x1017, m[52]},
                                   {0x4756, m[179]}});
        // The bytes 0x7C..0x8F (20 of them) and 0xB4..0xDB (40) have no register of their own, so
        // they go through the memory register. Each one needs its own unlock, because an unlock
        // opens a single write.
        for (int k = 0x7C; k <= 0x8F; ++k)
            steps.insert(steps.end(),
                         {{0x472A, kUnlockWord}, {0x474C, k << 8 | m[std::size_t(k)]}});
        for (int k = 0xB4; k <= 0xDB; ++k)
            steps.insert(steps.end(),
                         {{0x472A, kUnlockWord}, {0x474C, k << 8 | m[std::size_t(k)]}});
        steps.push_back({0x4726, m[12] & 1});
    } else {
        // Family C has no trailing com-write step and no memory-byte writes, since it refuses such
        // bytes with IllegalAddress.
        steps = {{0x4717, (m[12] & 0x7F) | 1},
                 {0x4718, m[14]},
                 {0x4719, m[15]},
                 {0x471A, m[54]},
                 {0x471B, m[48]},
                 {0x471C, m[49]},
                 {0x471F, m[55]},
                 {0x4720, m[16]},
                 {0x4721, m[17]},
                 {0x4701, w(24)},
                 {0x4704, w(20)},
                 {0x4705, w(22)}};
        for (int i = 0; i < 4; ++i)
            steps.push_back({0x4706 + i, w(2 * i)});
        for (int i = 0; i < 5; ++i)
            steps.push_back({0x470C + i, w(26 + 2 * i)});
        steps.insert(steps.end(),
                     {{0x4711, w(40)}, {0x4712, w(42)}, {0x4713, w(36)}, {0x4714, w(38)}});
    }
    // Each step must come back as an exact echo, and a failure names the register in hex.
    for (auto [reg, value] : steps)
        QVERIFY2(writes(target, std::uint16_t(reg), std::uint16_t(value)),
                 qPrintable(QString::number(reg, 16)));
    // The steps write 0x470B, which on family B can queue an address and setting change; copying
    // an image must leave none pending.
    QVERIFY(!target.takePendingChange());
    // Success means all 256 bytes match the source, not just the four settings changed at the
    // start.
    for (int i = 0; i < 256; ++i)
        QCOMPARE(int(target.memoryByte(i)), m[std::size_t(i)]);
}

void TestSimDevice::rampSoakMemoryFollowsProgramRegisters() {
    zu::VirtualClock clock;
    Device c('C', 1, clock);
    // Step k's set value sits at 0x4780 + 2k and its time at 0x4781 + 2k, so step 9 uses 0x4792
    // and 0x4793.
    QVERIFY(writes(c, 0x4780 + 2 * 9, 0xFF9C)); // step 9: -10.0
    QVERIFY(writes(c, 0x4781 + 2 * 9, 900));    // 15:00
    QVERIFY(writes(c, 0x4767, 5));              // start pattern
    std::array<int, 256> image{};
    // The array starts at zeros, so this relies on 256 reads visiting every index, as
    // parameterMemory checks.
    for (int n = 0; n < 256; ++n) {
        const int w = readWord(c, 0x474D);
        image[std::size_t(w >> 8)] = w & 0xFF;
    }
    // Step 9 takes bytes 36..39 (four bytes per step): 0xFF, 0x9C for -100 and 0x03, 0x84 for 900.
    QCOMPARE(image[36], 0xFF);
    QCOMPARE(image[37], 0x9C);
    QCOMPARE(image[38], 900 >> 8);
    QCOMPARE(image[39], 900 & 0xFF);
    QCOMPARE(int(c.memoryByte(231)), 5); // the program header lives in parameter memory
    // 900 minutes is the longest time accepted; 901 is refused.
    QCOMPARE(refusal(ask(c, 6, 0x4781, 901)), int(exc::IllegalData));
    // 0x4778 is 0x4767 + 17, the first link register, and links only go up to 8.
    QCOMPARE(refusal(ask(c, 6, 0x4778, 9)), int(exc::IllegalData));
}

void TestSimDevice::wholeProgramComesBackThroughBothMemories_data() {
    QTest::addColumn<char>("family");
    QTest::newRow("B") << 'B';
    QTest::newRow("C") << 'C';
}

// Every one of the 153 program registers written, then both memories read
// from wherever their pointers stand: the header in bytes 231..255 of the
// parameter memory, each step's set value and time in the ramp/soak memory.
void TestSimDevice::wholeProgramComesBackThroughBothMemories() {
    QFETCH(char, family);
    zu::VirtualClock clock;
    Device d(family, 1, clock);
    // Moving the pointers off their start first checks that the 256-read image doesn't depend on
    // where reading begins.
    readWord(d, 0x474C); // the pointers start elsewhere than 0
    readWord(d, 0x474D);
    readWord(d, 0x474D);
    std::array<int, 153> value{};
    // Register 0x4767 + n takes: the start pattern at n = 0, last steps 0..7 at 1..8, loops 90..83
    // at 9..16, links at 17..24, then 64 pairs of set value and time. The total is 25 + 128 = 153.
    // For n = 84 the set value is (11004 % 11000) - 1999 = -1995, which is sent as 0xF835.
    for (int n = 0; n < 153; ++n) {
        if (n == 0)
            value[n] = 6; // start pattern
        else if (n <= 8)
            value[n] = (n * 3) % 8; // last steps
        else if (n <= 16)
            value[n] = 99 - n; // loops
        else if (n <= 24)
            value[n] = (n + 1) % 9; // links
        else if ((n - 25) % 2 == 0)
            value[n] = ((n * 131) % 11000 - 1999) & 0xFFFF; // set values, signed
        else
            value[n] = (n * 7) % 901; // minutes
        QVERIFY2(writes(d, std::uint16_t(0x4767 + n), std::uint16_t(value[n])),
                 qPrintable(QString::number(0x4767 + n, 16)));
    }
    // Collects index -> byte over 256 reads from one of the two memory registers.
    auto image = [&](std::uint16_t reg) {
        std::array<int, 256> bytes{};
        for (int i = 0; i < 256; ++i) {
            const int w = readWord(d, reg);
            bytes[std::size_t(w >> 8)] = w & 0xFF;
        }
        return bytes;
    };
    const auto memory = image(0x474C), steps = image(0x474D);
    // The 25 header registers fill bytes 231..255 of parameter memory in order.
    for (int n = 0; n <= 24; ++n)
        QCOMPARE(memory[std::size_t(231 + n)], value[n]);
    // Step k takes ramp/soak bytes 4k..4k+3. The last step, k = 63, takes bytes 252..255 and
    // registers value[151] and value[152].
    for (int k = 0; k < 64; ++k) {
        QCOMPARE(steps[std::size_t(4 * k)] << 8 | steps[std::size_t(4 * k + 1)], value[25 + 2 * k]);
        QCOMPARE(steps[std::size_t(4 * k + 2)] << 8 | steps[std::size_t(4 * k + 3)],
                 value[26 + 2 * k]);
    }
}

void TestSimDevice::programRuns() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    // Pattern 0 of the factory program: 100.0 over 10 min, then 150.0 over 20 min...
    QVERIFY(writes(b, 0x4719, 3)); // ramp/soak control
    // Once 3 is written to 0x4719, 0x472B reads 1 and bit 0x20 of 0x4717 is set.
    QCOMPARE(readWord(b, 0x472B), 1);
    QVERIFY(readWord(b, 0x4717) & 0x20);
    // Five minutes into the 10-minute first ramp, step 0x4765 is still 0 and the set value lies
    // part way up.
    clock.advance(5 * 60000);
    QCOMPARE(readWord(b, 0x4765), 0);
    const int sv = readWord(b, 0x472C);
    QVERIFY2(sv > 300 && sv < 1000, "half way up the first ramp");
    clock.advance(10 * 60000);
    QCOMPARE(readWord(b, 0x4765), 1);
    // At 15 minutes, step 0 has taken 10, so step 1 is 5 minutes into its 20: 15 minutes are left,
    // 900 seconds.
    QCOMPARE(readWord(b, 0x4763), 15 * 60); // seconds left in step 1
    QCOMPARE(readWord(b, 0x4764), 15);
    // Writing 3 to 0x4723 holds the program, so an hour later it is still in step 1; writing 1
    // lets it go on to the end.
    QVERIFY(writes(b, 0x4723, 3)); // hold
    clock.advance(60 * 60000);
    QCOMPARE(readWord(b, 0x4765), 1);
    QVERIFY(writes(b, 0x4723, 1));
    clock.advance(60 * 60000);
    QCOMPARE(readWord(b, 0x472B), 0); // ended: pattern 0 links to the end
}

void TestSimDevice::pvMovesTowardSv() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    QVERIFY(writes(b, 0x4701, 1500));
    // A fresh device starts near 250, within 2, and 30 steps of 5 s give it 150 s to reach 1500.
    int last = readWord(b, 0x4700);
    QVERIFY(std::abs(last - 250) <= 2);
    for (int s = 0; s < 30; ++s) {
        clock.advance(5000);
        const int pv = readWord(b, 0x4700);
        QVERIFY2(pv >= last - 2, "rises without jumps back");
        QVERIFY(pv <= 1502);
        last = pv;
    }
    QVERIFY2(std::abs(last - 1500) <= 5, "settles at the set value");
    // Writing 0 to 0x4723 stops control, and 300 s later the PV is back within 5 of 250.
    QVERIFY(writes(b, 0x4723, 0)); // stop: back toward the room
    clock.advance(300000);
    QVERIFY(std::abs(readWord(b, 0x4700) - 250) <= 5);
}

void TestSimDevice::pvStatusFault() {
    zu::VirtualClock clock;
    Device a('A', 1, clock), c('C', 2, clock);
    // The third field of the fault becomes the low bits of the PV word: 5 gives 0x8005 on family
    // A, which also shows 5 in 0x472B.
    a.faults().push_back({FaultKind::PvStatus, 1, 5});
    c.faults().push_back({FaultKind::PvStatus, 1, 3});
    QCOMPARE(readWord(a, 0x4700), 0x8005);
    QCOMPARE(readWord(a, 0x472B), 5);
    QCOMPARE(readWord(c, 0x4700), 0x8003);
}

void TestSimDevice::lockStatusOfFamilyA() {
    zu::VirtualClock clock;
    Device a('A', 1, clock);
    // Written values 0, 1 and 11 read back as 0, 2 and 4, while memory byte 11 keeps the value as
    // written. That is why the family-A download copies byte 11 to 0x4731.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 2}, {11, 4}};
    for (auto [written, read] : cases) {
        QVERIFY(writes(a, 0x4731, std::uint16_t(written)));
        QCOMPARE(readWord(a, 0x4731), read);
        QCOMPARE(int(a.memoryByte(11)), written);
    }
}

void TestSimDevice::addressSettingIsPendingUntilReplied() {
    zu::VirtualClock clock;
    Device b('B', 1, clock);
    // The echo is still built from address 1, since the device only moves to the new address once
    // takePendingChange hands the change over.
    const std::uint16_t value = 0x0543; // address 5, 38400 8N1 RTU
    QVERIFY(writes(b, 0x470B, value));
    QCOMPARE(b.address(), std::uint8_t(1)); // still the old one until the reply left
    const auto change = b.takePendingChange();
    QVERIFY(change);
    QCOMPARE(change->address, std::uint8_t(5));
    QCOMPARE(QString::fromStdString(settingText(change->setting)), "38400,8,N,1,RTU");
    // A value that is no address and setting is the alarm 3 lower limit.
    QVERIFY(writes(b, 0x470B, 0x00FA));
    QVERIFY(!b.takePendingChange());
    QCOMPARE(readWord(b, 0x470B), 0x00FA);
    // A write of 1 to 0x4722 leaves a request that takeSyncRequest then reports.
    QVERIFY(writes(b, 0x4722, 1));
    QVERIFY(b.takeSyncRequest());
}

// The blocks the hidden mode reads (kinds 20 and 21) hold the factory
// adjustments; a locked family-C device keeps them to itself.
void TestSimDevice::factoryAdjustmentBlocks_data() {
    QTest::addColumn<char>("family");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("value");
    QTest::newRow("A kind 20, RTD gain") << 'A' << 0x4720 << 8 << 2 << 11876;
    QTest::newRow("A kind 20, TC gain") << 'A' << 0x4720 << 8 << 6 << 10112;
    QTest::newRow("B kind 20, RTD gain") << 'B' << 0x4730 << 7 << 3 << 12034;
    QTest::newRow("C kind 20, TC offset") << 'C' << 0x4730 << 7 << 4 << 3;
    QTest::newRow("C kind 21, linear offset") << 'C' << 0x4737 << 2 << 0 << 0xFFFE;
    QTest::newRow("B kind 21, linear gain") << 'B' << 0x4737 << 2 << 1 << 9876;
}

// The reply must hold exactly count words, and the row's index picks the word compared with the
// expected adjustment.
void TestSimDevice::factoryAdjustmentBlocks() {
    QFETCH(char, family);
    QFETCH(int, reg);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, value);
    zu::VirtualClock clock;
    Device d(family, 1, clock);
    const Pdu block = ask(d, 3, std::uint16_t(reg), std::uint16_t(count));
    QCOMPARE(block.size(), std::size_t(3 + 2 * count));
    QCOMPARE(word(block, index), value);
    if (family == 'C') {
        // Once the PV,SV key is written, family C refuses the same block read, as securityLevels
        // also shows for level 2.
        QVERIFY(writes(d, 0x106D, 0x3333)); // PV,SV
        QCOMPARE(refusal(ask(d, 3, std::uint16_t(reg), std::uint16_t(count))),
                 int(exc::IllegalCommand));
    }
}

// 0x4751 reads level << 3 | key mask. A fresh device reads 8 << 3 | 7 = 71, and after the lock it
// reads 1 << 3 | 7 = 15.
void TestSimDevice::securityLevels() {
    zu::VirtualClock clock;
    Device c('C', 1, clock);
    QCOMPARE(readWord(c, 0x4751), 8 << 3 | 7); // Unlock All, three keys
    QVERIFY(writes(c, 0x106B, 42));            // the lock command: any value
    QCOMPARE(readWord(c, 0x4751), 1 << 3 | 7);
    QCOMPARE(refusal(ask(c, 6, 0x4701, 500)), int(exc::IllegalCommand));
    QCOMPARE(refusal(ask(c, 3, 0x4720, 8)), int(exc::IllegalCommand));   // parameters hidden
    QVERIFY(readWord(c, 0x4700) >= 0);                                   // PV still readable
    QCOMPARE(refusal(ask(c, 6, 0x106C, 0x9999)), int(exc::IllegalData)); // wrong key 2
    // A wrong key is refused and leaves the level where it was.
    QCOMPARE(readWord(c, 0x4751) >> 3, 1);
    // locked already: a value that is not key 1 is a wrong key, not a lock
    QCOMPARE(refusal(ask(c, 6, 0x106B, 0x1112)), int(exc::IllegalData));
    QCOMPARE(readWord(c, 0x4751) >> 3, 1);
    // Each key raises the level to its own value (key 3 gives 2, key 2 gives 4, key 1 gives 8),
    // and each level opens more registers.
    QVERIFY(writes(c, 0x106D, 0x3333)); // key 3: PV,SV
    QCOMPARE(readWord(c, 0x4751) >> 3, 2);
    QVERIFY(writes(c, 0x4701, 500));
    QCOMPARE(refusal(ask(c, 6, 0x4727, 1)), int(exc::IllegalCommand));
    QVERIFY(writes(c, 0x106C, 0x2222)); // key 2: Read All, SV,AT
    QCOMPARE(readWord(c, 0x4751) >> 3, 4);
    QVERIFY(writes(c, 0x4727, 1));
    QCOMPARE(refusal(ask(c, 6, 0x4718, 2)), int(exc::IllegalCommand));
    QCOMPARE(ask(c, 3, 0x4720, 8).size(), std::size_t(19));
    QVERIFY(writes(c, 0x106B, 0x1111)); // key 1: Unlock All
    QCOMPARE(readWord(c, 0x4751) >> 3, 8);
    QVERIFY(writes(c, 0x4718, 2));
}

void TestSimDevice::securityKeys() {
    zu::VirtualClock clock;
    Device c('C', 1, clock);
    // Writing the current key to a key register disables that key. A write of anything else while
    // the key is still active is refused.
    QCOMPARE(refusal(ask(c, 6, 0x106F, 0x1234)), int(exc::IllegalData)); // not key 2
    QVERIFY(writes(c, 0x106F, 0x2222));                                  // disables key 2
    // Key 2 is bit value 2 of the mask, so disabling it turns 7 into 5.
    QCOMPARE(readWord(c, 0x4751), 8 << 3 | 5);
    // While key 2 is disabled, any value written enables it again with that value as the new key,
    // so the old 0x2222 is refused afterwards.
    QVERIFY(writes(c, 0x106F, 0xABCD)); // enables it again with a new key
    QCOMPARE(readWord(c, 0x4751), 8 << 3 | 7);
    QVERIFY(writes(c, 0x106B, 0)); // lock
    QCOMPARE(refusal(ask(c, 6, 0x106C, 0x2222)), int(exc::IllegalData));
    QVERIFY(writes(c, 0x106C, 0xABCD));
    QCOMPARE(readWord(c, 0x4751) >> 3, 4);
    // With every key disabled the device is open.
    QVERIFY(writes(c, 0x106E, 0x1111));
    QVERIFY(writes(c, 0x106F, 0xABCD));
    QVERIFY(writes(c, 0x1070, 0x3333));
    QCOMPARE(readWord(c, 0x4751), 8 << 3);
    QCOMPARE(refusal(ask(c, 6, 0x106B, 0)), int(exc::IllegalCommand)); // nothing to lock with
    Device b('B', 2, clock);
    // Family B has no key registers at all, so 0x106B is an illegal address there.
    QCOMPARE(refusal(ask(b, 6, 0x106B, 0x1111)), int(exc::IllegalAddress));
}

void TestSimDevice::broadcastWriteIsObeyedSilently() {
    zu::VirtualClock clock;
    Device b('B', 9, clock);
    // Address 0 requests never get a reply, but the write still takes effect.
    QVERIFY(!b.handle({0, 6, 0x4701, 600, 0}));
    QCOMPARE(readWord(b, 0x4701), 600);
    QVERIFY(!b.handle({0, 3, 0x4701, 1, 0})); // a broadcast read means nothing
    QVERIFY(!b.handle({0, 6, 0x470B, 0x05A5, 0}));
    // A broadcast to 0x470B, even with a word that parses as an address and setting, queues no
    // address change.
    QVERIFY(!b.takePendingChange()); // one address for all would be useless
    QCOMPARE(b.counters.broadcasts, 2);
}

// Runs the tests without a GUI application, as no widgets are involved.
QTEST_GUILESS_MAIN(TestSimDevice)
#include "tst_sim_device.moc"
