/*
 * Moves a ramp/soak program between its PC form and three others: the register writes that send
 * it, the two read-back buffers and the .r$s file. DecodeRampSoak takes the header from the
 * parameter memory and the steps from the image. ParseRampSoakFile lays the file's header out as
 * parameter memory, so a file goes through the same decode as a device read. ClampRampSoakHeader
 * and RampSoakInRange keep the header's indexes in range; a file that needs clamping is refused.
 */
#include "device/ramp_soak_program.h"

#include "core/codec.h"
#include "core/file_write.h"
#include "core/texts.h"

#include <QFile>

#include <algorithm>

namespace zu {

namespace {

// 25 bytes: 1 + 3 * 8.
constexpr int kHeaderBytes = 1 + 3 * RampSoakPatterns; // start pattern, then three rows
// File layout: bytes 0..23 hold the three header rows, 24..279 the 256-byte step image, 280 the
// start pattern and 281..284 the marker, which makes 285.
constexpr int kFileStepsOffset = 24;
constexpr int kFileStartOffset = 280;
constexpr std::array<std::uint8_t, 4> kMarker{0x55, 0xAA, 0x12, 0x34};

// The four bytes of step k in the image and in the file.
void PutStep(std::uint8_t* at, int setValue, int time) {
    // Only the low 16 bits go out, high byte first, so a set value of -255 is written as FF 01.
    at[0] = std::uint8_t(setValue >> 8);
    at[1] = std::uint8_t(setValue);
    at[2] = std::uint8_t(time >> 8);
    at[3] = std::uint8_t(time);
}

void TakeSteps(const std::uint8_t* steps, RampSoakProgram& p) {
    for (int k = 0; k < RampSoakSteps; ++k) {
        const std::uint8_t* at = steps + 4 * k;
        // Set values are sign-extended (FF 01 gives -255). Times stay unsigned, 0..65535.
        p.StepSetValue[std::size_t(k)] = std::int16_t(std::uint16_t(at[0] << 8 | at[1]));
        p.StepTime[std::size_t(k)] = at[2] << 8 | at[3];
    }
}

} // namespace

RegisterWrite RampSoakWriteFor(const RampSoakProgram& p, int step) {
    RegisterWrite w;
    // Step 0 is the start pattern and 1..8, 9..16 and 17..24 the three header rows. 25..152 are
    // set value and time pairs, so step 27 is step 1's set value at register 0x4782.
    w.reg = std::uint16_t(RampSoakFirstRegister + step);
    int value = 0;
    if (step == 0) {
        value = p.StartPattern;
    } else if (step <= 8) {
        value = p.PatternMaxStep[std::size_t(step - 1)];
    } else if (step <= 16) {
        value = p.PatternLoopCount[std::size_t(step - 9)];
    } else if (step <= 24) {
        value = p.PatternLink[std::size_t(step - 17)];
    } else if (step < RampSoakWriteCount) {
        const auto k = std::size_t((step - 25) / 2);
        value = (step - 25) % 2 == 0 ? p.StepSetValue[k] : p.StepTime[k];
    }
    // A step beyond the last write leaves value 0.
    w.value = std::uint16_t(value);
    return w;
}

RampSoakProgram DecodeRampSoak(std::span<const std::uint8_t> parameterMemory,
                               const RampSoakImage& rampSoakImage) {
    const auto header = [&](int i) -> int {
        const std::size_t at = std::size_t(RampSoakHeaderOffset + i);
        // Bytes past the end of a short memory read as 0.
        return at < parameterMemory.size() ? parameterMemory[at] : 0;
    };
    RampSoakProgram p;
    p.StartPattern = header(0);
    for (int i = 0; i < RampSoakPatterns; ++i) {
        p.PatternMaxStep[std::size_t(i)] = header(1 + i);
        p.PatternLoopCount[std::size_t(i)] = header(9 + i);
        p.PatternLink[std::size_t(i)] = header(17 + i);
    }
    TakeSteps(rampSoakImage.data(), p);
    return p;
}

RampSoakImage EncodeRampSoakImage(const RampSoakProgram& p) {
    RampSoakImage image{};
    for (int k = 0; k < RampSoakSteps; ++k)
        PutStep(image.data() + 4 * k, p.StepSetValue[std::size_t(k)], p.StepTime[std::size_t(k)]);
    return image;
}

int ClampRampSoakHeader(RampSoakProgram* p) {
    int changed = 0;
    const auto clamp = [&changed](int& v, int hi) {
        const int c = std::clamp(v, 0, hi);
        // Each value that had to move counts once.
        changed += c != v;
        v = c;
    };
    clamp(p->StartPattern, RampSoakPatterns - 1);
    for (int i = 0; i < RampSoakPatterns; ++i) {
        clamp(p->PatternMaxStep[std::size_t(i)], RampSoakStepsPerPattern - 1);
        // Links may reach 8, which means program end.
        clamp(p->PatternLink[std::size_t(i)], RampSoakProgEnd);
    }
    return changed;
}

bool RampSoakInRange(const RampSoakProgram& p) {
    // Works on a copy, so the caller's program is never changed.
    RampSoakProgram clamped = p;
    return ClampRampSoakHeader(&clamped) == 0;
}

std::string RampSoakTimeText(int minutes) {
    // For 90 minutes this gives 1 and 30, "01:30".
    return codec::FormatDigits(minutes / 60, 2) + ':' + codec::FormatDigits(minutes % 60, 2);
}

std::string RampSoakLinkText(int link) {
    return link == RampSoakProgEnd ? text::ProgEnd : text::PatternPrefix + std::to_string(link);
}

std::array<std::uint8_t, RampSoakFileSize> EncodeRampSoakFile(const RampSoakProgram& p) {
    std::array<std::uint8_t, RampSoakFileSize> file{};
    for (int i = 0; i < RampSoakPatterns; ++i) {
        file[std::size_t(i)] = std::uint8_t(p.PatternMaxStep[std::size_t(i)]);
        file[std::size_t(8 + i)] = std::uint8_t(p.PatternLoopCount[std::size_t(i)]);
        file[std::size_t(16 + i)] = std::uint8_t(p.PatternLink[std::size_t(i)]);
    }
    const RampSoakImage image = EncodeRampSoakImage(p);
    std::copy(image.begin(), image.end(), file.begin() + kFileStepsOffset);
    // The start pattern sits after the steps in the file, not first as in memory.
    file[kFileStartOffset] = std::uint8_t(p.StartPattern);
    std::copy(kMarker.begin(), kMarker.end(), file.begin() + kFileStartOffset + 1);
    return file;
}

RampSoakFileStatus ParseRampSoakFile(std::span<const std::uint8_t> file, RampSoakProgram* program) {
    // The marker is read only once the size matched, so the read stays inside the file.
    if (file.size() != std::size_t(RampSoakFileSize) ||
        !std::equal(kMarker.begin(), kMarker.end(), file.begin() + kFileStartOffset + 1))
        return RampSoakFileStatus::WrongContent;
    // The file's header bytes laid out as the parameter memory holds them, so
    // a file is decoded exactly as a device read is.
    std::array<std::uint8_t, RampSoakHeaderOffset + kHeaderBytes> memory{};
    // The start pattern moves to the header's first byte and the 24 row bytes follow it, as
    // DecodeRampSoak reads them.
    memory[RampSoakHeaderOffset] = file[kFileStartOffset];
    std::copy(file.begin(), file.begin() + kHeaderBytes - 1,
              memory.begin() + RampSoakHeaderOffset + 1);
    RampSoakImage image;
    std::copy(file.begin() + kFileStepsOffset, file.begin() + kFileStartOffset, image.begin());
    const RampSoakProgram p = DecodeRampSoak(memory, image);
    // Only the header's indexes are checked here. On failure *program keeps what it held.
    if (!RampSoakInRange(p))
        return RampSoakFileStatus::WrongContent;
    *program = p;
    return RampSoakFileStatus::Ok;
}

RampSoakFileStatus LoadRampSoakFile(const QString& path, RampSoakProgram* program) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.isSequential())
        return RampSoakFileStatus::CannotOpen;
    // A size that is not exact is refused before reading.
    if (f.size() != RampSoakFileSize)
        return RampSoakFileStatus::WrongContent;
    // One byte more than a valid file, so a file that grew meanwhile shows.
    const QByteArray data = f.read(RampSoakFileSize + 1);
    // A short read without a device error falls through; ParseRampSoakFile then refuses it by its
    // size, as it does a file that grew.
    if (data.size() < RampSoakFileSize && f.error() != QFileDevice::NoError)
        return RampSoakFileStatus::CannotOpen;
    return ParseRampSoakFile(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())},
        program);
}

bool SaveRampSoakFile(const QString& path, const RampSoakProgram& program, QString* why) {
    const auto bytes = EncodeRampSoakFile(program);
    return WriteFileAtomically(
        path, QByteArray(reinterpret_cast<const char*>(bytes.data()), RampSoakFileSize), why);
}

} // namespace zu
