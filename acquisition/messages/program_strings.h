// The acquisition program's string table: every numbered text its messages, dialog titles and
// labels use, with the ids the code names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kx::acq {

// Ids the program's code names. Texts with a "%s" take the arguments of the box routines.
#define KX_ACQ_NAMED_STRINGS(X)            \
  X(cannotOpen, 0)                          \
  X(cannotRead, 1)                          \
  X(cannotWrite, 2)                         \
  X(cannotClose, 3)                         \
  X(cannotSeek, 4)                          \
  X(noDiskBufferMemory, 30)                 \
  X(noScreenBufferMemory, 33)               \
  X(compressorNotAnswering, 96)             \
  X(deviceNotResponding, 104)               \
  X(portNotAvailable, 118)                  \
  X(portOpenFailed, 142)                    \
  X(deviceDidNotStop, 162)                  \
  X(sizeTooLarge, 21)                       \
  X(sizeTooSmall, 22)                       \
  X(registerClassFailed, 40)                \
  X(couldNotOpenDevice, 41)                 \
  X(diskSpace, 47)                          \
  X(installResidentPart, 59)                \
  X(compressorNotStarted, 95)               \
  X(serverNotStarted, 107)                  \
  X(diskWriterNotStarted, 108)              \
  X(firstChannelEnabled, 109)               \
  X(cannotFindDriver, 119)                  \
  X(deviceAlreadyOpen, 124)                 \
  X(ethernetBytes, 138)                     \
  X(ethernetConnectFailed, 178)             \
  X(driverTooOld, 414)                      \
  X(takeOverQuestion, 421)                  \
  X(reconnectDevice, 422)                   \
  X(noWindowsFolder, 63)                    \
  X(turnPowerOff, 69)                       \
  X(channelsFollowSwitch, 72)               \
  X(burstGainTooHigh, 167)                  \
  X(burstGainReduce, 168)                   \
  X(noChannelSelected, 70)                  \
  X(usbChannelHelp, 428)                    \
  X(usbRateLimit, 424)                      \
  X(usbRateReduced, 426)                    \
  X(familyNotRecorded, 460)                 \
  X(channelsLimited, 461)                   \
  X(lineTooSlow, 462)                       \
  X(sideFileLeft, 488)                      \
  X(markWrittenAtEnd, 489)                  \
  X(markBeyondFullFile, 490)                \
  X(markNotWritten, 491)                    \
  X(markMovedToEnd, 492)

enum class StringId : std::uint32_t {
#define KX_ACQ_STRING_ENUM(name, id) name = id,
  KX_ACQ_NAMED_STRINGS(KX_ACQ_STRING_ENUM)
#undef KX_ACQ_STRING_ENUM
};

// Every id the code names, in table order.
std::span<const StringId> NamedStringIds();

struct ProgramString {
  std::uint32_t id;
  std::string_view text;
};
// The whole table.
std::span<const ProgramString> ProgramStrings();

// Puts the table into the process's string table (the window layer's LoadString).
void RegisterProgramStrings();

}  // namespace kx::acq
