// Test support: the scans a recording stores each second, measured against the test's clock in a
// way a busy machine does not fool. The instrument paces itself and the store can only lag
// behind it, by however long the machine holds up the server, the program or the test's own
// look; so the rate is the slope between the moments the store was least behind, one in the
// first third of the watch and one in the last. A slope from one count to the moment a poll sees
// a target count, a fit over late notes or the median over many spans would take one stall of a
// loaded machine for a slower instrument.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kx::acq::test {

struct StoredRate {
  double scansPerSecond = 0;  // 0 when the store gave too few notes to measure
  double scans = 0;           // stored between the first note and the last
  std::string how;            // what the store did while watched, for a rate that comes out wrong
};

// The store is watched for at least `seconds` and until it has grown by `longRunScans`: its two
// anchors are each up to about one scan behind (a busy machine's lag comes in steps of the scans
// the server stores), which at 50 scans a second over 3 s is as much as half a percent; over 450
// scans the anchors lie some 300 scans apart and a scan's step is a third of it. The watch ends
// sooner when the file has less than a second of room left (a file that fills stops the store)
// or after `longest` seconds.
struct StoredRateWatch {
  double seconds = 3.0;
  double longRunScans = 450;
  double longest = 12.0;
};

// `samples` counts the samples stored so far (wraps included), `roomScans` the scans the file has
// room for yet (none given: room enough).
inline StoredRate MeasureStoredRate(const std::function<std::uint64_t()>& samples, unsigned channels,
                                    const std::function<double()>& roomScans = {}, StoredRateWatch watch = {}) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<double, double>> points;  // (seconds, scans stored)
  const Clock::time_point start = Clock::now();
  std::uint64_t last = samples();
  double measured = 0;
  for (;;) {
    // The clock is read after the count: a note's count is then never from later than its time,
    // even when the test is held up between the two (a time read first would date a count taken
    // after a hold-up too early, and the least-behind note would run ahead of the instrument by
    // the hold-up).
    const std::uint64_t now = samples();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    // Each anchor needs a note in its third: a store that stood still for a while (the scans back
    // up in the line meanwhile) is watched on until both thirds have one.
    const bool anchored = !points.empty() && points.front().first <= t / 3 && points.back().first >= 2 * t / 3;
    const bool longRun = anchored && points.back().second - points.front().second >= watch.longRunScans;
    const auto fills = [&] { return roomScans && roomScans() < (points.back().second - points.front().second) / t; };
    if (t >= watch.longest || (t >= watch.seconds && !points.empty() && (longRun || fills()))) {
      measured = t;
      break;
    }
    if (now != last) {
      points.emplace_back(t, static_cast<double>(now) / channels);
      last = now;
    }
    // A look every millisecond: a note is a millisecond late at most, a part in thousands of the
    // shortest watch, and the watcher leaves the processor to the recording's processes it
    // watches (a watcher that only yielded took a whole processor's share from them, and from
    // the other recordings a parallel run watches at the same time).
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  StoredRate r;
  r.scans = points.empty() ? 0 : points.back().second - points.front().second;
  double longestPause = 0;
  bool wentBack = false;
  for (std::size_t i = 1; i < points.size(); ++i) {
    longestPause = std::max(longestPause, points[i].first - points[i - 1].first);
    wentBack = wentBack || points[i].second < points[i - 1].second;
  }
  r.how = std::to_string(points.size()) + " notes over " + std::to_string(measured) + " s" +
          (points.empty() ? std::string()
                          : " (the first at " + std::to_string(points.front().first) + " s, the last at " +
                                std::to_string(points.back().first) + " s)") +
          ", longest pause " + std::to_string(longestPause) + " s" + (wentBack ? ", the count went back" : "");
  if (points.size() < 2) return r;
  double rate = (points.back().second - points.front().second) / (points.back().first - points.front().first);
  // Least behind at a given rate: the note farthest above the line of that rate. Twice, the
  // second time at the rate the first pair gave.
  const auto leastBehind = [&](double from, double to, double at) {
    const std::pair<double, double>* best = nullptr;
    for (const auto& q : points)
      if (q.first >= from && q.first <= to && (!best || q.second - at * q.first > best->second - at * best->first))
        best = &q;
    return best;
  };
  for (int pass = 0; pass < 2; ++pass) {
    const auto* a = leastBehind(0, measured / 3, rate);
    const auto* b = leastBehind(2 * measured / 3, measured, rate);
    if (!a || !b || b->first <= a->first) return r;
    rate = (b->second - a->second) / (b->first - a->first);
  }
  r.scansPerSecond = rate;
  return r;
}

}  // namespace kx::acq::test
