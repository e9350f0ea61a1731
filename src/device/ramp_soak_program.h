#pragma once
// A ramp/soak program as the PC holds it: up to eight patterns of up to eight
// steps, the 153 device registers it occupies (0x4767..0x47FF, one function-06
// write each), its decode from the two read-back images, and the .r$s table
// file (285 bytes, marker 55 AA 12 34 at the end).
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zu {

inline constexpr int RampSoakPatterns = 8;
inline constexpr int RampSoakStepsPerPattern = 8;
inline constexpr int RampSoakSteps = RampSoakPatterns * RampSoakStepsPerPattern;
inline constexpr int RampSoakProgEnd = 8;       // PatternLink value: program end
inline constexpr int RampSoakMaxLoopCount = 99; // runs after the first
inline constexpr int RampSoakMaxStepTime = 900; // minutes, 15:00
inline constexpr int RampSoakWriteCount = 153;
inline constexpr std::uint16_t RampSoakFirstRegister = 0x4767;
inline constexpr int RampSoakImageSize = 256;
inline constexpr int RampSoakFileSize = 285;
// Where the program's header sits in the parameter memory (0x474C).
inline constexpr int RampSoakHeaderOffset = 231;

struct RampSoakProgram {
    int StartPattern = 0;
    std::array<int, RampSoakPatterns> PatternMaxStep{};
    std::array<int, RampSoakPatterns> PatternLoopCount{};
    std::array<int, RampSoakPatterns> PatternLink{};
    // k = 8 * pattern + step; set values in tenths, times in minutes
    std::array<int, RampSoakSteps> StepSetValue{};
    std::array<int, RampSoakSteps> StepTime{};

    bool operator==(const RampSoakProgram&) const = default;
};

using RampSoakImage = std::array<std::uint8_t, RampSoakImageSize>;

struct RegisterWrite {
    std::uint16_t reg = 0;
    std::uint16_t value = 0;
};

// Register and value of write step n (0..152); values are sent as their low
// 16 bits, so -25.5 goes out as 0xFF01.
RegisterWrite RampSoakWriteFor(const RampSoakProgram& program, int step);

// The program from a device read: bytes 231..255 of the parameter memory hold
// the start pattern, step counts, loop counts and links; the ramp/soak image
// holds set value and time of each step, high byte first, set values signed.
// The header bytes are taken as they came (see ClampRampSoakHeader).
RampSoakProgram DecodeRampSoak(std::span<const std::uint8_t> parameterMemory,
                               const RampSoakImage& rampSoakImage);
// The image as the controller serves it, for a program (the inverse of the
// step part of DecodeRampSoak).
RampSoakImage EncodeRampSoakImage(const RampSoakProgram& program);

// A controller's memory may hold anything: the start pattern, step counts and
// links, which index the steps and patterns, are brought into their ranges.
// Returns how many of them had to be changed.
int ClampRampSoakHeader(RampSoakProgram* program);
// The header indexes nothing beyond the program. Loop counts and times are
// kept as a controller holds them, so a program read can be saved and loaded
// again whatever its memory held.
bool RampSoakInRange(const RampSoakProgram& program);

// The table's texts of a step time ("01:30") and a link ("Pattern 3",
// "Prog End"); set values are TenthsText ("123.4", "-0.5").
std::string RampSoakTimeText(int minutes);
std::string RampSoakLinkText(int link);

enum class RampSoakFileStatus {
    Ok,
    CannotOpen,   // cannot be opened, measured or read
    WrongContent, // not 285 bytes, no marker, or a value no controller holds
};

std::array<std::uint8_t, RampSoakFileSize> EncodeRampSoakFile(const RampSoakProgram& program);
// Ok fills *program; anything else leaves it untouched. Step counts above 7,
// loop counts above 99, links above 8, a start pattern above 7 or step times
// above 900 are refused as WrongContent before they could index anything.
RampSoakFileStatus ParseRampSoakFile(std::span<const std::uint8_t> file, RampSoakProgram* program);
RampSoakFileStatus LoadRampSoakFile(const QString& path, RampSoakProgram* program);
// Replaces the file atomically; false when it could not be written.
bool SaveRampSoakFile(const QString& path, const RampSoakProgram& program, QString* why = nullptr);

} // namespace zu
