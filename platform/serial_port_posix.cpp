// Serial ports on POSIX terminals. termios2 (TCGETS2/TCSETS2 with BOTHER) gives any baud rate;
// the descriptor stays non-blocking for its whole life and every wait is a poll, because a
// duplicate handed to another process shares the open file description (and its flags).
// Exclusivity is a flock on that description (TIOCEXCL would not stop root). A simulated port's
// modem lines and break live in its side record instead of the (line-less) pty.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/last_error.h"
#include "platform/serial_internal.h"
#include "platform/serial_port.h"
#include "platform/sim_port.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

bool getTermios(int fd, termios2* t) { return sys().ioctl(fd, TCGETS2, t) == 0; }
bool setTermios(int fd, const termios2& t) { return sys().ioctl(fd, TCSETS2, const_cast<termios2*>(&t)) == 0; }

int ioctlInt(int fd, unsigned long request, int value) { return sys().ioctl(fd, request, &value); }

constexpr struct {
  tcflag_t flag;
  BYTE size;
} kByteSizes[] = {{CS5, 5}, {CS6, 6}, {CS7, 7}, {CS8, 8}};

// Baud rates of the classic constants, for terminals set up without BOTHER.
constexpr struct {
  tcflag_t code;
  DWORD baud;
} kBauds[] = {{B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
              {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
              {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
              {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};

DWORD baudOf(const termios2& t) {
  const tcflag_t code = t.c_cflag & CBAUD;
  if (code == BOTHER) return t.c_ospeed;
  for (const auto& b : kBauds)
    if (b.code == code) return b.baud;
  return t.c_ospeed;
}

void fillFromTermios(const termios2& t, DCB* dcb) {
  dcb->DCBlength = sizeof(DCB);
  dcb->BaudRate = baudOf(t);
  for (const auto& s : kByteSizes)
    if ((t.c_cflag & CSIZE) == s.flag) dcb->ByteSize = s.size;
  if (!(t.c_cflag & PARENB)) {
    dcb->Parity = NOPARITY;
  } else if (t.c_cflag & CMSPAR) {
    dcb->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    dcb->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  dcb->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb->fParity = (t.c_iflag & INPCK) ? 1 : 0;
  dcb->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
  if (t.c_cflag & CRTSCTS) dcb->fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb->fOutX = (t.c_iflag & IXON) ? 1 : 0;
  dcb->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
  dcb->XonChar = static_cast<char>(t.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(t.c_cc[VSTOP]);
}

bool validDcb(const DCB& dcb) {
  return dcb.BaudRate > 0 && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 && dcb.Parity <= SPACEPARITY &&
         dcb.StopBits <= TWOSTOPBITS;
}

void applyDcb(const DCB& dcb, termios2* t) {
  t->c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t->c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CREAD | CLOCAL;
  t->c_ispeed = t->c_ospeed = dcb.BaudRate;
  for (const auto& s : kByteSizes)
    if (s.size == dcb.ByteSize) t->c_cflag |= s.flag;
  static constexpr tcflag_t kParity[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR, PARENB | CMSPAR};
  t->c_cflag |= kParity[dcb.Parity];
  if (dcb.StopBits != ONESTOPBIT) t->c_cflag |= CSTOPB;
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t->c_cflag |= CRTSCTS;
  t->c_iflag &= ~(IXON | IXOFF | INPCK);
  if (dcb.fOutX) t->c_iflag |= IXON;
  if (dcb.fInX) t->c_iflag |= IXOFF;
  if (dcb.fParity) t->c_iflag |= INPCK;
  t->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  t->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
}

// Milliseconds left until deadline (0 when past); -1 for no deadline.
int msLeft(const Clock::time_point* deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(std::min<long long>(left, 0x7FFFFFFF)) : 0;
}

// True when the terminal has hung up (the other end of a pty closed, an adapter unplugged): it
// then reads as end of file for good and polls as ready at once.
bool hungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return sys().poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Waits for events on fd; 1 ready, 0 time-out, -1 failure.
int waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int rc = sys().poll(&p, 1, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return rc;
    return 1;
  }
}

}  // namespace

bool serial_detail::MakeTtyRaw(int fd) {
  termios2 t{};
  if (!getTermios(fd, &t)) return false;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IMAXBEL);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return setTermios(fd, t);
}

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { Close(); }

SerialPort::SerialPort(SerialPort&& o) noexcept
    : fd_(o.fd_),
      dcb_(o.dcb_),
      name_(std::move(o.name_)),
      shared_(std::move(o.shared_)),
      lines_(std::move(o.lines_)),
      abort_(std::move(o.abort_)) {
  o.fd_ = -1;
}

SerialPort& SerialPort::operator=(SerialPort&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    dcb_ = o.dcb_;
    name_ = std::move(o.name_);
    shared_ = std::move(o.shared_);
    lines_ = std::move(o.lines_);
    abort_ = std::move(o.abort_);
    o.fd_ = -1;
  }
  return *this;
}

bool SerialPort::adopt(int fd, const std::string& name, bool reset) {
  termios2 t{};
  if (!getTermios(fd, &t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  fd_ = fd;
  name_ = name;
  fillFromTermios(t, &dcb_);
  shared_ = serial_detail::PortShared::attach(fd, reset);
  abort_ = serial_detail::ReadAbort::create();
  return true;
}

SerialPort SerialPort::Open(const std::string& name) {
  SerialPort port;
  const int n = PortNumber(name);
  if (n == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return port;
  }
  const std::string portName = "COM" + std::to_string(n);
  const std::string link = PortFolder() + portName;
  const std::string linesPath = serial_detail::LinesPath(link);
  std::unique_ptr<SimLines> lines;
  if (access(linesPath.c_str(), F_OK) == 0) {
    lines = SimLines::attach(linesPath);
    if (!lines) {  // the simulator behind this link is gone: the pty may belong to someone else now
      SetLastError(ERROR_FILE_NOT_FOUND);
      return port;
    }
  }
  const int fd = sys().open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    static constexpr std::pair<int, DWORD> kOpenErrors[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND}, {ENXIO, ERROR_FILE_NOT_FOUND}, {ENODEV, ERROR_FILE_NOT_FOUND},
        {ENOTDIR, ERROR_FILE_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED}, {EPERM, ERROR_ACCESS_DENIED},
        {EBUSY, ERROR_ACCESS_DENIED}};
    const int err = errno;
    DWORD code = errnoToWin(err);
    for (const auto& [e, c] : kOpenErrors)
      if (e == err) code = c;
    SetLastError(code);
    return port;
  }
  if (sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    sys().close(fd);
    SetLastError(err == EWOULDBLOCK ? ERROR_ACCESS_DENIED : errnoToWin(err));
    return port;
  }
  if (!serial_detail::MakeTtyRaw(fd) || !port.adopt(fd, portName, true)) {
    sys().close(fd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return port;
  }
  port.lines_ = std::move(lines);
  port.Purge(PURGE_RXCLEAR);
  SetLastError(ERROR_SUCCESS);
  return port;
}

SerialPort SerialPort::FromDescriptor(int fd, const std::string& name) {
  SerialPort port;
  const int n = PortNumber(name);
  std::string portName = n ? "COM" + std::to_string(n) : name;
  if (n) {
    const std::string linesPath = serial_detail::LinesPath(PortFolder() + portName);
    if (access(linesPath.c_str(), F_OK) == 0) port.lines_ = SimLines::attach(linesPath);
  }
  if (!port.adopt(fd, portName, false)) port.lines_.reset();
  return port;
}

void SerialPort::Close() {
  if (fd_ >= 0) sys().close(fd_);
  fd_ = -1;
  lines_.reset();
  shared_.reset();
  abort_.reset();
}

bool SerialPort::GetState(DCB& dcb) {
  termios2 t{};
  if (fd_ < 0 || !getTermios(fd_, &t)) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : errnoToWin(errno));
    return false;
  }
  // A pty forces 8 bits without parity; a simulated port reports the frame it was given.
  if (!lines_) fillFromTermios(t, &dcb_);
  dcb = dcb_;
  return true;
}

bool SerialPort::SetState(const DCB& dcb) {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!validDcb(dcb)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  termios2 t{};
  if (!getTermios(fd_, &t)) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  applyDcb(dcb, &t);
  if (!setTermios(fd_, t)) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  dcb_ = dcb;
  return applyModemOutputs(dcb);
}

bool SerialPort::setModemLine(DWORD simBit, int tiocmBit, bool on) {
  if (lines_) {
    lines_->setHostLine(simBit, on);
    return true;
  }
  if (ioctlInt(fd_, on ? TIOCMBIS : TIOCMBIC, tiocmBit) == 0) return true;
  // A terminal without modem lines (a plain pty) has nothing to set.
  if (errno == ENOTTY || errno == EINVAL) return true;
  SetLastError(errnoToWin(errno));
  return false;
}

bool SerialPort::applyModemOutputs(const DCB& dcb) {
  const bool dtr = dcb.fDtrControl != DTR_CONTROL_DISABLE;
  const bool rts = dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE;
  return setModemLine(SIM_DTR, TIOCM_DTR, dtr) && setModemLine(SIM_RTS, TIOCM_RTS, rts);
}

bool SerialPort::GetTimeouts(COMMTIMEOUTS& t) const {
  if (!shared_) return false;
  t = shared_->timeouts();
  return true;
}

bool SerialPort::SetTimeouts(const COMMTIMEOUTS& t) {
  if (!shared_) return false;
  shared_->setTimeouts(t);
  return true;
}

bool SerialPort::SetupComm(DWORD inQueue, DWORD outQueue) {
  if (!shared_) return false;
  shared_->setQueueSizes(inQueue, outQueue);
  return true;
}

void SerialPort::GetQueueSizes(DWORD* inQueue, DWORD* outQueue) const {
  if (shared_) shared_->queueSizes(inQueue, outQueue);
}

bool SerialPort::SetCommMask(DWORD mask) {
  if (!shared_) return false;
  shared_->setEventMask(mask);
  return true;
}

bool SerialPort::GetCommMask(DWORD* mask) const {
  if (!shared_) return false;
  if (mask) *mask = shared_->eventMask();
  return true;
}

bool SerialPort::Read(void* buffer, DWORD count, DWORD* got) {
  *got = 0;
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const COMMTIMEOUTS to = shared_->timeouts();
  const bool returnAtOnce = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                            to.ReadTotalTimeoutConstant == 0;
  const bool firstByteOnly = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == MAXDWORD &&
                             to.ReadTotalTimeoutConstant != 0 && to.ReadTotalTimeoutConstant != MAXDWORD;
  const uint64_t abortCount = abort_ ? abort_->count() : 0;
  // The total time-out runs from the call, except in the first-byte mode: a reader that polls the
  // port finds bytes there on most calls and never waits, so its clock is read at the first wait.
  const bool hasTotal =
      firstByteOnly || (!returnAtOnce && (to.ReadTotalTimeoutMultiplier || to.ReadTotalTimeoutConstant));
  const uint64_t totalMs = firstByteOnly ? to.ReadTotalTimeoutConstant
                                         : uint64_t{to.ReadTotalTimeoutMultiplier} * count + to.ReadTotalTimeoutConstant;
  bool totalSet = hasTotal && !firstByteOnly;
  Clock::time_point total = totalSet ? Clock::now() + std::chrono::milliseconds(totalMs) : Clock::time_point{};
  const bool hasInterval = !returnAtOnce && !firstByteOnly && to.ReadIntervalTimeout != 0;
  auto* out = static_cast<char*>(buffer);
  Clock::time_point lastByte;  // set with the first byte when an interval applies
  while (*got < count) {
    const long n = sys().read(fd_, out + *got, count - *got);
    if (n > 0) {
      *got += static_cast<DWORD>(n);
      // A read that returns what is there ends with the bytes it got: a second read would only
      // meet EAGAIN (and a hang-up poll) on every turn of a reader that polls the port.
      if (returnAtOnce || firstByteOnly) break;
      if (hasInterval) lastByte = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      SetLastError(errnoToWin(errno));
      return false;
    }
    // Nothing to read now. A hung-up port never brings more: the read ends with an error the
    // caller acts on (with the bytes it got first, if any; the next read reports the hang-up).
    if (hungUp(fd_)) {
      if (*got > 0) break;
      SetLastError(ERROR_DEVICE_NOT_CONNECTED);
      return false;
    }
    if (returnAtOnce || (firstByteOnly && *got > 0)) break;
    if (hasTotal && !totalSet) {
      total = Clock::now() + std::chrono::milliseconds(totalMs);
      totalSet = true;
    }
    Clock::time_point deadline = total;
    bool hasDeadline = hasTotal;
    if (hasInterval && *got > 0) {
      const auto interval = lastByte + std::chrono::milliseconds(to.ReadIntervalTimeout);
      deadline = hasDeadline ? std::min(deadline, interval) : interval;
      hasDeadline = true;
    }
    const int rc = waitReadable(abortCount, msLeft(hasDeadline ? &deadline : nullptr));
    if (rc == -2) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return false;
    }
    if (rc < 0) {
      SetLastError(errnoToWin(errno));
      return false;
    }
    if (rc == 0) break;
  }
  return true;
}

// Waits until the port has bytes (1), the time-out passed (0), the poll failed (-1) or a
// PURGE_RXABORT came after the read took abortCount (-2). A wake-up left by an earlier abort is
// cleared and the wait goes on (1: the caller reads, finds nothing and waits again).
int SerialPort::waitReadable(uint64_t abortCount, int timeoutMs) {
  if (!abort_) return waitFor(fd_, POLLIN, timeoutMs);
  if (abort_->count() != abortCount) return -2;
  pollfd p[2] = {{fd_, POLLIN, 0}, {abort_->fd(), POLLIN, 0}};
  for (;;) {
    const int rc = sys().poll(p, 2, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return rc;
    if (!(p[1].revents & POLLIN)) return 1;
    if (abort_->count() != abortCount) return -2;
    abort_->clear();
    return 1;
  }
}

bool SerialPort::Write(const void* buffer, DWORD count, DWORD* written) {
  *written = 0;
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  const COMMTIMEOUTS to = shared_->timeouts();
  const uint64_t ms = uint64_t{to.WriteTotalTimeoutMultiplier} * count + to.WriteTotalTimeoutConstant;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  const auto* in = static_cast<const char*>(buffer);
  while (*written < count) {
    const long n = sys().write(fd_, in + *written, count - *written);
    if (n > 0) {
      *written += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      SetLastError(errnoToWin(errno));
      return false;
    }
    const int rc = waitFor(fd_, POLLOUT, msLeft(ms ? &deadline : nullptr));
    if (rc < 0) {
      SetLastError(errnoToWin(errno));
      return false;
    }
    if (rc == 0) break;  // time-out: the call succeeds with fewer bytes
  }
  return true;
}

bool SerialPort::Purge(DWORD flags) {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((flags & PURGE_RXABORT) && abort_) abort_->abort();
  const bool rx = flags & PURGE_RXCLEAR;
  const bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  if (!rx && !tx) return true;
  const int queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
  if (sys().ioctl(fd_, TCFLSH, reinterpret_cast<void*>(static_cast<intptr_t>(queue))) != 0) {
    SetLastError(errnoToWin(errno));
    return false;
  }
  return true;
}

bool SerialPort::QueueCounts(DWORD* inQueue, DWORD* outQueue, DWORD* errors) {
  if (errors) *errors = 0;
  int in = 0, out = 0;
  if (fd_ < 0 || sys().ioctl(fd_, FIONREAD, &in) != 0) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : errnoToWin(errno));
    return false;
  }
  if (sys().ioctl(fd_, TIOCOUTQ, &out) != 0) out = 0;
  if (inQueue) *inQueue = static_cast<DWORD>(in);
  if (outQueue) *outQueue = static_cast<DWORD>(out);
  return true;
}

DWORD SerialPort::GetModemStatus() {
  if (fd_ < 0) return 0;
  if (lines_) return lines_->instrumentLines();
  int bits = 0;
  if (sys().ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
  static constexpr std::pair<int, DWORD> kLines[] = {
      {TIOCM_CTS, MS_CTS_ON}, {TIOCM_DSR, MS_DSR_ON}, {TIOCM_RI, MS_RING_ON}, {TIOCM_CD, MS_RLSD_ON}};
  DWORD status = 0;
  for (const auto& [tiocm, ms] : kLines)
    if (bits & tiocm) status |= ms;
  return status;
}

bool SerialPort::EscapeFunction(DWORD function) {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  switch (function) {
    case SETDTR: case CLRDTR: return setModemLine(SIM_DTR, TIOCM_DTR, function == SETDTR);
    case SETRTS: case CLRRTS: return setModemLine(SIM_RTS, TIOCM_RTS, function == SETRTS);
    case SETBREAK: case CLRBREAK:
      if (lines_) {
        lines_->setHostLine(SIM_BREAK, function == SETBREAK);
        return true;
      }
      if (sys().ioctl(fd_, function == SETBREAK ? TIOCSBRK : TIOCCBRK, nullptr) == 0) return true;
      SetLastError(errnoToWin(errno));
      return false;
    case SETXOFF: case SETXON:
      if (sys().ioctl(fd_, TCXONC, reinterpret_cast<void*>(static_cast<intptr_t>(function == SETXOFF ? TCOOFF : TCOON))) == 0)
        return true;
      SetLastError(errnoToWin(errno));
      return false;
    case RESETDEV: return true;
    default: SetLastError(ERROR_INVALID_PARAMETER); return false;
  }
}

bool SerialPort::Flush() {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (lines_) return true;  // a simulated port has no transmitter to drain
  if (sys().ioctl(fd_, TCSBRK, reinterpret_cast<void*>(intptr_t{1})) == 0 || errno == ENOTTY) return true;
  SetLastError(errnoToWin(errno));
  return false;
}

}  // namespace plat
