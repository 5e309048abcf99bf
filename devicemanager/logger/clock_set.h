// Setting a stand-alone logger's clock: the instrument keeps UTC, answers "Q0" with its time as
// "m/d/yyyy h:m:s", and takes a new time as three commands of two-digit fields:
// "I" year (last two digits) month, "J" day hour, "K" minute second.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kx::dm {

inline constexpr char kClockQueryCommand[] = "Q0";
inline constexpr int kClockQueryPauseMs = 300;

// The three commands that set the instrument's clock to the UTC instant `utc`.
std::array<std::string, 3> ClockSetCommands(std::chrono::sys_seconds utc);

// The instrument's answer to "Q0" (blanks and control characters around it allowed) as a UTC
// instant; nothing when it is not a valid date and time of that form.
std::optional<std::chrono::sys_seconds> ParseInstrumentTime(std::string_view reply);

// The instrument's answer to "Q0" as local time text ("Invalid Time" when it does not parse).
// pcLocal and utcNow are two readings of the PC's clock taken one after the other: the offset
// between them is taken in whole minutes, so the time that passed between the readings does not
// show the instrument a second early.
std::string InstrumentTimeText(std::string_view reply, double pcLocal, double utcNow);

// The question before setting the clock (lines broken as line feed + carriage return).
std::string ClockQuestionText(const std::string& pcTime, const std::string& instrumentTime);

inline constexpr char kInvalidTime[] = "Invalid Time";

}  // namespace kx::dm
