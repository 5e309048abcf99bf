// Files with Windows share modes: open dispositions, access and share flags, write-through and
// the sequential hint, and the sharing violation (32) that every process of ours on the machine
// honours, whatever folders it runs with: a file another open holds without share-delete can be
// neither deleted, moved, replaced by a move, nor truncated by a new open (CreateAlways,
// TruncateExisting); a truncating open also needs share-write. Only regular files open: a folder, pipe or device
// gives 5 at once. Errors through GetLastError.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace plat {

enum class FileAccess : uint32_t { Read = 1, Write = 2, ReadWrite = 3 };

// Bits: what other opens of the same file are allowed while this one is held.
enum class FileShare : uint32_t { None = 0, Read = 1, Write = 2, ReadWrite = 3, Delete = 4 };
constexpr FileShare operator|(FileShare a, FileShare b) {
  return static_cast<FileShare>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasShare(FileShare set, FileShare bit) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bit)) != 0;
}

enum class FileDisposition : uint32_t {
  CreateNew,         // fails with 80 when the file exists
  CreateAlways,      // creates or truncates
  OpenExisting,      // fails with 2 when missing
  OpenAlways,        // opens or creates
  TruncateExisting,  // opens and truncates, fails with 2 when missing (needs write access)
};

// Append (FILE_APPEND_DATA): every write goes to the end of the file as it is at that moment, in
// one step with the write, whatever the position says; processes that all append to one file
// never overwrite each other's bytes.
enum class FileFlags : uint32_t { None = 0, WriteThrough = 1, Sequential = 2, Append = 4 };
constexpr FileFlags operator|(FileFlags a, FileFlags b) {
  return static_cast<FileFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool hasFlag(FileFlags set, FileFlags bit) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bit)) != 0;
}

enum class SeekFrom : uint32_t { Begin = 0, Current = 1, End = 2 };

// An open file; move-only, closes on destruction. A failed Open gives an object that is not
// open, with GetLastError() set (2, 3, 5, 32, 80, 87, 112). An open never waits.
class File {
 public:
  using Access = FileAccess;
  using Share = FileShare;
  using Disposition = FileDisposition;
  using Flags = FileFlags;

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  static File Open(const std::string& path, Access access, Share share, Disposition disposition,
                   Flags flags = Flags::None);

  bool isOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return isOpen(); }

  // ReadFile/WriteFile: true when the call succeeded (a read at the end gives *done == 0).
  // A write that fails part-way reports the bytes written and returns false.
  bool read(void* buffer, DWORD count, DWORD* done);
  // ReadFile with an OVERLAPPED offset: reads at `offset` in one call as read() does, and leaves
  // the file position where it was.
  bool readAt(int64_t offset, void* buffer, DWORD count, DWORD* done);
  bool write(const void* buffer, DWORD count, DWORD* done);
  // WriteFileGather: the pieces one after the other in one write, reported as write() does.
  struct Piece {
    const void* data;
    DWORD count;
  };
  bool writeGather(std::span<const Piece> pieces, DWORD* done);
  // New position, or -1 on failure.
  int64_t seek(int64_t offset, SeekFrom from = SeekFrom::Begin);
  int64_t position();
  int64_t size();
  // SetEndOfFile: the file ends at the current position.
  bool setEnd();
  // FlushFileBuffers.
  bool flush();
  // Asks the system to start writing `bytes` from `offset` to the disk and returns without
  // waiting for them: a later flush then has only the rest to wait for. False when the file
  // system cannot (nothing is lost; a flush still writes everything).
  bool startWriteBack(int64_t offset, int64_t bytes);
  // True when the file lives in memory only (a memory-backed folder): its page cache is the file
  // itself, kept page by page, and nothing is written to a disk.
  bool inMemory() const;
  // CloseHandle: false (with the error) when the final flush or close fails.
  bool close();
  // LockFileEx on the whole file, exclusive: an advisory lock that waits while another open
  // holds it and ends with unlock, close or the process. Writers of one shared file take it
  // around each read-modify-write so that none loses another's bytes.
  bool lock();
  bool unlock();

  // Descriptor for descriptor passing; the File keeps owning it.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  File(int fd, int shareLockFd, std::string path) : fd_(fd), lockFd_(shareLockFd), path_(std::move(path)) {}
  void reset();
  int fd_ = -1;
  int lockFd_ = -1;  // holds this open's share mode (see file_share_locks.h), or -1
  std::string path_;
};

// True when both paths name one existing file (the same device and inode), whatever links or
// spellings lead there; false when either does not exist.
bool SameFile(const std::string& a, const std::string& b);
// True while `path` names the very file `file` holds open: a writer that waited for a shared
// file's lock learns whether the file was replaced (renamed over) or deleted meanwhile.
bool StillNamedBy(const File& file, const std::string& path);
// True when `path` names a regular file (links followed).
bool IsRegularFile(const std::string& path);

// The whole of a file (a profile, a document, a firmware image), read through one open that
// shares read, write and delete: false with the error set when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* contents);

// DeleteFile: 32 while another open of the file does not share delete.
bool DeleteFile(const std::string& path);
// MoveFile: fails with 183 when the target exists (also one that appears while it moves); 32
// when the source, or for a folder a file inside it, is held without share-delete.
bool MoveFile(const std::string& from, const std::string& to);
// MoveFileEx with MOVEFILE_REPLACE_EXISTING: replaces the target in one step (rename); the
// replaced file is destroyed as by a delete, so a target held without share-delete refuses with
// 32 as the source does, and a target deleted meanwhile is simply not there. To another file
// system the source is copied and then deleted; a refused move (a source that cannot be deleted
// included) leaves both files as they were.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 1;
bool MoveFileEx(const std::string& from, const std::string& to, DWORD flags);
// CopyFile: keeps the mode bits (a copied program stays executable); failIfExists -> 80.
bool CopyFile(const std::string& from, const std::string& to, bool failIfExists);
bool CreateDirectory(const std::string& path);

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
// INVALID_FILE_ATTRIBUTES with GetLastError() 2 or 3 when missing.
DWORD GetFileAttributes(const std::string& path);

struct FoundFile {
  std::string name;  // file name without folder
  uint64_t size = 0;
  bool isDirectory = false;
  int64_t modified = 0;  // seconds since 1970
};
// FindFirstFile/FindNextFile: "folder/*.KVR"; '*' and '?' match case-insensitively, as file
// names do on the system the programs were written for. Sorted by name.
std::vector<FoundFile> FindFiles(const std::string& pattern);

// Case-insensitive wildcard match of one file name ('*', '?').
bool MatchFileName(const std::string& pattern, const std::string& name);

// A process that writes files calls this once at start: a write past the file-size limit
// (ulimit -f) then fails with ERROR_DISK_FULL, as a full disk does, instead of the signal
// ending the process.
void TreatFileSizeLimitAsDiskFull();

}  // namespace plat
