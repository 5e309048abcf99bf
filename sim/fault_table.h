// Faults a test can make the simulated instrument commit, from a table of entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::sim {

enum class FaultKind : uint8_t {
  DropLetterEcho,        // the command letter is neither echoed nor obeyed
  DropArgumentEcho,      // the letter is echoed, the argument is neither echoed nor obeyed
  WrongEcho,             // the letter's echo is a different byte (the command is not obeyed)
  GarbageHex,            // a hex reply carries a non-hex character (at `digit`)
  StopReplyInsert,       // the stop reply gets `bytes` between its 'T' and its '0'
  StreamBeforeStopReply, // `count` stream bytes go out before the stop reply
  CutFrameMidWord,       // scan number `atFrame` is broken off after its first byte
  CutFrameBetweenWords,  // scan number `atFrame` is broken off after its first word
  StreamGarbage,         // `bytes` go out on the line just before scan number `atFrame`
  ExtraBytes,            // `bytes` follow the reply of the command
  DsrDrop,               // while scanning, DSR drops at scan `atFrame` for `durationMs`, once
                         // a run (the start that brings the instrument back begins no new
                         // one) or after the table changed
  DsrNeverRaised,        // a start does not raise DSR
  // Faults of the configuration instruments (sim/unit_instrument.h):
  MuteAfterEcho,         // the command is echoed, then nothing (no answer, no echo) until a NUL
  CutReply,              // only the first `count` characters of the answer are sent (also
                         // the hex replies of the family instruments)
  ReplaceReply,          // `bytes` are sent in place of the answer
  StrayBeforeEcho,       // `bytes` go out before the echo of the command's first character
  LoaderNoAck,           // the firmware loader takes a line (letter: its first character) without DC1
};

struct Fault {
  FaultKind kind = FaultKind::DropLetterEcho;
  uint8_t letter = 0;       // command letter the fault applies to (0: any)
  uint8_t argument = 0;     // argument the fault applies to (0: any)
  int times = -1;           // how often it applies (-1: always)
  int skip = 0;             // matching occasions to let pass first
  std::string bytes = {};   // bytes for StopReplyInsert / ExtraBytes / ReplaceReply / StrayBeforeEcho /
                            // StreamGarbage
  uint32_t atFrame = 0;     // scan index for frame and DSR faults
  uint32_t durationMs = 0;  // DsrDrop
  int count = 8;            // StreamBeforeStopReply, CutReply
  int digit = -1;           // GarbageHex: index of the garbled character (-1: the middle one)
};

class FaultTable {
 public:
  void add(const Fault& fault) {
    faults_.push_back(fault);
    ++revision_;
  }
  // Changes with every add and clear: an instrument tells a fault set anew from the one it
  // already acted on.
  uint64_t revision() const { return revision_; }
  void clear() {
    ++revision_;
    faults_.clear();
    seen_.clear();
    fired_.clear();
  }
  bool empty() const { return faults_.empty(); }

  // Consumes one occasion of a fault of this kind matching letter/argument; returns the entry
  // when it fires, nullptr otherwise.
  const Fault* fire(FaultKind kind, uint8_t letter = 0, uint8_t argument = 0);
  // The first fault of a kind, without consuming it (frame and DSR faults).
  const Fault* find(FaultKind kind) const;

 private:
  std::vector<Fault> faults_;
  std::vector<int> seen_;
  std::vector<int> fired_;
  uint64_t revision_ = 0;
};

}  // namespace kx::sim
