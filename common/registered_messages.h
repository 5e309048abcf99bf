// Names of the registered messages that programs of the suite exchange, and the values they carry.
//
// Registered messages have the same id in every process; they are registered by these names
// (without an instance code).
#pragma once

#include <cstdint>
#include <string_view>

namespace kx {

inline constexpr std::string_view kKivrelSlaveMessage = "KivrelSlave";      // menu command ids
inline constexpr std::string_view kKivrelPercentMessage = "KivrelPercent";  // file fill state
inline constexpr std::string_view kKivrelFullMessage = "KivrelFull";        // file full / failed
inline constexpr std::string_view kKivrelAlarmMessage = "KivrelAlarm";      // from outside
inline constexpr std::string_view kKivrelUpdateMessage = "KivrelUpdate";    // header published
inline constexpr std::string_view kKivrelExitMessage = "KivrelExit";        // header withdrawn
inline constexpr std::string_view kKivrelSyncMessage = "KivrelSync";        // playback windows
inline constexpr std::string_view kKivrelCmdMessage = "KivrelCmd";
inline constexpr std::string_view kKivrelTimeMessage = "KivrelTime";

// Acquisition menu command ids carried by KivrelSlave (wParam; lParam 0, except 1300 which
// carries the acquisition program's window).
namespace AcqCommand {
inline constexpr std::uint32_t Open = 101;
inline constexpr std::uint32_t OpenReferenceFile = 102;
inline constexpr std::uint32_t Close = 103;
inline constexpr std::uint32_t Record = 105;
inline constexpr std::uint32_t Stop = 106;
inline constexpr std::uint32_t SampleRate = 202;
inline constexpr std::uint32_t Channels = 203;
inline constexpr std::uint32_t ChannelSettings = 204;
inline constexpr std::uint32_t FixedCalibration = 205;  // runs as 249
inline constexpr std::uint32_t InsertCommentedMark = 208;
inline constexpr std::uint32_t Compression = 209;
inline constexpr std::uint32_t UserPalette = 307;
inline constexpr std::uint32_t Grow = 502;
inline constexpr std::uint32_t Shrink = 505;
inline constexpr std::uint32_t WaveformDown10 = 508;
inline constexpr std::uint32_t WaveformUp10 = 510;
inline constexpr std::uint32_t Grids = 1065;
inline constexpr std::uint32_t ScrollMode = 1067;
inline constexpr std::uint32_t OscilloscopeMode = 1068;
inline constexpr std::uint32_t Command1069 = 1069;  // no item in the acquisition menu
inline constexpr std::uint32_t AcquisitionClosing = 1300;
inline constexpr std::uint32_t ToolbarClosing = 1301;
}  // namespace AcqCommand

// KivrelAlarm codes (wParam).
namespace AlarmCode {
inline constexpr std::uint32_t Alarm = 256;
inline constexpr std::uint32_t DeviceQuit = 257;
inline constexpr std::uint32_t Reset = 258;
inline constexpr std::uint32_t RecordingGrown = 259;  // memory-card edition, lParam 0
}  // namespace AlarmCode

}  // namespace kx
