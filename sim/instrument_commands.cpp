// What the simulated instrument does for each command and which reply it sends.
#include <algorithm>
#include "sim/instrument.h"

#include <cstdio>
#include <cstdlib>

namespace kx::sim {
namespace {

constexpr uint32_t kBaudTable[9] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};
constexpr uint32_t kRawBaud[3] = {9600, 4800, 2400};

uint32_t hexValue(const std::string& digits) {
  if (digits.empty()) return 0;
  return static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

std::string hexDigits(uint32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return buffer;
}

}  // namespace

void Instrument::replyHex(uint8_t letter, const std::string& digits, std::vector<uint8_t>& out) {
  std::string reply = digits;
  if (const Fault* f = reply.empty() ? nullptr : faults_.fire(FaultKind::GarbageHex, letter)) {
    const size_t at = f->digit >= 0 ? static_cast<size_t>(f->digit) : reply.size() / 2;
    if (at < reply.size()) reply[at] = 'G';
  }
  if (const Fault* f = faults_.fire(FaultKind::CutReply, letter))
    reply.resize(std::min(reply.size(), static_cast<size_t>(std::max(f->count, 0))));
  out.insert(out.end(), reply.begin(), reply.end());
}

void Instrument::replyMemory(uint32_t count, std::vector<uint8_t>& out) {
  std::string digits;
  for (uint32_t i = 0; i < count; ++i) {
    digits += hexDigits(memory_[address_ % kMemoryWords], 3);
    address_ = static_cast<uint16_t>((address_ + 1) % kMemoryWords);
  }
  replyHex('Y', digits, out);
}

// T0 and 91x instruments take a digit of the speed table; the others also take a raw code byte.
void Instrument::changeBaud(uint8_t argument) {
  if (argument >= '0' && argument <= '8')
    baud_ = kBaudTable[argument - '0'];
  else if (argument < 3 && !profile_.t0 && !profile_.series91x)
    baud_ = kRawBaud[argument];
}

void Instrument::startScan() {
  if (profile_.t0 && faults_.fire(FaultKind::DsrNeverRaised)) return;
  scanning_ = true;
  ++starts_;
  previousRunScans_ = scanIndex_;
  scanIndex_ = 0;
  scanClockMs_ = 0;
  // A start that brings the paused instrument back does not make it drop DSR again at the same
  // scan of the new run; any other start does.
  if (pauseUntilMs_ <= nowMs_) dsrDropDone_ = false;
  pauseUntilMs_ = 0;
  if (profile_.t0) dsr_ = true;
}

void Instrument::stopScan() {
  if (profile_.freeRunning) return;
  scanning_ = false;
  if (profile_.t0) dsr_ = false;
}

void Instrument::execute(uint8_t letter, const std::string& args, std::vector<uint8_t>& out) {
  const uint8_t a0 = args.empty() ? 0 : static_cast<uint8_t>(args[0]);
  switch (letter) {
    case 'N':
      if (a0 == 'Z' && !identification_.empty() && profile_.base) replyHex(letter, identification_, out);
      break;
    case 'A':
      if (a0 == '1' && !boardId_.empty()) out.insert(out.end(), boardId_.begin(), boardId_.end());
      if (a0 == '2') replyHex(letter, profile_.firmware, out);
      if (a0 == '7') replyHex(letter, profile_.a7Digits, out);
      if (a0 == '8') replyHex(letter, profile_.a8Digits, out);
      break;
    case 'E':
      if (args.size() == 4) address_ = static_cast<uint16_t>(hexValue(args) % kMemoryWords);
      break;
    case 'Y': replyMemory(hexValue(args), out); break;
    case 'B': changeBaud(a0); break;
    case 'S':
      if (a0 == '1' || a0 == '3')
        startScan();
      else
        stopScan();
      break;
    case 'T':
      if (a0 == '0') stopScan();
      break;
    case 'C':
      // Families without a scan list select their channels with one byte: bit k enables
      // channel k, sent as '0' + mask by the identified families and '0' + mask - 1 by the
      // others (whose mask is never 0).
      if (profile_.t0)
        listCount_ = hexValue(args);
      else
        channelMask_ = static_cast<uint8_t>(profile_.base ? a0 - '0' : a0 - '0' + 1);
      break;
    case 'L':
      if (args.size() >= 2) {
        scanList_.clear();
        for (size_t i = 2; i + 4 <= args.size(); i += 4) scanList_.push_back(static_cast<uint16_t>(hexValue(args.substr(i, 4))));
        if (!scanList_.empty()) singleChannel_ = scanList_[0] & 0xFF;
      }
      break;
    case 'M':
      divisor_ = hexValue(args);
      haveDivisor_ = true;
      break;
    case 'X':
      extraDivisor_ = hexValue(args);
      haveX_ = true;
      break;
    case 'D':
      if (args == "XX")
        replyHex(letter, hexDigits(digitalInputs(), 2), out);
      else if (args.size() == 2)
        digitalOutputs_ = static_cast<uint8_t>(hexValue(args));
      break;
    case 'd':
      digitalOutputs_ = static_cast<uint8_t>(hexValue(args));
      break;
    case 'F':
    case 'f':
      if (profile_.analogOut && args.size() == 4) analogOutput_ = static_cast<uint16_t>(hexValue(args));
      break;
    case 'a':
      if (a0 == '0') replyHex(letter, hexDigits(static_cast<uint16_t>(singleReading(singleChannel_, readingIndex_++)), 4), out);
      break;
    case 'R':
      if (a0 == '1') ++resets_;
      break;
    default:
      break;  // 'G', 'H', 'V' and unknown letters: echoed, nothing else
  }
}

void Instrument::executeText(const std::string& line) {
  unsigned a = 0;
  unsigned b = 0;
  if (std::sscanf(line.c_str(), "sr %u", &a) == 1) {
    divisor_ = a;
    scanList_.clear();  // the "chn" lines that follow make the new list
  } else if (std::sscanf(line.c_str(), "chn %u %u", &a, &b) == 2 && a < 20) {
    if (scanList_.size() <= a) scanList_.resize(a + 1);
    scanList_[a] = static_cast<uint16_t>(b);
  }
}

}  // namespace kx::sim
