// The sample stepper and the readouts' value functions.
#include "playback/file/sample_stepper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "common/floor_divide.h"

namespace kx::pb {
namespace {

// Turns interleaved sample words into channel entries for the display, long operations and
// printing. Each NextSample call delivers one channel position: uncompressed, it fetches a single
// word through StepAndFetch; compressed, the first call of a column folds all its scans into acc_
// and the calls after it only hand out the other positions. Both ways end in Deliver, which writes
// the rings before it moves the fill counters. Reading position, direction, compression and mode
// sit together in StepperState, so a caller that changes direction or compression has to do it
// between columns. The free functions at the end serve the readouts.
constexpr std::int16_t kFlagBits = 3;

std::int16_t Word(int value) { return static_cast<std::int16_t>(value); }
std::int16_t EntryOf(int value) { return Word(value * 4); }
bool IsDigitalRecord(const ChannelRecord& r) { return (r.channelMode & 0x6000) == 0x6000; }

}  // namespace

// Copies the view's settings once, so a later change in file.view does not reach s_ by itself.
// acc_ has one slot more than the channels, for the transform position.
SampleStepper::SampleStepper(OpenFileState& file, SampleBlockBuffer& buffer) : file_(file), buffer_(buffer) {
  digital_.assign(file.N, false);
  for (unsigned i = 0; i < file.N; ++i) digital_[i] = IsDigitalRecord(file.record(i));
  rest_.assign(file.N, 0);
  acc_.assign(file.N + 1, Accumulator{});
  s_.compression = std::max(1, file.view.compression);
  s_.expansion = std::max(1, file.view.expansion);
  s_.columnMethod = file.view.columnMethod;
  s_.eventMarksShown = file.view.eventMarksShown();
  s_.timeMarkerOn = file.view.timeMarkerOn();
  s_.markerSample = file.view.markerSample;
  s_.scrollDirection = file.view.scrollDirection;
}

void SampleStepper::setRestWord(unsigned channel, std::int16_t word) {
  if (channel < rest_.size()) rest_[channel] = word;
}

std::int64_t SampleStepper::TotalWords() const {
  return file_.endOfData > file_.dataStart ? static_cast<std::int64_t>((file_.endOfData - file_.dataStart) / 2) : 0;
}

int SampleStepper::positions() const {
  const bool transform = s_.transformInSlot1 && (s_.stepperMode == kStepperDisplay || s_.visibleChannelsOnly);
  return static_cast<int>(file_.N) + (transform ? 1 : 0);
}

// Compares channel and scan separately. With N = 4, marker sample 10 means position 2 of scan 2.
// The floor division puts index -1 into scan -1; plain division would give 0 and match a marker in
// the first scan.
bool SampleStepper::MarkerAt(int position, std::int64_t index) const {
  if (!s_.timeMarkerOn || file_.N == 0) return false;
  const std::int64_t N = file_.N;
  return position == static_cast<int>(s_.markerSample % N) && FloorDivide(index, N) == s_.markerSample / N;
}

// Forward, readerSample is the next word to read and moves on after the fetch; backward, it lies
// one past that word and moves first. readerChannel holds the position delivered last, so a
// forward walk that is to begin at channel 0 starts from P - 1, a backward one from 0.
std::int16_t SampleStepper::StepAndFetch(int& position, std::int64_t& index, bool& noData, int P,
                                         std::int64_t totalWords) {
  const int N = static_cast<int>(file_.N);
  const bool forward = s_.scrollDirection >= 0;
  if (forward) {
    if (++s_.readerChannel >= P) s_.readerChannel = 0;
  } else {
    s_.readerSample -= 1;
    if (--s_.readerChannel < 0) s_.readerChannel = P - 1;
  }
  position = s_.readerChannel;
  if (forward && s_.stepperMode != kStepperDisplay && totalWords > 0 && s_.readerSample >= totalWords &&
      EditionOf(file_).wrapsLongOperations(file_)) {
    s_.readerSample %= totalWords;  // a recording written in a ring goes on at its start
  }
  index = s_.readerSample;
  noData = false;
  std::int16_t word;
  if (position >= N) {
    const std::optional<std::int16_t> value = TransformWordAt(s_.transform, index);
    noData = !value;
    word = value.value_or(kNoDataSample);
    if (!forward) s_.readerSample += 1;  // the transform position consumes no sample word
  } else if (index < 0 || index >= totalWords) {
    word = digital_[position] ? rest_[position] : std::int16_t{0};
    noData = true;
  } else {
    word = SampleWordAt(file_, buffer_, index);
  }
  // The last real channel does not advance when a transform position follows, which therefore sees
  // the same index. With N = 2 the indices run 0, 1, 1 (transform), then 2.
  if (forward && !(position == N - 1 && P > N)) s_.readerSample += 1;
  return word;
}

// The last entries are kept before the mode is tested, so lastMinimum and lastMaximum also hold
// outside display mode. A null ring pointer skips that ring.
void SampleStepper::WriteRings(int position, std::int16_t minimum, std::int16_t maximum) {
  lastMin_ = minimum;
  lastMax_ = maximum;
  if (s_.stepperMode != kStepperDisplay || s_.rings.columns == 0) return;
  if (static_cast<std::size_t>(position) >= s_.rings.minimum.size()) return;
  const std::uint32_t column = s_.scrollDirection >= 0 ? s_.fillFront : s_.fillBack;
  if (s_.rings.minimum[position]) s_.rings.minimum[position][column] = minimum;
  if (s_.rings.maximum[position]) s_.rings.maximum[position][column] = maximum;
}

// A column is complete at the last position in the direction of travel: P - 1 forward, 0 backward.
// fillScan then moves by K scans in every mode, the ring index only when displaying.
void SampleStepper::AfterPosition(int position) {
  const bool display = s_.stepperMode == kStepperDisplay && s_.rings.columns > 0;
  if (s_.scrollDirection >= 0 && position == positions() - 1) {
    s_.fillScan += s_.compression;
    if (display) s_.fillFront = (s_.fillFront + 1) % s_.rings.columns;
  } else if (s_.scrollDirection < 0 && position == 0) {
    s_.fillScan -= s_.compression;
    if (display) s_.fillBack = s_.fillBack == 0 ? s_.rings.columns - 1 : s_.fillBack - 1;
  }
}

std::int16_t SampleStepper::Deliver(int position, std::int16_t minimum, std::int16_t maximum, std::int16_t printed,
                                    std::int16_t returned) {
  // Bit 0 marks the start of a scan for the caller. It is left alone when bit 1 is set, since
  // flags 10 would otherwise turn into 11, the other kind of mark.
  if (position == 0 && !(returned & 2)) returned = Word(returned | 1);
  WriteRings(position, minimum, maximum);
  AfterPosition(position);
  if (s_.stepperMode == kStepperPrinting) {
    s_.printerMaximum = maximum;
    return printed;
  }
  return returned;
}

std::int16_t SampleStepper::NextSample() {
  return s_.compression > 1 ? NextCompressed() : NextUncompressed();
}

std::int16_t SampleStepper::NextUncompressed() {
  int position = 0;
  std::int64_t index = 0;
  bool noData = false;
  const std::int16_t read = StepAndFetch(position, index, noData, positions(), TotalWords());
  // Only flags 01 are stripped; marks 10 and 11 stay. A stored 01 would otherwise read as the time
  // marker in the minimum entry or as a digital channel in the maximum entry.
  const std::int16_t cleared = (read & kFlagBits) == 1 ? Word(read & ~kFlagBits) : read;
  std::int16_t returned = s_.eventMarksShown ? read : Word(read & ~kFlagBits);
  std::int16_t minimum = cleared;
  if (s_.stepperMode == kStepperDisplay && MarkerAt(position, index)) {
    // Keeps the word as read, because the marker's 01 replaces its flags in the minimum entry on
    // the next line.
    s_.markerStash[s_.fileFitsScreen && s_.expansion == 1 ? 1 : 0] = read;
    minimum = Word((cleared & ~kFlagBits) | 1);
  }
  const bool digital = position < static_cast<int>(file_.N) && digital_[position];
  const std::int16_t maximum = Word(cleared | (digital ? 1 : 0));
  return Deliver(position, minimum, maximum, cleared, returned);
}

void SampleStepper::Accumulate(Accumulator& a, bool digital, std::int16_t word) {
  if ((word & kFlagBits) == 2) a.firstKind |= 1;
  if ((word & kFlagBits) == 3) a.secondKind = true;
  const int value = word >> 2;
  // For digital channels the AND keeps the bits set in every word and the OR those set in at least
  // one: words 5 and 4 give 4 and 5, so bit 0 shows as changing.
  if (digital) {
    a.andBits &= value;
    a.orBits |= value;
  } else {
    a.minimum = std::min(a.minimum, value);
    a.maximum = std::max(a.maximum, value);
  }
}

void SampleStepper::StepIntoColumn(bool lastScan, int P, std::int64_t totalWords) {
  int position = 0;
  std::int64_t index = 0;
  bool noData = false;
  const std::int16_t word = StepAndFetch(position, index, noData, P, totalWords);
  Accumulator& a = acc_[position];
  const bool digital = position < static_cast<int>(file_.N) && digital_[position];
  if (noData) {
    // Words outside the data count only in the last scan, and only for a position that has nothing
    // yet. A column half outside therefore shows its real words alone, and one wholly outside
    // shows the rest word, 0 or the no-data value.
    const bool empty = digital ? (a.andBits == -1 && a.orBits == 0) : a.maximum < a.minimum;
    if (!lastScan || !empty) return;
  }
  if (s_.timeMarkerOn && MarkerAt(position, index)) a.firstKind |= 2;
  Accumulate(a, digital, word);
}

// A column is K scans of P steps. Most of them are sample words of one block of the file and
// fold block-wise (ReduceRun); the steps that need the word-by-word rules (the transform
// position, words outside the data in the column's last scan, a long operation running past
// the end) go through StepAndFetch one at a time. Minimum, maximum, AND, OR and the flags do not
// depend on the order of the words, so both give the same column.
void SampleStepper::ReadColumn() {
  const int P = positions();
  // Neutral start values: minimum above maximum, or AND -1 with OR 0, means that no word has been
  // folded in. No real word can leave either pair like that.
  for (int p = 0; p < P; ++p) acc_[p] = Accumulator{0x7FFF, -0x7FFF, -1, 0, 0, false};
  const std::int64_t steps = std::int64_t{s_.compression} * P;
  const std::int64_t beforeLastScan = steps - P;
  const std::int64_t totalWords = TotalWords();
  for (std::int64_t done = 0; done < steps;) {
    const std::int64_t run = ReduceRun(steps - done, beforeLastScan - done, P, totalWords);
    if (run > 0) {
      done += run;
    } else {
      StepIntoColumn(done >= beforeLastScan, P, totalWords);
      ++done;
    }
  }
}

// Must leave readerChannel and readerSample exactly as the same number of StepAndFetch calls
// would, because ReadColumn mixes the two freely.
std::int64_t SampleStepper::ReduceRun(std::int64_t steps, std::int64_t skippable, int P, std::int64_t totalWords) {
  const int N = static_cast<int>(file_.N);
  const bool forward = s_.scrollDirection >= 0;
  // The next step's position and index, as StepAndFetch takes them.
  const int position = forward ? (s_.readerChannel + 1 >= P ? 0 : s_.readerChannel + 1)
                               : (s_.readerChannel <= 0 ? P - 1 : s_.readerChannel - 1);
  if (position >= N) return 0;
  const std::int64_t first = forward ? s_.readerSample : s_.readerSample - 1;
  // Real positions only: with the transform position a run ends at the scan's last channel.
  std::int64_t n = P > N ? std::min<std::int64_t>(steps, forward ? N - position : position + 1) : steps;
  if (first < 0 || first >= totalWords) {
    // Outside the data: before the last scan these words count for nothing. A long operation
    // that runs past the end may go on at the start of the file: StepAndFetch decides.
    if (forward && first >= totalWords && s_.stepperMode != kStepperDisplay) return 0;
    // Stops the skipping where the data begins. Forward from index -6 at most 6 words are skipped;
    // backward from 1004 with 1000 words in the data, at most 5 (1004 to 1000).
    n = std::min(n, skippable);
    if (first < 0 && forward) n = std::min(n, -first);
    if (first >= totalWords && !forward) n = std::min(n, first - totalWords + 1);
    if (n <= 0) return 0;
  } else {
    SampleWordAt(file_, buffer_, first);  // loads the block that holds it
    // Negative for the block that also holds the header: with data at 1024 and the block at 0 it
    // is -512, so a 32768-byte block ends before word 15872.
    const std::int64_t blockFirst = (buffer_.blockStart[0] - static_cast<std::int64_t>(file_.dataStart)) / 2;
    const std::int64_t blockWords = buffer_.blockSize / 2;
    // A backward run goes down to index 0 or the block's first word at most. From index 10 with
    // 100 steps left it takes 11 words, and lowest is 0.
    const std::int64_t lowest =
        forward ? first : first - std::min({n, first + 1, first - blockFirst + 1}) + 1;
    if (forward) n = std::min({n, totalWords - first, blockFirst + blockWords - first});
    else n = first - lowest + 1;
    // ReduceWords takes words in ascending order, so a backward run is passed from its lowest
    // word. With N = 4, four steps back from position 1 visit 1, 0, 3, 2, and the lowest word is
    // at position 2.
    const int lowestPosition = forward ? position : static_cast<int>(((position - (n - 1)) % N + N) % N);
    ReduceWords(buffer_.half(0) + (static_cast<std::int64_t>(file_.dataStart) + 2 * lowest - buffer_.blockStart[0]),
                n, lowestPosition, lowest);
  }
  if (forward) {
    s_.readerChannel = static_cast<int>((position + n - 1) % P);
    s_.readerSample += n;
    if (P > N && s_.readerChannel == N - 1) s_.readerSample -= 1;  // the transform shares its index
  } else {
    s_.readerChannel = static_cast<int>(((position - (n - 1)) % P + P) % P);
    s_.readerSample -= n;
  }
  return n;
}

void SampleStepper::ReduceWords(const std::uint8_t* bytes, std::int64_t count, int position, std::int64_t index) {
  const int N = static_cast<int>(file_.N);
  const auto wordAt = [bytes](std::int64_t i) {
    return static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  };
  std::int64_t done = 0;
  // Long runs: 16 words at a time into lanes, folded into the positions at the end.
  const std::int64_t L = std::lcm<std::int64_t>(N, 16);
  if (count >= 4 * L) {
    LaneBlock empty;
    std::fill_n(empty.minimum, 16, std::int16_t{0x7FFF});
    std::fill_n(empty.maximum, 16, std::int16_t{-0x7FFF});
    std::fill_n(empty.andBits, 16, std::int16_t{-1});
    std::fill_n(empty.orBits, 16, std::int16_t{0});
    std::fill_n(empty.firstKind, 16, std::int16_t{0});
    std::fill_n(empty.secondKind, 16, std::int16_t{0});
    lanes_.assign(static_cast<std::size_t>(L / 16), empty);
    std::size_t block = 0;
    for (; done + 16 <= count; done += 16) {
      std::int16_t w[16];
      // Copied because the bytes need not be aligned for 16-bit access. The file's words are
      // little-endian, hence the swap on big-endian machines.
      std::memcpy(w, bytes + 2 * done, sizeof w);
      if constexpr (std::endian::native == std::endian::big) {
        for (std::int16_t& x : w) {
          const auto u = static_cast<std::uint16_t>(x);
          x = static_cast<std::int16_t>((u >> 8) | (u << 8));
        }
      }
      LaneBlock& k = lanes_[block];
      for (int i = 0; i < 16; ++i) {
        const auto value = static_cast<std::int16_t>(w[i] >> 2);
        const int flags = w[i] & kFlagBits;
        k.minimum[i] = std::min(k.minimum[i], value);
        k.maximum[i] = std::max(k.maximum[i], value);
        k.andBits[i] = static_cast<std::int16_t>(k.andBits[i] & value);
        k.orBits[i] = static_cast<std::int16_t>(k.orBits[i] | value);
        k.firstKind[i] = static_cast<std::int16_t>(k.firstKind[i] | (flags == 2));
        k.secondKind[i] = static_cast<std::int16_t>(k.secondKind[i] | (flags == 3));
      }
      if (++block == lanes_.size()) block = 0;
    }
    // The lanes gathered minimum, maximum, AND and OR for every word without looking at the
    // channel; only here does the channel's kind decide which pair counts.
    for (std::int64_t i = 0; i < L; ++i) {
      const LaneBlock& k = lanes_[static_cast<std::size_t>(i / 16)];
      const int lane = static_cast<int>(i % 16);
      const int p = static_cast<int>((position + i) % N);
      Accumulator& a = acc_[p];
      if (digital_[p]) {
        a.andBits &= k.andBits[lane];
        a.orBits |= k.orBits[lane];
      } else {
        a.minimum = std::min<int>(a.minimum, k.minimum[lane]);
        a.maximum = std::max<int>(a.maximum, k.maximum[lane]);
      }
      if (k.firstKind[lane]) a.firstKind |= 1;
      if (k.secondKind[lane]) a.secondKind = true;
    }
  }
  // The words after the last full block of 16, or the whole run when it was too short for lanes.
  for (int p = static_cast<int>((position + done) % N); done < count; ++done) {
    Accumulate(acc_[p], digital_[p], wordAt(done));
    if (++p == N) p = 0;
  }
  // The time marker: its scan's words in the run, at the marker's position.
  if (s_.timeMarkerOn && N > 0) {
    // With N = 4 and the marker at sample 10 its scan is words 8 to 11. A run starting at index 9
    // checks 9, 10 and 11, and only 10 matches.
    const std::int64_t from = std::max(index, s_.markerSample / N * N);
    const std::int64_t to = std::min(index + count, s_.markerSample / N * N + N);
    for (std::int64_t i = from; i < to; ++i) {
      const int p = static_cast<int>((position + (i - index)) % N);
      if (MarkerAt(p, i)) acc_[p].firstKind |= 2;
    }
  }
}

std::int16_t SampleStepper::NextCompressed() {
  const int P = positions();
  const bool forward = s_.scrollDirection >= 0;
  // True when the previous column has been handed out completely. ReadColumn then moves
  // readerSample past the whole new column at once, and readerChannel serves as the delivery
  // counter until the column's last position.
  const bool newColumn = forward ? s_.readerChannel >= P - 1 : s_.readerChannel <= 0;
  int position;
  if (newColumn) {
    ReadColumn();
    position = forward ? 0 : P - 1;
  } else {
    position = s_.readerChannel + (forward ? 1 : -1);
  }
  s_.readerChannel = position;
  const Accumulator& a = acc_[position];
  const bool digital = position < static_cast<int>(file_.N) && digital_[position];
  const int low = digital ? a.andBits : a.minimum;
  const int high = digital ? a.orBits : a.maximum;
  std::int16_t minimum = Word(EntryOf(low) | ((a.firstKind & 1) ? 2 : 0));
  // Taken before the time marker's flags go in, so printing gets the entry without them.
  const std::int16_t printed = minimum;
  if (a.firstKind & 2) {
    s_.markerStash[s_.fileFitsScreen && s_.expansion == 1 ? 1 : 0] = minimum;
    minimum = Word((minimum & ~kFlagBits) | 1);
  }
  const std::int16_t maximum = Word(EntryOf(high) | (a.secondKind ? 3 : (digital ? 1 : 0)));
  std::int16_t returned = 0;
  // The column value is twice the sample value, so clearing bit 0 and doubling gives an entry with
  // free flag bits. MID of 3 and 6 is 9, then 8, then 16, the entry of 4.
  if (s_.stepperMode != kStepperDisplay) returned = Word((ColumnValueByMethod(low, high, s_.columnMethod) & ~1) * 2);
  if (s_.eventMarksShown) {
    if (a.firstKind & 1) returned = Word(returned | 2);
    // When both kinds of mark lie in the column, the second kind wins only with the MAX method;
    // otherwise the first kind's flags 10 stay.
    if (a.secondKind && !((returned & 2) && s_.columnMethod != kMethodMax)) returned = Word(returned | 3);
  }
  return Deliver(position, minimum, maximum, printed, returned);
}

std::optional<std::int16_t> TransformWordAt(const TransformSource& t, std::int64_t index) {
  if (!t.values || index < t.first || index >= t.first + t.count) return std::nullopt;
  // With first 100 and stride 4, index 106 takes values[1]. The lower limit of 1 keeps a zero
  // stride from dividing by zero.
  return t.values[(index - t.first) / std::max<std::int64_t>(1, t.stride)];
}

// Returns twice the value, so the middle keeps its half until the caller rounds it.
int ColumnValueByMethod(int minimum, int maximum, unsigned method) {
  if (method == kMethodMin) return 2 * minimum;
  if (method == kMethodMax) return 2 * maximum;
  return minimum + maximum;
}

int GetDisplayedValue(const RingTarget& rings, unsigned selector, int column, unsigned N, unsigned R,
                      bool transformInSlot1, std::int32_t compression, unsigned method) {
  unsigned channel = selector & 0xFF;
  const unsigned kind = (selector >> 8) & 0xFF;
  if (channel >= N) {
    // The only accepted selector beyond the channels is the transform's id, R + 1, whose ring lies
    // at index N.
    if (channel != R + 1 || !transformInSlot1) return 0;
    channel = N;
  }
  if (channel >= rings.minimum.size() || rings.columns == 0) return 0;
  const int size = static_cast<int>(rings.columns);
  if (column < 0) column += size;
  if (column >= size) column -= size;
  if (column < 0 || column >= size) return 0;
  const int low = rings.minimum[channel][column] >> 2;
  const int high = rings.maximum[channel][column] >> 2;
  // Uncompressed, minimum and maximum come from the same word, so the requested kind makes no
  // difference.
  if (compression == 1 || kind == 1) return low;
  if (kind == 2) return high;
  return ColumnValueByMethod(low, high, method) >> 1;
}

int BaselineValue(std::int16_t baseline, bool halfDivisionLayout, int divisions) {
  int b = baseline;
  // With 8 divisions the term is 16384 / 8 + 1 = 2049, so a baseline of 2249 becomes 200 and the
  // result is -100.
  if (halfDivisionLayout && divisions != 0) b = Word(b - 0x4000 / divisions - 1);
  return -(b >> 1);
}

bool FileFitsScreen(std::int32_t wholeFileCompression, std::int32_t compression, std::int32_t expansion,
                    std::uint64_t scans, std::uint32_t visibleColumns) {
  if (wholeFileCompression <= 0 || wholeFileCompression > compression || compression <= 0) return false;
  // Multiplies in 64 bits before dividing: 10000 scans at E = 2 and K = 20 need 1000 columns.
  return scans * static_cast<std::uint64_t>(std::max(1, expansion)) / static_cast<std::uint64_t>(compression) <= visibleColumns;
}

}  // namespace kx::pb
