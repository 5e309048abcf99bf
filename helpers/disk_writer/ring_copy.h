// The disk writer's arithmetic over the sample ring, as pure functions: how many samples lie
// between its read position and the producer's, which whole scans it may copy within the bytes
// left in the file, the (at most two) pieces of the ring they occupy, and how much of them ends
// on a page or a block of the file.
#pragma once

#include <cstdint>

#include "common/control_block.h"

namespace kx::dsk {

// Samples from `from` to `to` ((wrap difference) x ringSamples + index difference); negative when
// `to` lies before `from`.
std::int64_t SamplesBetween(RingPosition from, RingPosition to, std::uint32_t ringSamples);

// `position` moved on by `samples` (less than one ring).
RingPosition Advance(RingPosition position, std::uint32_t samples, std::uint32_t ringSamples);

struct CopyPlan {
  std::uint32_t samples = 0;      // whole scans to copy now, in samples
  bool overrun = false;           // the producer overwrote samples not yet copied
  bool fileFull = false;          // the bytes left end the file with this copy
  std::uint32_t firstPiece = 0;   // samples from the read index up to the end of the ring
};

// What to copy from `read` with the producer at `produced`: up to the end of a whole scan of
// `channels` samples, at most bytesLeft / 2 samples. `partial` samples of the scan at `read` are
// in the file already (a write that ended on a block or page rather than a scan), so the copy
// completes that scan first. An overrun (more than a ring behind, or the producer before the
// read position) copies nothing.
CopyPlan PlanCopy(RingPosition read, RingPosition produced, std::uint32_t ringSamples, unsigned channels,
                  std::uint32_t bytesLeft, unsigned partial = 0);

// The file's page: writes that end on one leave no page to be written twice, which costs the
// page cache and the later write-back far more than the bytes.
inline constexpr std::uint32_t kFilePageBytes = 4096;
// The page cache keeps a file in pieces as large as the aligned writes that filled them, and
// appends and syncs large pieces much faster: 32 KiB and 64 KiB writes ran at 1.1-1.3 GB/s,
// 16 KiB and 48 KiB ones far slower. The samples of a write wait in the ring until it is done
// (armIndex keeps the server off them), and the ring holds less than 64 KiB.
inline constexpr std::uint32_t kFileBlockBytes = 32768;
// Half a block. More than this waiting goes into the file at once, as far as the file's last
// whole half block: the writes are large and end where the page cache keeps whole pieces, and
// the server fills the rest of the ring meanwhile, so that the writer finds more than half a
// block again when its write ends and goes on without waiting (a write of one whole block at a
// time left the server no room for the next one, and the two took turns). A block written in
// two halves, each given back on its own, took a write for every half block.
inline constexpr std::uint32_t kFileHalfBlockBytes = kFileBlockBytes / 2;

// Where a write of more than half a block ends: on a disk, on the file's last whole half block
// (above); in a memory-backed folder, on the file's last whole page. There the page cache is the
// file, kept page by page, so larger pieces gain nothing; but a full ring (less than 64 KiB)
// reaches at most 48 KiB to its last half block and about 60 KiB to its last page, and while the
// server is as fast as the writer every write costs the two a turn of the processor (a server
// that fills the ring waits for the write to give room back).
std::uint32_t LargeWriteEndBytes(bool fileInMemory);

// The most of the ring one write takes while recording: in a memory-backed folder, half the ring.
// The samples of a write wait in the ring until it is done, so a write of the whole ring leaves
// the server no room until it ends, and the writer then waits while the server refills it. A
// write of half the ring gives half back while the other half is written: the server refills it
// on its own processor meanwhile, and the writer finds the next half waiting when its write ends.
// On a disk a write stays as large as the ring allows (two writes of half the ring would each
// end on a single half block).
std::uint32_t LargeWriteMostSamples(bool fileInMemory, std::uint32_t ringSamples);

// The most of `samples` (written from file offset `filePosition`) that ends on a multiple of
// `unitBytes` (a power of two) in the file: 0 when they do not reach the next one; all of them
// from an odd offset, where no sample ends on one.
std::uint32_t AlignedSamples(std::uint32_t samples, std::int64_t filePosition, std::uint32_t unitBytes);

// How much of `samples` waiting in the ring (whole scans, the file at `filePosition`) a turn
// writes while recording: more than half a block as far as the file's last multiple of
// `largeEndBytes` (LargeWriteEndBytes), of at most `mostSamples` (LargeWriteMostSamples) where
// that reaches one and leaves more than half a block for the next write; less waits for a whole
// block, or goes in as far as the file's last page once three quarters of a ring of
// `ringSamples` wait (a ring too small to hold half a block).
std::uint32_t SamplesToWrite(std::uint32_t samples, std::int64_t filePosition, std::uint32_t ringSamples,
                             std::uint32_t largeEndBytes = kFileHalfBlockBytes,
                             std::uint32_t mostSamples = 0xFFFFFFFFu);

// The disk writer's answer for a failed open or write, from the system error code: 0xFEFF for a
// full disk, 5 and 6 as they are, the disk error texts' codes (low byte 0xFF) for the errors they
// name, else the code itself.
std::uint16_t ResultForError(std::uint32_t systemError);

}  // namespace kx::dsk
