// Checks that the scans the server stored in the ring are the scans the simulated instrument
// sent, in order and without a hole. The instrument's signals are known, so the expected
// samples of its n-th scan can be computed; the check locates the first stored scan among the
// scans sent so far and from there expects each stored scan to be the next one sent.
//
// A stored scan that is not the next one is a sequence break. When a later scan sent matches it,
// the scans in between were lost; when none does, the stored scan was corrupted (a cut frame
// that the server decoded as a gap) and it is taken to stand in the place of the expected one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kx::bench {

class ScanSequenceCheck {
 public:
  // Writes the expected samples of sent scan n (flag bits cleared) into out.
  using ExpectedScan = std::function<void(uint64_t n, std::span<int16_t> out)>;

  // flagMask: the sample bits that carry flags and are not compared. searchWindow: how many
  // scans past the expected one a break is looked for.
  ScanSequenceCheck(size_t channels, uint16_t flagMask, ExpectedScan expected,
                    uint64_t searchWindow = 50000);

  // One stored scan; scansSent is how many scans the instrument had sent when it was read.
  void check(std::span<const int16_t> scan, uint64_t scansSent);
  // The reader fell a whole ring behind: what was overwritten cannot be checked, so the next
  // scan is located afresh.
  void relock() { locked_ = false; }

  uint64_t verified() const { return verified_; }  // scans that were the expected next scan
  uint64_t breaks() const { return breaks_; }      // sequence breaks
  uint64_t lost() const { return lost_; }          // sent scans that never reached the ring
  uint64_t corrupted() const { return corrupted_; }
  bool gaveUp() const { return gaveUp_; }          // nothing matched for a long stretch

 private:
  bool matches(uint64_t n, std::span<const int16_t> scan);
  // First n in [from, to) whose expected scan equals the stored one.
  bool find(uint64_t from, uint64_t to, std::span<const int16_t> scan, uint64_t* n);

  size_t channels_;
  uint16_t keep_;
  ExpectedScan expected_;
  uint64_t window_;
  std::vector<int16_t> buffer_;
  bool locked_ = false;
  uint64_t next_ = 0;
  uint64_t verified_ = 0, breaks_ = 0, lost_ = 0, corrupted_ = 0;
  uint32_t misses_ = 0;  // stored scans in a row that matched nothing
  bool gaveUp_ = false;
};

}  // namespace kx::bench
