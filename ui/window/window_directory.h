// Internal to the window layer: the directory of top-level windows that every process on the
// message bus publishes, so that FindWindow finds the windows of other processes of the user.
//
// One file per bus slot, "<slot>" in RuntimeFolder()/ui-windows/ (0700), replaced as a whole
// (written beside and renamed) whenever a top-level window of the process is created,
// destroyed or renamed. Layout, little-endian:
//
//   offset size  field
//   0      4     magic "KXWD" (0x4457584B)
//   4      4     entry count
//   8      4     process id of the publisher
//   12     8     its start time (with the pid: the identity a reader checks is still alive)
//   20     ...   entries: u32 window handle, u16 class length, u16 title length, class bytes,
//                title bytes
//
// Example: one window 0x00100001 of class "Box" titled "Hi" by pid 7 started at 9:
//   4B 58 57 44  01 00 00 00  07 00 00 00  09 00 00 00 00 00 00 00
//   01 00 10 00  03 00  02 00  42 6F 78  48 69
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

#pragma pack(push, 1)
struct WindowDirectoryHeader {
  uint32_t magic;
  uint32_t count;
  int32_t pid;
  uint64_t startTime;
};
struct WindowDirectoryEntry {
  uint32_t hwnd;
  uint16_t classLength;
  uint16_t titleLength;
};
#pragma pack(pop)
static_assert(sizeof(WindowDirectoryHeader) == 20);
static_assert(offsetof(WindowDirectoryHeader, count) == 4);
static_assert(offsetof(WindowDirectoryHeader, pid) == 8);
static_assert(offsetof(WindowDirectoryHeader, startTime) == 12);
static_assert(sizeof(WindowDirectoryEntry) == 8);
static_assert(offsetof(WindowDirectoryEntry, classLength) == 4);
static_assert(offsetof(WindowDirectoryEntry, titleLength) == 6);

inline constexpr uint32_t kWindowDirectoryMagic = 0x4457584B;  // "KXWD"

struct DirectoryWindow {
  HWND hwnd = 0;
  std::string className;
  std::string title;
};

struct WindowDirectory {
  int32_t pid = 0;
  uint64_t startTime = 0;
  std::vector<DirectoryWindow> windows;
};

std::vector<uint8_t> EncodeWindowDirectory(const WindowDirectory& directory);
// False for anything malformed (short, wrong magic, lengths past the end).
bool DecodeWindowDirectory(const uint8_t* data, size_t size, WindowDirectory* out);

// FindWindow's match: class names and titles compare without regard to case; an empty class
// or title matches any.
bool WindowMatches(const std::string& className, const std::string& title,
                   const std::string& wantedClass, const std::string& wantedTitle);

// Writes this process's directory under its bus slot (nothing when the process is not on the
// bus: slot 0).
void PublishWindowDirectory(uint32_t slot);
// The first top-level window of another live process on the bus (of process `processId` when it
// is not 0) that matches; 0 when none.
HWND FindWindowOfOtherProcess(const std::string& className, const std::string& title,
                              uint32_t ownSlot, int32_t processId = 0);
// The title of a top-level window of another live process on the bus; "" when it is unknown.
std::string TitleOfOtherProcessWindow(HWND hwnd, uint32_t ownSlot);

}  // namespace ui
