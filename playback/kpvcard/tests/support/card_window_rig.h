// KPVCARD's window in the test process: the playback window rig run as the card edition, with a
// card recording CARD0001.KVD (N = 4, the event-marker channel last) written in a given state.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "playback/card/tests/support/card_fixture.h"
#include "playback/window/tests/support/window_rig.h"

namespace kx::pb::card::test {

inline constexpr unsigned kN = 4;
inline constexpr std::uint64_t kScanBytes = 2 * kN;
inline constexpr std::int64_t kStartTime = 1600000000;  // of every recording written here

struct CardRecording {
  std::uint8_t state = 0x00;
  std::optional<std::uint32_t> dataBytes{};  // default: the samples' bytes
  std::uint32_t writePosition = 0;
  unsigned scans = 400;  // in the file
  double interval = 1.0;  // seconds per scan
  std::vector<std::uint16_t> channelModes = {};  // word 34 of each record (default 0)
};

// A row of a table over recordings: what it is, the recording and what the test expects of it.
template <class T>
struct CardCase {
  const char* what;
  CardRecording recording;
  T expected;
};

// A cursor and a time marker placed on two scans.
struct CursorAndMarker {
  std::int64_t cursor, marker;
};
// Recordings in every state with the cursor and the marker on two scans each, both ways round
// and on either side of a wrapping ring's write position (400 scans a recording).
const std::vector<CardCase<CursorAndMarker>>& CursorAndMarkerCases();
// The scans (as the window numbers them) recorded from the earlier to the later of scans a and b,
// in the order they were recorded: in a wrapping ring the scans from the write position on were
// recorded before scan 0.
std::vector<std::int64_t> ScansRecordedBetween(const CardRecording& r, std::int64_t a, std::int64_t b);
// When scan k (as the window numbers it) was recorded, in scans after the start time.
std::int64_t RecordedAt(const CardRecording& r, std::int64_t k);

class CardWindowRig : public kx::pb::test::WindowRig {
 protected:
  void SetUp() override;
  // `edit` changes the fixture before it is written.
  static void Write(const CardRecording& r, const std::function<void(CardFixture&)>& edit = {});
  // A complete recording of 400 scans whose marker channel holds no mark (marks are added with
  // MarkScan; WriteCardFixture writes it as CARD0001.KVD).
  static CardFixture UnmarkedRecording();
  // Starts the card program on CARD0001.KVD (with `arguments` before the name).
  void Open(std::vector<std::string> arguments = {});
  void Close();
  // Writes `r` at `interval` seconds a scan and starts the card program on it.
  void OpenAtInterval(CardRecording r, double interval, std::vector<std::string> arguments = {});
  // The time marker set on scan `marker`, then the cursor put on scan `cursor`.
  void SetMarkerThenCursor(std::int64_t marker, std::int64_t cursor);
  // The kN words the window reads from sample word `sample` on (one scan).
  std::vector<std::int16_t> ScanWords(std::int64_t sample);
  // The cursor time of the status line ("C: " and the date and time).
  std::string CursorTimeShown();
  // The cursor time shown with the cursor put on `scan`, in seconds after the recording's start.
  std::int64_t ShownSecondsAt(std::int64_t scan);
};

}  // namespace kx::pb::card::test
