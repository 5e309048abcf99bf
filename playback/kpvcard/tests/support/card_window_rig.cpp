// The card program's window rig.
#include "playback/kpvcard/tests/support/card_window_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "playback/file/sample_reader.h"
#include "playback/kpvcard/card_program.h"
#include "playback/marks/readout_text.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/search/mark_commands.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {

void CardWindowRig::SetUp() {
  WindowRig::SetUp();
  WriteParameterFile();
}

void CardWindowRig::Write(const CardRecording& r, const std::function<void(CardFixture&)>& edit) {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.recordingState = r.state;
  f.dataBytes = r.dataBytes;
  f.samples = CardSamples(kN, r.scans);
  f.writePosition = r.writePosition;
  f.interval = r.interval;
  f.channelModes = r.channelModes;
  // States 0x00 and 0xC0 get a stop time counted at one second a scan, whatever the interval; the
  // other states get 0, as for a recording not yet stopped.
  f.stopTime = r.state == 0x00 || r.state == 0xC0 ? f.startTime + r.scans : 0;
  // Runs last, so it can override any field set above; nothing is derived again afterwards.
  if (edit) edit(f);
  WriteCardFixture("CARD0001.KVD", f);
}

CardFixture CardWindowRig::UnmarkedRecording() {
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.samples = CardSamples(kN, 400);
  // Words are interleaved by scan and the marker channel is the last of the four: scan 2 has its
  // marker at word 4 * 2 + 3 = 11.
  for (unsigned s = 0; s < 400; ++s) f.samples[kN * s + 3] = 0;
  f.stopTime = f.startTime + 400;
  return f;
}

void CardWindowRig::Open(std::vector<std::string> arguments) {
  arguments.push_back("CARD0001.KVD");
  // A failed ASSERT leaves only this function, so the calling test carries on. The recording must
  // already be written.
  ASSERT_NE(Start(arguments, CardProgramEdition()), 0u);
  ASSERT_TRUE(p().fileOpen) << LastBox();
}

void CardWindowRig::Close() {
  ui::DestroyWindow(window);
  window = 0;
  Pump();
}

void CardWindowRig::OpenAtInterval(CardRecording r, double interval, std::vector<std::string> arguments) {
  r.interval = interval;
  Write(r);
  Open(std::move(arguments));
}

void CardWindowRig::SetMarkerThenCursor(std::int64_t marker, std::int64_t cursor) {
  // The marker command takes its place from the cursor, so the cursor visits the marker's scan
  // first and moves to its own scan last.
  GoToSyncPosition(p(), window, marker);
  Pump();
  DoMenuCommand(p(), window, kCmdTimeMarker);  // the time marker at the cursor
  GoToSyncPosition(p(), window, cursor);
  Pump();
}

std::vector<std::int16_t> CardWindowRig::ScanWords(std::int64_t sample) {
  std::vector<std::int16_t> words;
  for (unsigned ch = 0; ch < kN; ++ch) words.push_back(SampleWordAt(p().file, p().buffer, sample + ch));
  return words;
}

const std::vector<CardCase<CursorAndMarker>>& CursorAndMarkerCases() {
  static const std::vector<CardCase<CursorAndMarker>> cases = {
      {"a finished recording", {.state = 0x00, .writePosition = 400}, {100, 250}},
      {"a growing recording", {.state = 0x40, .dataBytes = 0u, .writePosition = 400}, {250, 100}},
      {"a wrapping ring's older part", {.state = 0x80, .writePosition = 200}, {210, 395}},
      {"a wrapping ring, cursor after the write position", {.state = 0x80, .writePosition = 200}, {330, 120}},
      {"a wrapping ring, marker after the write position", {.state = 0x80, .writePosition = 200}, {120, 330}},
      {"a ring wrapping from its first scan", {.state = 0x80, .writePosition = 0}, {40, 250}},
      {"a complete circular recording", {.state = 0xC0, .writePosition = 300}, {260, 20}},
  };
  return cases;
}

// With 400 scans and write position 200, scan 210 gives -190 and scan 120 stays 120. State 0xC0 is
// not shifted, whatever its write position.
std::int64_t RecordedAt(const CardRecording& r, std::int64_t k) {
  return r.state == 0x80 && k >= r.writePosition ? k - std::int64_t{r.scans} : k;
}

std::vector<std::int64_t> ScansRecordedBetween(const CardRecording& r, std::int64_t a, std::int64_t b) {
  const auto scans = std::int64_t{r.scans};
  const std::int64_t from = std::min(RecordedAt(r, a), RecordedAt(r, b)), to = std::max(RecordedAt(r, a), RecordedAt(r, b));
  std::vector<std::int64_t> out;
  // Negative times are turned back into scan numbers: for scans 330 and 120 of that ring the loop
  // runs from -70 to 120 and gives 330 to 399, then 0 to 120.
  for (std::int64_t t = from; t <= to; ++t) out.push_back(t < 0 ? t + scans : t);
  return out;
}

std::string CardWindowRig::CursorTimeShown() {
  // The readout mode stays at 0 after the call.
  p().file.view.timeReadout = 0;
  const std::string line = StatusLineFor(p());
  const std::size_t at = line.find("C: ");
  const std::size_t perDivision = line.find(" T: ", at);
  // Without both labels the whole line is returned, so a failing comparison shows what was there.
  if (at == std::string::npos || perDivision == std::string::npos) return line;
  return line.substr(at, perDivision - at);
}

std::int64_t CardWindowRig::ShownSecondsAt(std::int64_t scan) {
  GoToSyncPosition(p(), window, scan);
  const std::string shown = CursorTimeShown();
  // The text is not parsed: each second within 1000 of the start is formatted and compared with
  // the beginning of the text. Negative seconds cover times before the start. With no match the
  // test fails and 0 is returned.
  for (std::int64_t s = -1000; s <= 1000; ++s)
    if (shown.rfind("C: " + FormatDateTime(static_cast<std::uint32_t>(kStartTime + s)), 0) == 0) return s;
  ADD_FAILURE() << "cursor time " << shown;
  return 0;
}

}  // namespace kx::pb::card::test
