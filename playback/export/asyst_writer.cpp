// ASYST and EASYEST binary files: a header of 16-bit words with the subfile table, a 128-byte
// comment block, then the samples in subfiles padded to whole blocks. ASYST keeps the channels
// of a subfile one after another in 128-byte blocks; EASYEST keeps for every channel a data block
// and a block of the points' times, in 512-byte blocks. Each subfile is built in memory and
// written in one piece.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "playback/export/export_writers.h"
#include "playback/file/message_boxes.h"

namespace kx::pb {
namespace {

// Rounds up without floating point, so 904 values of 4 bytes in 128-byte blocks give 29 blocks; b
// must not be 0.
std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// EASYEST integer time blocks hold the point index as a 16-bit word.
constexpr std::uint64_t kEasyestIntegerPoints = 65536;

// The bytes start as zero, so whatever is not put stays zero padding. Offsets are in bytes and are
// not checked against the size.
class SubfileImage {
 public:
  explicit SubfileImage(std::size_t bytes) : bytes_(bytes, 0) {}
  void PutValue(std::size_t at, double value, bool real, std::int16_t count) {
    if (real) {
      const float f = static_cast<float>(value);
      std::memcpy(bytes_.data() + at, &f, 4);
    } else {
      std::memcpy(bytes_.data() + at, &count, 2);
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

// Both lines are cut to 64 characters and replace as many zero bytes, so the block stays 128 bytes
// long with the second line at byte 64.
std::string AsystCommentBlock(const std::string& rateText, const std::string& comment1, const std::string& comment2) {
  std::string block(128, '\0');
  const std::string line1 = (rateText + "      " + comment1).substr(0, 64);
  const std::string line2 = comment2.substr(0, 64);
  block.replace(0, line1.size(), line1);
  block.replace(64, line2.size(), line2);
  return block;
}

bool WriteAsyst(OpenFileState& /*file*/, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const bool E = job.format == kFormatEasyest;
  const bool real = job.dataType != kAsystInteger;
  const std::uint64_t bpv = real ? 4 : 2;
  const std::uint64_t K = rows.channels().size();
  const std::uint64_t blk = E ? 512 : 128;
  // Counts are in values for ASYST, all channels together, but in points per channel for EASYEST.
  // There mult stands for the data and time block that each channel adds.
  const std::uint64_t per = E ? 1 : K, mult = E ? 2 * K : 1;
  std::uint64_t scans = rows.rows();
  std::uint64_t count = E ? scans : scans * K;
  const std::uint64_t cap = E ? (scans > 2048 ? 4096 : scans) : std::min<std::uint64_t>(65536 / bpv, count);
  std::uint64_t P = cap / per;
  // Keeps the points per subfile within a signed 16-bit word; one integer channel would otherwise
  // reach 65536 / 2 = 32768.
  if (P == 32768) P = 32767;
  std::uint64_t A = P * per;
  std::uint64_t Q = CeilDiv(P * bpv * per, blk);
  std::uint64_t B = E ? Q * blk : P * bpv;
  // Start blocks count from 1 in 16-bit words, so the last subfile must start at or below 65535.
  // With Q = 512, 0xFFFE / 512 + 1 = 128 subfiles fit, the last starting at block 1 + 127 * 512 =
  // 65025.
  const std::uint64_t limit = (0xFFFE / Q + 1) * A;
  std::uint64_t truncatedTo = 0;
  if (count * mult > limit) truncatedTo = count = limit / mult;
  if (E && !real && count > kEasyestIntegerPoints) truncatedTo = count = kEasyestIntegerPoints;
  if (truncatedTo) {
    MessageByIdWithText(job.owner, kTextTruncated, std::to_string(count * mult * bpv));
  }
  const std::uint64_t hsize = per == 1 ? 18 : 19;
  const std::uint64_t full = count / A, rem = count % A;
  std::vector<std::uint16_t> w(hsize, 0);
  w[0] = static_cast<std::uint16_t>(full * mult + (rem ? mult : 0));
  // Length in bytes of the words really used. The term 2 * hsize - 22 is the size of the short
  // subfile's entry pushed below: 7 words (14 bytes) for one dimension, 8 words (16 bytes) for
  // two. Both places must change together.
  const std::uint64_t L = E ? 2 * hsize + 2 : 2 * (hsize + full) + (rem ? 2 * hsize - 22 : 0);
  w[1] = static_cast<std::uint16_t>(E ? 1024 : CeilDiv(L, 128) * 128);
  // A short last subfile takes only the blocks it needs in ASYST, while in EASYEST it takes as
  // many as a full one.
  w[2] = static_cast<std::uint16_t>(E ? w[0] * Q : full * Q + (rem ? CeilDiv(rem * bpv, 128) : 0));
  w[3] = E ? 8 : 2;
  w[4] = w[5] = E ? 0x5959 : 0xA6A6;
  w[10] = static_cast<std::uint16_t>(L);
  w[12] = static_cast<std::uint16_t>(E ? w[0] : full * mult);
  w[13] = static_cast<std::uint16_t>(L - 24);
  w[14] = static_cast<std::uint16_t>(Q);
  w[15] = static_cast<std::uint16_t>(job.dataType);
  w[16] = per == 1 ? 1 : 2;
  w[17] = static_cast<std::uint16_t>(P);
  if (hsize == 19) w[18] = static_cast<std::uint16_t>(K);
  if (E) {
    w.push_back(1);
  } else {
    for (std::uint64_t i = 0; i < full; ++i) w.push_back(static_cast<std::uint16_t>(1 + i * Q));
    // The short last subfile gets its own entry with its own block count and points, because the
    // fields above describe full subfiles only.
    if (rem > 0) {
      w.push_back(1);
      w.push_back(static_cast<std::uint16_t>(2 * hsize - 22));
      w.push_back(static_cast<std::uint16_t>(CeilDiv(rem * bpv, 128)));
      w.push_back(static_cast<std::uint16_t>(job.dataType));
      w.push_back(per == 1 ? 1 : 2);
      w.push_back(static_cast<std::uint16_t>(rem / per));
      if (hsize == 19) w.push_back(static_cast<std::uint16_t>(K));
      w.push_back(static_cast<std::uint16_t>(1 + full * Q));
    }
  }
  // Fills the header with zeros up to the byte length in w[1], where the comments begin.
  w.resize(std::max<std::size_t>(w.size(), w[1] / 2), 0);
  for (std::uint16_t word : w) out.WriteLe(word);
  std::string comments = job.headerComment;
  comments.resize(64, '\0');
  std::string second = job.secondComment;
  second.resize(64, '\0');
  out.Write(comments + second);
  if (E) {
    // With the 128 comment bytes this completes one 512-byte block, so the EASYEST samples start
    // on a block boundary at byte 1536.
    std::string blanks(384, ' ');
    blanks.replace(128 + 64, 18, "Subfile Offset = 0");
    out.Write(blanks);
  }

  const double dt = rows.rowSeconds() * (job.milliseconds() ? 1000.0 : 1.0);
  std::uint64_t remaining = count, done = 0;
  std::vector<double> values;
  std::vector<std::int16_t> counts;
  while (remaining > 0 && !out.failed()) {
    bool last = false;
    std::uint64_t pad;
    if (remaining < A) {
      A = remaining;
      P = remaining / per;
      last = true;
      // EASYEST keeps B and Q of a full subfile, so the file matches the block total already
      // written in w[2].
      if (!E) {
        B = P * bpv;
        Q = CeilDiv(P * bpv * per, blk);
      }
    }
    pad = E ? Q * blk / bpv - P : Q * blk / bpv - P * per;
    // The subfile's points, channel after channel.
    values.assign(P * K, 0);
    counts.assign(P * K, 0);
    // Rows arrive scan by scan and are turned into one run per channel. Places left when the rows
    // end early stay zero.
    for (std::uint64_t j = 0; j < P && rows.Next(); ++j) {
      for (std::uint64_t k = 0; k < K; ++k) {
        values[k * P + j] = rows.value(k);
        // The shift drops the two flag bits below the count.
        counts[k * P + j] = static_cast<std::int16_t>(rows.word(rows.channels()[k]) >> 2);
      }
    }
    SubfileImage image(static_cast<std::size_t>(E ? 2 * K * B : Q * blk));
    for (std::uint64_t k = 0; k < K; ++k) {
      const std::uint64_t base = E ? 2 * k * B : k * B;
      double sum = 0, timeSum = 0;
      for (std::uint64_t j = 0; j < P; ++j) {
        image.PutValue(base + j * bpv, values[k * P + j], real, counts[k * P + j]);
        sum += real ? values[k * P + j] : counts[k * P + j];
      }
      if (!E) continue;
      // Data and time blocks alternate: with two channels and B = 16384, data lies at 0 and 32768,
      // times at 16384 and 49152.
      const std::uint64_t timeBase = (2 * k + 1) * B;
      for (std::uint64_t j = 0; j < P; ++j) {
        const double t = static_cast<double>(done + j) * dt;
        // Points above 32767 keep their 16-bit pattern, so 40000 is stored as -25536; the count
        // limit above stops the index from repeating.
        const std::int16_t index = static_cast<std::int16_t>(done + j);
        image.PutValue(timeBase + j * bpv, t, real, index);
        timeSum += real ? t : static_cast<double>(done + j);
      }
      // A short EASYEST subfile is filled up with the means of its own points and times. For 5000
      // real points the second subfile holds 904, leaving 4096 - 904 = 3192 filler values in each
      // block.
      if (last && P > 0) {
        const double mean = sum / static_cast<double>(P), meanTime = timeSum / static_cast<double>(P);
        for (std::uint64_t j = P; j < P + pad; ++j) {
          image.PutValue(base + j * bpv, mean, real, static_cast<std::int16_t>(std::lround(mean)));
          image.PutValue(timeBase + j * bpv, meanTime, real, static_cast<std::int16_t>(std::lround(meanTime)));
        }
      }
    }
    out.Write(image.bytes().data(), image.bytes().size());
    if (job.progress) job.progress(rows.rowIndex(), rows.rows());
    done += P;
    // A was cut to the remainder for a short subfile, so this unsigned count ends at exactly 0
    // instead of wrapping.
    remaining -= A;
  }
  return out.Flush();
}

}  // namespace kx::pb
