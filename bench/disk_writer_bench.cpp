// Recording throughput of the disk writer beside plain sequential writes of the same bytes to the
// same folder, in one run. The writer runs its real hand-shake and copy loop on a thread against
// a disk buffer that this process fills as the server does (whole scans, round the ring, none
// that would reach the writer's position, and wakes the ring's readers after each store as the
// server does). The plain writes put the same number of bytes into a file in 64 KiB writes: one
// syncs once at its end; the synced one syncs as the writer must while recording (each MiB sent
// on to the disk without waiting, a sync every syncIntervalMs and one at the end). The synced one
// is the writer's yardstick: the one-sync write leaves a crash the whole file to lose, and on a
// disk its single sync waits for every byte at once, which the writer's write-back spares it.
// A simple reader of the same ring (BareRingCopy) records the same bytes from the same producer:
// the ring is 63 KB, so every reader of it hands over to the producer about once a ring, which
// the plain write never does. That copy over the plain write is what the ring costs a simple
// reader; the writer over that copy, what the writer's own code costs or saves.
// The producer stores as the servers do: what one read of the instrument's stream brings (at most
// kStoreBytes of whole scans), under the ring mutex, waking the ring's readers after each store.
// With a processor of its own it waits for room without giving it up (and so does the ring copy
// for samples): a real server waits for its instrument, not for the ring, at rates far below
// these; a producer that slept or yielded here would hand its processor to other programs on a
// busy machine and measure the scheduler. Left to the scheduler (--kx_shared_processors) both
// yield, so that the other side runs when it shares the processor.
// Before the samples flow in the first round, the writer holds the open file with nothing to
// write for two seconds: its wake-ups per second then are its idle cost. With two processors or
// more allowed (taskset), the producer and the reader each run on one of their own while the
// samples flow; --kx_shared_processors leaves them to the scheduler. Counters: bytes per second
// of each, the writer's ratio to each plain write and to the ring copy, the ring copy's ratio to
// the plain write, the CPU seconds of the writer's thread over those of the one-sync plain
// write's (above 1: the writer's own work costs; the rest of a lower rate is waiting), where the
// writer thread's time went while it recorded (shares of the recording's wall time: on a
// processor, ready but waiting for one while other programs ran, the rest asleep or waiting for
// the producer) and the producer's share spent waiting for a processor, the writer thread's
// sleeps and write calls per 64 MB recorded (and the plain write's write calls), and its idle
// wake-ups per second. --kx_megabytes sets the size (default 256), --kx_rounds the rounds
// (default 5, the order of the writer and the plain writes alternating; the ring copy runs with
// the plain writes); each figure is given as min, median and max.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/megabytes_option.h"
#include "bench/process_usage.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "helpers/disk_writer/ring_copy.h"
#include "helpers/disk_writer/writer_loop.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace {

using namespace kx;

std::uint64_t gMegabytes = 256;
unsigned gRounds = 5;
bool gSeparate = true;
constexpr unsigned kChannels = 8;
// The most one store of the producer takes: a read of the instrument's stream (the Ethernet scan
// helper reads 4 KiB at a time; a stored sample takes at least the two bytes it came in).
constexpr std::uint32_t kStoreBytes = 4096;

// Waits a moment for the other side of the ring: on a processor of its own without giving it up,
// else by letting the other side run.
void WaitForOtherSide(bool ownProcessor) {
  if (!ownProcessor) {
    std::this_thread::yield();
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

double Seconds(std::uint64_t startMs) { return (plat::GetTickCount64() - startMs) / 1000.0; }

struct Figures {
  double bytesPerS = 0;
  double seconds = 0;      // wall time of the recording
  double cpuSeconds = 0;   // of the thread that wrote the file, while it did
  double runQueueSeconds = 0;  // the same thread's, ready to run while others ran
  double producerRunQueueSeconds = 0;
  double wakeUps = 0;      // its sleeps that ended, while it wrote the file
  double writeCalls = 0;   // its write system calls, while it wrote the file
  double idleWakeUpsPerS = 0;
};

// How a plain write syncs its file: once at its end, or as the writer must while recording
// without write-through (each MiB sent on to the disk without waiting, a sync at least every
// syncIntervalMs and one at the end), so that the file is as safe from a crash as the writer's.
enum class PlainSync { atTheEnd, asTheWriter };

// A plain sequential write of `bytes` into `path`.
Figures PlainWrite(const std::string& path, std::uint64_t bytes, PlainSync syncs) {
  const int pid = static_cast<int>(plat::GetCurrentProcessId());
  const int self = bench::CurrentThreadId();
  std::vector<char> chunk(65536, 'x');
  plat::File file = plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::Read,
                                     plat::FileDisposition::CreateAlways, plat::FileFlags::Sequential);
  const bench::Usage from = bench::UsageOfThread(pid, self);
  const std::uint64_t start = plat::GetTickCount64();
  const std::uint32_t syncIntervalMs = dsk::WriterTiming{}.syncIntervalMs;
  std::uint64_t lastSync = start;
  std::uint64_t writeBackFrom = 0;
  for (std::uint64_t done = 0; done < bytes;) {
    plat::DWORD written = 0;
    if (!file.write(chunk.data(), static_cast<plat::DWORD>(std::min<std::uint64_t>(chunk.size(), bytes - done)),
                    &written) ||
        written == 0) {
      break;
    }
    done += written;
    if (syncs == PlainSync::atTheEnd) continue;
    if (done - writeBackFrom >= static_cast<std::uint64_t>(dsk::kWriteBackBytes)) {
      file.startWriteBack(static_cast<std::int64_t>(writeBackFrom), static_cast<std::int64_t>(done - writeBackFrom));
      writeBackFrom = done;
    }
    if (plat::GetTickCount64() - lastSync >= syncIntervalMs) {
      file.flush();
      lastSync = plat::GetTickCount64();
    }
  }
  file.flush();
  const double seconds = Seconds(start);
  const bench::Usage to = bench::UsageOfThread(pid, self);
  file.close();
  plat::DeleteFile(path);
  Figures figures;
  figures.bytesPerS = bytes / seconds;
  figures.seconds = seconds;
  figures.cpuSeconds = to.cpuSeconds - from.cpuSeconds;
  figures.runQueueSeconds = to.runQueueSeconds - from.runQueueSeconds;
  figures.wakeUps = static_cast<double>(to.wakeUps - from.wakeUps);
  figures.writeCalls = static_cast<double>(to.writeCalls - from.writeCalls);
  return figures;
}

// The processors this process may run on, in order.
std::vector<int> AllowedProcessors() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// Ties the calling thread to `cpu`, or back to `cpus` when `cpu` is negative.
void TieThread(int cpu, const std::vector<int>& cpus = {}) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu >= 0) {
    CPU_SET(cpu, &set);
  } else {
    for (const int c : cpus) CPU_SET(c, &set);
  }
  ::sched_setaffinity(0, sizeof set, &set);
}

// Who reads the ring into the file.
enum class RingReader { diskWriter, bareCopy };

// A simple reader of the ring: it writes all that is stored up to the file's last whole page (the
// piece up to the ring's end and the piece from its start in one write), gives the room back under
// the ring mutex, waits for the producer when that is nothing, and syncs once at the end. The
// ring's hand-overs stay; the writer's own choices (where large and small writes end, holds,
// syncs, write-back, the hand-shake) are left out.
void BareRingCopy(AcquisitionControlBlock& cb, const std::int16_t* ring, plat::File& file,
                  plat::HANDLE32 ringMutex, bool ownProcessor) {
  const std::uint32_t ringSamples = cb.ringSamples;
  RingPosition read{};
  std::int64_t written = 0;
  std::uint32_t left;
  std::memcpy(&left, &cb.fileBytesLeft, 4);
  while (left != 0) {
    const std::int64_t stored = dsk::SamplesBetween(read, producerPositionOf(cb), ringSamples);
    // A position read between the producer's two stores (wrap count, then index) lies a ring
    // off; the producer never overruns this reader, so such a look is taken again.
    if (stored < 0 || stored >= ringSamples) continue;
    std::uint32_t samples = static_cast<std::uint32_t>(std::min<std::int64_t>(stored, left / 2));
    // Up to the file's last whole page (a page written twice costs more than its bytes), the
    // file's last bytes as they are.
    if (2 * samples < left) samples = dsk::AlignedSamples(samples, written, dsk::kFilePageBytes);
    if (samples == 0) {
      WaitForOtherSide(ownProcessor);
      continue;
    }
    const std::uint32_t first = std::min(samples, ringSamples - read.index);
    const plat::File::Piece pieces[] = {{ring + read.index, first * 2u}, {ring, (samples - first) * 2u}};
    plat::DWORD done = 0;
    const bool ok =
        samples > first ? file.writeGather(pieces, &done) : file.write(pieces[0].data, pieces[0].count, &done);
    if (!ok) {  // the producer stops storing once the file takes nothing more
      left = 0;
      std::memcpy(&cb.fileBytesLeft, &left, 4);
      break;
    }
    read = dsk::Advance(read, samples, ringSamples);
    left -= 2 * samples;
    written += 2 * samples;
    plat::WaitForSingleObject(ringMutex, 10000);
    std::memcpy(&cb.armIndex, &read.index, 2);
    std::memcpy(&cb.armIndexWrap, &read.wrap, 4);
    std::memcpy(&cb.fileBytesLeft, &left, 4);
    plat::ReleaseMutex(ringMutex);
  }
  file.flush();
}

// `reader` recording `bytes` into `path` from the ring this process fills as the server does.
Figures RecordingThroughRing(const std::string& path, std::uint64_t bytes, RingReader reader,
                             bool measureIdle) {
  const auto code = *InstanceCode::fromText("9" + std::to_string(plat::GetCurrentProcessId() % 90 + 10));
  plat::SharedMapping disk = plat::SharedMapping::create(objectName(kDiskBufferName, code), DISK_BUFFER_BYTES);
  const plat::HANDLE32 sem = plat::CreateSemaphore(objectName(kKivrelSemName, code).c_str(), 0, 1);
  const plat::HANDLE32 mutex = plat::CreateMutex(objectName(kKivrelMutexName, code).c_str(), true);
  const plat::HANDLE32 ring = plat::CreateMutex(objectName(kCirchdMutexName, code).c_str(), false);
  AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
  std::int16_t* samples = ringOf(disk.data());
  cb.scanChannels = kChannels;
  cb.ringSamples = DISK_RING_SAMPLES / kChannels * kChannels;
  plat::File(plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::Read, plat::FileDisposition::CreateAlways));
  setRecordingPath(cb, path);
  cb.fileBytesLeft = static_cast<std::uint32_t>(bytes);
  std::atomic<bool> ownerGone{false};
  std::atomic<int> writerThread{0};
  // With two processors or more, the producer and the reader each keep one of their own, as a
  // server and a writer do on a machine with processors to spare. Left to the scheduler, the
  // reader woken by each store often moves onto the producer's processor and the two take turns
  // on it while the other stands idle.
  const std::vector<int> cpus = AllowedProcessors();
  const bool separate = gSeparate && cpus.size() >= 2;
  std::thread writer([&] {
    // Named, so that a profile tells the two readers and the producer (the main thread) apart.
    ::pthread_setname_np(::pthread_self(), reader == RingReader::diskWriter ? "disk-writer" : "bare-copy");
    if (separate) TieThread(cpus[1]);
    writerThread = bench::CurrentThreadId();
    if (reader == RingReader::diskWriter) {
      dsk::RunDiskWriter(code, [&] { return !ownerGone.load(); });
      return;
    }
    plat::File file = plat::File::Open(path, plat::FileAccess::Write, plat::FileShare::Read,
                                       plat::FileDisposition::OpenExisting, plat::FileFlags::Sequential);
    while (!(atomicControlFlags(cb).load() & ControlFlag::RECORDING)) std::this_thread::yield();
    BareRingCopy(cb, samples, file, ring, separate);
  });
  Figures figures;
  const int pid = static_cast<int>(plat::GetCurrentProcessId());
  if (reader == RingReader::diskWriter) {
    // The program's hand-shake: the writer opens the file, answers, and takes the go.
    plat::ReleaseMutex(mutex);
    atomicDiskWriterResult(cb).store(DiskWriterResult::pending);
    plat::ReleaseSemaphore(sem, 1, nullptr);
    while (atomicDiskWriterResult(cb).load() == DiskWriterResult::pending) plat::Sleep(1);
    plat::WaitForSingleObject(mutex, 10000);
    plat::ReleaseMutex(mutex);
    plat::ReleaseSemaphore(sem, 1, nullptr);
  }
  cb.armIndex = 0;
  cb.armIndexWrap = 0;
  atomicControlFlags(cb).store(ControlFlag::RECORDING);
  while (writerThread == 0) std::this_thread::yield();
  if (reader == RingReader::diskWriter && measureIdle) {
    // Idle: the file open, recording, nothing stored.
    plat::Sleep(200);
    const bench::Usage idleFrom = bench::UsageOfThread(pid, writerThread);
    const std::uint64_t idleStart = plat::GetTickCount64();
    plat::Sleep(2000);
    figures.idleWakeUpsPerS =
        bench::RateBetween(idleFrom, bench::UsageOfThread(pid, writerThread), Seconds(idleStart)).wakeUpsPerS;
  }
  const bench::Usage recordingFrom = bench::UsageOfThread(pid, writerThread);
  if (separate) TieThread(cpus[0]);
  const int producerThread = bench::CurrentThreadId();
  const bench::Usage producerFrom = bench::UsageOfThread(pid, producerThread);

  const std::uint64_t start = plat::GetTickCount64();
  // As the server stores: every whole scan that does not reach the writer's position (armIndex,
  // which moves on with what it wrote from the ring) is stored as soon as there is room for it,
  // so that the ring stands at most a scan short of full; a store takes at most kStoreBytes.
  const std::uint32_t most = kStoreBytes / 2 / kChannels * kChannels;
  std::uint64_t produced = 0;  // samples
  std::vector<std::int16_t> block(most);
  for (std::uint32_t i = 0; i < most; ++i) block[i] = static_cast<std::int16_t>(i << 2);
  // Whole scans the next store may take.
  const auto room = [&]() -> std::uint32_t {
    std::uint16_t armIndex;
    std::uint32_t armWrap;
    std::memcpy(&armIndex, &cb.armIndex, 2);
    std::memcpy(&armWrap, &cb.armIndexWrap, 4);
    const std::uint64_t taken = std::uint64_t{armWrap} * cb.ringSamples + armIndex;
    const std::uint64_t held = produced - taken;
    const std::uint64_t full = cb.ringSamples - kChannels;  // a full ring would meet armIndex
    if (held >= full) return 0u;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(most, (full - held) / kChannels * kChannels));
  };
  while (true) {
    std::uint32_t left;
    std::memcpy(&left, &cb.fileBytesLeft, 4);
    if (left == 0) break;
    if (room() == 0) {
      WaitForOtherSide(separate);
      continue;
    }
    {
      // Stored as the server stores: under the ring mutex, which the writer takes when it must
      // see a position whole (and under which it moves armIndex on).
      plat::WaitForSingleObject(ring, 10000);
      const std::uint32_t n = room();
      if (n == 0) {
        plat::ReleaseMutex(ring);
        continue;
      }
      const std::uint16_t index = atomicWriteIndex(cb).load();
      // Stored as the server stores a run of scans: the piece up to the ring's end, then from
      // its start.
      const std::uint32_t first = std::min<std::uint32_t>(n, cb.ringSamples - index);
      std::memcpy(samples + index, block.data(), first * 2u);
      std::memcpy(samples, block.data() + first, (n - first) * 2u);
      std::uint32_t next = index + n;
      if (next >= cb.ringSamples) {
        next -= cb.ringSamples;
        atomicWrapCount(cb).fetch_add(1);
      }
      atomicWriteIndex(cb).store(static_cast<std::uint16_t>(next));
      plat::ReleaseMutex(ring);
      plat::WakeCountedWordWaiters(producerWordOf(cb), ringWaitersOf(cb));
      produced += n;
    }
  }
  if (reader == RingReader::diskWriter) {
    plat::WaitForSingleObject(mutex, 60000);  // the writer synced, closed and let go
  } else {
    writer.join();  // the copy synced
  }
  const double seconds = Seconds(start);
  const bench::Usage producerTo = bench::UsageOfThread(pid, producerThread);
  if (separate) TieThread(-1, cpus);
  const bench::Usage recordingTo = bench::UsageOfThread(pid, writerThread);
  figures.seconds = seconds;
  figures.cpuSeconds = recordingTo.cpuSeconds - recordingFrom.cpuSeconds;
  figures.runQueueSeconds = recordingTo.runQueueSeconds - recordingFrom.runQueueSeconds;
  figures.producerRunQueueSeconds = producerTo.runQueueSeconds - producerFrom.runQueueSeconds;
  figures.wakeUps = static_cast<double>(recordingTo.wakeUps - recordingFrom.wakeUps);
  figures.writeCalls = static_cast<double>(recordingTo.writeCalls - recordingFrom.writeCalls);
  ownerGone = true;
  if (writer.joinable()) writer.join();
  for (plat::HANDLE32 h : {sem, mutex, ring}) plat::CloseHandle(h);
  plat::DeleteFile(path);
  figures.bytesPerS = bytes / seconds;
  return figures;
}

// Min, median and max of a few figures.
struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}
void SetSpread(benchmark::State& st, const std::string& name, const Spread& s) {
  st.counters[name + "_min"] = s.min;
  st.counters[name + "_median"] = s.median;
  st.counters[name + "_max"] = s.max;
}

// Rounds of one plain write and one recording of the same size into the same folder, the order
// alternating from round to round so that neither always meets the page cache and the disk as
// the other left them; the ratio is taken within each round (the two runs closest in time).
void BM_DiskWriterBesidePlainWrite(benchmark::State& st) {
  const std::string folder = plat::TempFolder();
  const std::uint64_t bytes = gMegabytes << 20;
  std::vector<double> plain, synced, writer, ratio, syncedRatio, cpuRatio, wakeUps, writes, plainWrites, bareRatio,
      bareOverPlain, writerOnCpu, writerRunQueue, writerAsleep, producerRunQueue, plainRunQueue;
  double idleWakeUps = 0;
  for (auto _ : st) {
    for (unsigned round = 0; round < gRounds; ++round) {
      Figures plainWrite, syncedWrite, recorded, bareCopy;
      const std::string plainPath = folder + "kx-plain-bench.bin";
      const auto runPlain = [&] {
        plainWrite = PlainWrite(plainPath, bytes, PlainSync::atTheEnd);
        syncedWrite = PlainWrite(plainPath, bytes, PlainSync::asTheWriter);
        bareCopy = RecordingThroughRing(folder + "kx-ring-bench.bin", bytes, RingReader::bareCopy, false);
      };
      const auto runWriter = [&] {
        recorded = RecordingThroughRing(folder + "kx-writer-bench.KVR", bytes, RingReader::diskWriter, round == 0);
      };
      if (round % 2 == 0) {
        runPlain();
        runWriter();
      } else {
        runWriter();
        runPlain();
      }
      plain.push_back(plainWrite.bytesPerS / 1e6);
      synced.push_back(syncedWrite.bytesPerS / 1e6);
      writer.push_back(recorded.bytesPerS / 1e6);
      ratio.push_back(recorded.bytesPerS / plainWrite.bytesPerS);
      syncedRatio.push_back(recorded.bytesPerS / syncedWrite.bytesPerS);
      cpuRatio.push_back(recorded.cpuSeconds / plainWrite.cpuSeconds);
      bareRatio.push_back(recorded.bytesPerS / bareCopy.bytesPerS);
      bareOverPlain.push_back(bareCopy.bytesPerS / plainWrite.bytesPerS);
      const double per64MB = 64.0 * (1 << 20) / static_cast<double>(bytes);
      wakeUps.push_back(recorded.wakeUps * per64MB);
      writes.push_back(recorded.writeCalls * per64MB);
      plainWrites.push_back(plainWrite.writeCalls * per64MB);
      writerOnCpu.push_back(recorded.cpuSeconds / recorded.seconds);
      writerRunQueue.push_back(recorded.runQueueSeconds / recorded.seconds);
      writerAsleep.push_back(1 - (recorded.cpuSeconds + recorded.runQueueSeconds) / recorded.seconds);
      producerRunQueue.push_back(recorded.producerRunQueueSeconds / recorded.seconds);
      plainRunQueue.push_back(plainWrite.runQueueSeconds / plainWrite.seconds);
      if (round == 0) idleWakeUps = recorded.idleWakeUpsPerS;
    }
  }
  SetSpread(st, "plain_MBps", SpreadOf(plain));
  SetSpread(st, "writer_MBps", SpreadOf(writer));
  SetSpread(st, "plain_synced_MBps", SpreadOf(synced));
  SetSpread(st, "writer_over_plain", SpreadOf(ratio));
  SetSpread(st, "writer_over_plain_synced", SpreadOf(syncedRatio));
  SetSpread(st, "writer_cpu_over_plain_cpu", SpreadOf(cpuRatio));
  SetSpread(st, "writer_over_bare_ring_copy", SpreadOf(bareRatio));
  SetSpread(st, "bare_ring_copy_over_plain", SpreadOf(bareOverPlain));
  SetSpread(st, "writer_time_on_cpu", SpreadOf(writerOnCpu));
  SetSpread(st, "writer_time_waiting_for_cpu", SpreadOf(writerRunQueue));
  SetSpread(st, "writer_time_asleep", SpreadOf(writerAsleep));
  SetSpread(st, "producer_time_waiting_for_cpu", SpreadOf(producerRunQueue));
  SetSpread(st, "plain_time_waiting_for_cpu", SpreadOf(plainRunQueue));
  SetSpread(st, "writer_wakeups_per_64MB", SpreadOf(wakeUps));
  SetSpread(st, "writer_writes_per_64MB", SpreadOf(writes));
  SetSpread(st, "plain_writes_per_64MB", SpreadOf(plainWrites));
  st.counters["writer_idle_wakeups_per_s"] = idleWakeUps;
}
BENCHMARK(BM_DiskWriterBesidePlainWrite)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--kx_rounds=", 12) == 0) gRounds = std::max(1, std::atoi(argv[i] + 12));
    if (std::strcmp(argv[i], "--kx_shared_processors") == 0) gSeparate = false;
  }
  return kx::bench::RunWithMegabytesOption(argc, argv, gMegabytes);
}
