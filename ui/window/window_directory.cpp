// The published directory of top-level windows (see window_directory.h): encoding, writing this
// process's file, and the search through the files of the other live processes on the bus.
#include "ui/window/window_directory.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "ui/bus/message_bus_internal.h"
#include "ui/window/text_compare.h"
#include "ui/window/window_registry.h"

namespace ui {
namespace {

constexpr size_t kMaxText = 0xFFFF;

std::string DirectoryFolder() {
  std::string runtime = plat::RuntimeFolder();
  if (runtime.empty()) return "";
  std::string folder = runtime + "ui-windows/";
  return plat::CreateFolders(folder, 0700) ? folder : "";
}

template <typename T>
void Append(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  plat::File f = plat::File::Open(path, plat::FileAccess::Read,
                                  plat::FileShare::ReadWrite | plat::FileShare::Delete,
                                  plat::FileDisposition::OpenExisting);
  if (!f) return bytes;
  uint8_t buf[4096];
  DWORD got = 0;
  while (f.read(buf, sizeof buf, &got) && got > 0) bytes.insert(bytes.end(), buf, buf + got);
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temporary = path + ".new";
  {
    plat::File f = plat::File::Open(temporary, plat::FileAccess::Write, plat::FileShare::None,
                                    plat::FileDisposition::CreateAlways);
    DWORD done = 0;
    if (!f || !f.write(bytes.data(), static_cast<DWORD>(bytes.size()), &done) ||
        done != bytes.size() || !f.close()) {
      plat::DeleteFile(temporary);
      return false;
    }
  }
  return plat::MoveFileEx(temporary, path, plat::MOVEFILE_REPLACE_EXISTING);
}

// The slot a directory file is named for ("<slot>" or its staged "<slot>.new"); 0 for any other
// name.
uint32_t SlotOfFileName(const std::string& name) {
  const std::string digits = name.size() > 4 && name.compare(name.size() - 4, 4, ".new") == 0
                                 ? name.substr(0, name.size() - 4)
                                 : name;
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return static_cast<uint32_t>(std::stoul(digits));
}

// Removes the files of processes that left the bus without taking theirs away (killed, crashed,
// or ended): a process's file stands only while its slot is live. The folder is listed before
// the live slots, so that a file found was written by a process that had joined by then.
void RemoveFilesOfDeadSlots(const std::string& folder, uint32_t ownSlot) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  const std::vector<uint32_t> live = LiveBusSlots();
  for (const std::string& name : names) {
    const uint32_t slot = SlotOfFileName(name);
    if (slot == 0 || slot == ownSlot || std::find(live.begin(), live.end(), slot) != live.end()) continue;
    // A slot taken again since is the new owner's: its file stays.
    const auto bytes = ReadWholeFile(folder + name);
    WindowDirectory d;
    if (DecodeWindowDirectory(bytes.data(), bytes.size(), &d) && plat::IsProcessAlive(plat::ProcessRef{d.pid, d.startTime}))
      continue;
    plat::DeleteFile(folder + name);
  }
}

WindowDirectory SnapshotOfThisProcess() {
  WindowDirectory d;
  d.pid = plat::GetCurrentProcessId();
  if (auto self = plat::ProcessRefFromPid(d.pid)) d.startTime = self->startTime;
  for (const auto& w : AllWindowRecords()) {
    if (!IsTopLevel(*w) || w->destroyed) continue;
    d.windows.push_back({w->hwnd, w->className, w->text});
  }
  return d;
}

}  // namespace

std::vector<uint8_t> EncodeWindowDirectory(const WindowDirectory& directory) {
  std::vector<uint8_t> out;
  WindowDirectoryHeader h{kWindowDirectoryMagic, static_cast<uint32_t>(directory.windows.size()),
                          directory.pid, directory.startTime};
  Append(out, h);
  for (const auto& w : directory.windows) {
    std::string cls = w.className.substr(0, kMaxText);
    std::string title = w.title.substr(0, kMaxText);
    Append(out, WindowDirectoryEntry{w.hwnd, static_cast<uint16_t>(cls.size()),
                                     static_cast<uint16_t>(title.size())});
    out.insert(out.end(), cls.begin(), cls.end());
    out.insert(out.end(), title.begin(), title.end());
  }
  return out;
}

bool DecodeWindowDirectory(const uint8_t* data, size_t size, WindowDirectory* out) {
  WindowDirectoryHeader h;
  if (size < sizeof h) return false;
  std::memcpy(&h, data, sizeof h);
  if (h.magic != kWindowDirectoryMagic) return false;
  WindowDirectory d;
  d.pid = h.pid;
  d.startTime = h.startTime;
  size_t at = sizeof h;
  for (uint32_t i = 0; i < h.count; ++i) {
    WindowDirectoryEntry e;
    if (size - at < sizeof e) return false;
    std::memcpy(&e, data + at, sizeof e);
    at += sizeof e;
    if (size - at < size_t{e.classLength} + e.titleLength) return false;
    const char* text = reinterpret_cast<const char*>(data + at);
    d.windows.push_back({e.hwnd, std::string(text, e.classLength),
                         std::string(text + e.classLength, e.titleLength)});
    at += size_t{e.classLength} + e.titleLength;
  }
  if (at != size) return false;
  *out = std::move(d);
  return true;
}

bool WindowMatches(const std::string& className, const std::string& title,
                   const std::string& wantedClass, const std::string& wantedTitle) {
  if (!wantedClass.empty() && strcasecmp_portable(className, wantedClass) != 0) return false;
  return wantedTitle.empty() || strcasecmp_portable(title, wantedTitle) == 0;
}

void PublishWindowDirectory(uint32_t slot) {
  if (slot == 0) return;
  std::string folder = DirectoryFolder();
  if (folder.empty()) return;
  // One writer at a time, and the snapshot taken under the lock, so that the last file written
  // shows the latest state.
  static std::mutex lock;
  std::lock_guard guard(lock);
  static std::once_flag swept;
  std::call_once(swept, [&] { RemoveFilesOfDeadSlots(folder, slot); });
  WriteWholeFile(folder + std::to_string(slot), EncodeWindowDirectory(SnapshotOfThisProcess()));
}

HWND FindWindowOfOtherProcess(const std::string& className, const std::string& title,
                              uint32_t ownSlot, int32_t processId) {
  std::string folder = DirectoryFolder();
  if (folder.empty()) return 0;
  for (uint32_t slot : LiveBusSlots()) {
    if (slot == ownSlot) continue;
    auto bytes = ReadWholeFile(folder + std::to_string(slot));
    WindowDirectory d;
    if (!DecodeWindowDirectory(bytes.data(), bytes.size(), &d)) continue;
    // A file left by a dead process whose slot was taken again is not the new owner's.
    if (!plat::IsProcessAlive(plat::ProcessRef{d.pid, d.startTime})) continue;
    if (processId != 0 && d.pid != processId) continue;
    for (const auto& w : d.windows) {
      if (ProcessSlotOfWindow(w.hwnd) == slot &&
          WindowMatches(w.className, w.title, className, title)) {
        return w.hwnd;
      }
    }
  }
  return 0;
}

std::string TitleOfOtherProcessWindow(HWND hwnd, uint32_t ownSlot) {
  const uint32_t slot = ProcessSlotOfWindow(hwnd);
  const std::string folder = DirectoryFolder();
  if (folder.empty() || slot == 0 || slot == ownSlot) return {};
  const auto bytes = ReadWholeFile(folder + std::to_string(slot));
  WindowDirectory d;
  if (!DecodeWindowDirectory(bytes.data(), bytes.size(), &d)) return {};
  if (!plat::IsProcessAlive(plat::ProcessRef{d.pid, d.startTime})) return {};
  for (const auto& w : d.windows)
    if (w.hwnd == hwnd) return w.title;
  return {};
}

}  // namespace ui
