// Loaded into the programs a test starts (LD_PRELOAD), it holds one program for a while right
// after that program has written a given byte on a terminal: the hold a loaded machine may put
// between two steps of a process, made certain. Told by the environment:
//   KX_HOLD_PROGRAM  the start of the program's name; other programs are left alone
//   KX_HOLD_BYTE     the byte, in decimal, written alone
//   KX_HOLD_MS       how long the program is held after the write
//   KX_HOLD_NOTE     a file that gets one line for each hold
#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

struct Hold {
  bool active = false;
  int byte = -1;
  long ms = 0;
  const char* note = nullptr;
};

const Hold& TheHold() {
  static const Hold hold = [] {
    Hold h;
    const char* program = std::getenv("KX_HOLD_PROGRAM");
    const char* byte = std::getenv("KX_HOLD_BYTE");
    const char* ms = std::getenv("KX_HOLD_MS");
    if (!program || !byte || !ms) return h;
    h.active = std::strncmp(program_invocation_short_name, program, std::strlen(program)) == 0;
    h.byte = std::atoi(byte);
    h.ms = std::atol(ms);
    h.note = std::getenv("KX_HOLD_NOTE");
    return h;
  }();
  return hold;
}

void HoldNow(const Hold& h) {
  if (h.note) {
    if (FILE* f = std::fopen(h.note, "a")) {
      std::fprintf(f, "%s held %ld ms after writing byte %d\n", program_invocation_short_name, h.ms, h.byte);
      std::fclose(f);
    }
  }
  timespec left{h.ms / 1000, (h.ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  static const auto next = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = next(fd, buffer, count);
  const Hold& h = TheHold();
  if (h.active && written == 1 && count == 1 && *static_cast<const unsigned char*>(buffer) == h.byte) {
    const int saved = errno;
    if (isatty(fd)) HoldNow(h);
    errno = saved;
  }
  return written;
}
