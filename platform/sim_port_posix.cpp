// Simulated serial ports on POSIX: a pty pair, a "COMn" link to its slave, and the side record
// "COMn.lines" (a small shared file mapping) for the modem lines. The simulator keeps a shared
// flock on the record while it lives; an opener that can take the record exclusively knows the
// simulator is gone (its pty number may already serve someone else's terminal).
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/folder_lock.h"
#include "platform/folders.h"
#include "platform/interrupted.h"
#include "platform/last_error.h"
#include "platform/serial_internal.h"
#include "platform/serial_port.h"
#include "platform/sim_port.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

// The side record. Little-endian, shared between processes through the file mapping.
struct SimLinesRecord {
  uint32_t magic;            // 'KXSL'
  uint32_t version;          // 1
  uint32_t instrumentLines;  // MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON
  uint32_t hostLines;        // SIM_DTR | SIM_RTS | SIM_BREAK
};
static_assert(sizeof(SimLinesRecord) == 16);
constexpr uint32_t kMagic = 0x4C53584B;

SimLinesRecord* record(void* map) { return static_cast<SimLinesRecord*>(map); }

std::atomic_ref<uint32_t> field(uint32_t& f) { return std::atomic_ref<uint32_t>(f); }

void* mapRecord(int fd) {
  void* map = mmap(nullptr, sizeof(SimLinesRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return map == MAP_FAILED ? nullptr : map;
}

}  // namespace

// ---- SimLines ---------------------------------------------------------------------------------

std::unique_ptr<SimLines> SimLines::attach(const std::string& recordPath) {
  const int fd = sys().open(recordPath.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st {};
  // An exclusive lock we can take means no simulator holds the record.
  const bool stale = sys().flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (stale || sys().fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(SimLinesRecord))) {
    sys().close(fd);
    return nullptr;
  }
  void* map = mapRecord(fd);
  if (!map || record(map)->magic != kMagic) {
    if (map) munmap(map, sizeof(SimLinesRecord));
    sys().close(fd);
    return nullptr;
  }
  return std::unique_ptr<SimLines>(new SimLines(map, fd));
}

SimLines::~SimLines() {
  munmap(map_, sizeof(SimLinesRecord));
  sys().close(fd_);
}

DWORD SimLines::instrumentLines() const { return field(record(map_)->instrumentLines).load(); }
void SimLines::setInstrumentLines(DWORD msBits) { field(record(map_)->instrumentLines).store(msBits); }
DWORD SimLines::hostLines() const { return field(record(map_)->hostLines).load(); }

void SimLines::setHostLine(DWORD bit, bool on) {
  auto f = field(record(map_)->hostLines);
  if (on) {
    f.fetch_or(bit);
  } else {
    f.fetch_and(~bit);
  }
}

// ---- SimulatedPort ----------------------------------------------------------------------------

SimulatedPort::SimulatedPort(SimulatedPort&& o) noexcept
    : number_(o.number_), masterFd_(o.masterFd_), slaveFd_(o.slaveFd_), linkPath_(std::move(o.linkPath_)),
      lines_(std::move(o.lines_)) {
  o.masterFd_ = o.slaveFd_ = -1;
}

SimulatedPort& SimulatedPort::operator=(SimulatedPort&& o) noexcept {
  if (this != &o) {
    release();
    number_ = o.number_;
    masterFd_ = o.masterFd_;
    slaveFd_ = o.slaveFd_;
    linkPath_ = std::move(o.linkPath_);
    lines_ = std::move(o.lines_);
    o.masterFd_ = o.slaveFd_ = -1;
  }
  return *this;
}

SimulatedPort::~SimulatedPort() { release(); }

void SimulatedPort::release() {
  if (masterFd_ < 0) return;
  // Remove the link and the record only while they are still ours.
  char target[PATH_MAX] = {};
  char slave[PATH_MAX] = {};
  const long n = readlink(linkPath_.c_str(), target, sizeof(target) - 1);
  if (n > 0 && ptsname_r(masterFd_, slave, sizeof(slave)) == 0 && std::strcmp(target, slave) == 0)
    sys().unlink(linkPath_.c_str());
  if (lines_) {
    struct stat mine {}, there {};
    const std::string recordPath = serial_detail::LinesPath(linkPath_);
    if (sys().fstat(lines_->fd_, &mine) == 0 && sys().stat(recordPath.c_str(), &there) == 0 &&
        mine.st_ino == there.st_ino && mine.st_dev == there.st_dev)
      sys().unlink(recordPath.c_str());
  }
  lines_.reset();
  sys().close(masterFd_);
  if (slaveFd_ >= 0) sys().close(slaveFd_);
  masterFd_ = slaveFd_ = -1;
}

std::string SimulatedPort::portName() const { return "COM" + std::to_string(number_); }

void SimulatedPort::setLine(DWORD bit, bool on) {
  if (!lines_) return;
  const DWORD now = lines_->instrumentLines();
  lines_->setInstrumentLines(on ? (now | bit) : (now & ~bit));
}

DWORD SimulatedPort::hostLines() const { return lines_ ? lines_->hostLines() : 0; }

long SimulatedPort::read(void* buffer, size_t count, DWORD timeoutMs) {
  pollfd p{masterFd_, POLLIN, 0};
  int rc;
  rc = RetryOnInterrupt([&] { return sys().poll(&p, 1, timeoutMs == INFINITE ? -1 : static_cast<int>(timeoutMs)); });
  if (rc <= 0) return rc;
  long n;
  n = RetryOnInterrupt([&] { return sys().read(masterFd_, buffer, count); });
  return n < 0 && errno == EAGAIN ? 0 : n;
}

long SimulatedPort::write(const void* buffer, size_t count) {
  long n;
  n = RetryOnInterrupt([&] { return sys().write(masterFd_, buffer, count); });
  return n < 0 && errno == EAGAIN ? 0 : n;
}

SimulatedPort CreateSimulatedPort(int n) {
  SimulatedPort port;
  if (n < 1 || n > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return port;
  }
  const std::string folder = PortFolder();
  if (!CreateFolders(folder, 0700)) return port;
  const std::string link = folder + "COM" + std::to_string(n);
  const std::string recordPath = serial_detail::LinesPath(link);
  // Simulators of other processes may reach for the same number at the same moment: the look at
  // the number and the publishing of the new link and record are one step under the folder's
  // claim lock, so that exactly one of them gets it and the others see it taken.
  const FolderLock claim(folder, ".claim.lock");
  if (!claim) return port;
  if (SimLines::attach(recordPath)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return port;
  }
  // A link without a record is a configured port (a real device): never taken over.
  struct stat st {};
  if (sys().lstat(link.c_str(), &st) == 0 && sys().lstat(recordPath.c_str(), &st) != 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return port;
  }
  auto fail = [&port](DWORD code) {
    port.release();
    SetLastError(code);
    return std::move(port);
  };
  port.number_ = n;
  port.linkPath_ = link;
  port.masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char slave[PATH_MAX] = {};
  if (port.masterFd_ < 0 || grantpt(port.masterFd_) != 0 || unlockpt(port.masterFd_) != 0 ||
      ptsname_r(port.masterFd_, slave, sizeof(slave)) != 0)
    return fail(errnoToWin(errno));
  sys().fcntl(port.masterFd_, F_SETFL, O_NONBLOCK | O_RDWR);
  port.slaveFd_ = sys().open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (port.slaveFd_ < 0 || !serial_detail::MakeTtyRaw(port.slaveFd_)) return fail(errnoToWin(errno));

  // The record: written under a temporary name, locked, then moved into place.
  const std::string tempRecord = recordPath + ".new" + std::to_string(getpid());
  const int fd = sys().open(tempRecord.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errnoToWin(errno));
  void* map = nullptr;
  if (sys().ftruncate(fd, sizeof(SimLinesRecord)) != 0 || sys().flock(fd, LOCK_SH) != 0 || !(map = mapRecord(fd))) {
    const DWORD code = errnoToWin(errno);
    sys().close(fd);
    sys().unlink(tempRecord.c_str());
    return fail(code);
  }
  *record(map) = SimLinesRecord{kMagic, 1, MS_CTS_ON | MS_DSR_ON, 0};
  port.lines_.reset(new SimLines(map, fd));
  const std::string tempLink = link + ".new" + std::to_string(getpid());
  sys().unlink(tempLink.c_str());
  if (sys().rename(tempRecord.c_str(), recordPath.c_str()) != 0 || symlink(slave, tempLink.c_str()) != 0 ||
      sys().rename(tempLink.c_str(), link.c_str()) != 0) {
    const DWORD code = errnoToWin(errno);
    sys().unlink(tempRecord.c_str());
    sys().unlink(tempLink.c_str());
    return fail(code);
  }
  SetLastError(ERROR_SUCCESS);
  return port;
}

}  // namespace plat
