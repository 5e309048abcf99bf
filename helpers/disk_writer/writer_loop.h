// The disk writer's life: the hand-shake with the acquisition program on KivrelSem and
// KivrelMutex, opening the recording's data file, copying the stored scans from the disk
// buffer's ring into it, and ending when the program or its disk buffer is gone.
//
// The hand-shake, one recording at a time:
//   1. Idle, the program owns KivrelMutex. A release of KivrelSem is a request: the writer takes
//      KivrelMutex, opens recordingPath (an existing file, write access, shared for reading),
//      moves to its end, answers in diskWriterResult (0 = open, else ResultForError) and releases
//      KivrelMutex. After a failed open it is idle again.
//   2. After answer 0 the program takes KivrelMutex, then releases it and KivrelSem again: the
//      writer takes KivrelMutex and keeps it while it writes the file.
//   3. It ends the file (syncs, closes, releases KivrelMutex, idle again) when fileBytesLeft is 0:
//      the program set it to 0 to close, or the file is full, or a write failed (diskWriterResult
//      then holds the error: 0xFEFF for a full disk).
//   From the open in 1 to the close in 3 the control block's writerFileOpen is 1: the program
//   asks it whether the writer still holds the file (a go it has not taken yet included).
//   Meanwhile no other process may write the file: the program's changes of its header (a
//   calibration entered while the file records) come as header patches through the control
//   block, which the writer serves at every turn and while it waits for its go (header_patch.h).
//
// How it fills what the contract leaves open:
//   - Which samples: while controlFlags has RECORDING set and ARM clear (the server has taken the
//     arm request), a segment runs from the server's arm position (armIndex, with the wrap count
//     the server stored at 258). Only whole scans (scanChannels samples) are copied.
//   - armIndex: the server stores no sample that would reach armIndex (a full ring counts a gap
//     instead), so until samples are in the file the ring is their only copy. While recording the
//     writer moves armIndex (and the wrap count at 258) on to its read position only after a
//     completed write, under CirchdMutex: a writer killed at any point leaves every sample the
//     server may store over in the file. ARM itself stays the server's.
//   - Stop: once it sees RECORDING clear, it copies what the producer had stored by then, syncs,
//     and sets the word at 38 (armStatus[1], which the program clears when it arms) to 1; the
//     program waits for that before it arms again, so that the scans in the file are exactly fileLimit - headerSize - fileBytesLeft over 2 x channels (the base
//     the server numbers the next segment's marks from). With no segment running and RECORDING
//     clear the word is 1 too, once a segment the server stored while the writer did not look
//     (its arm and stop both between two turns: the server's segment start moved, the stop still
//     pending) is in the file as well.
//   - fileBytesLeft: decremented after each write by the bytes written, under CirchdMutex (the
//     program sets it to 0 under the same mutex), so a close is never undone by a late update.
//     Scans are written only as far as the bytes left allow.
//   - Block-sized writes: each turn writes the stored whole scans straight from the ring (the
//     piece up to its end and the piece from its start in one gather write). While recording,
//     more than half a block (16 KiB) waiting goes in at once as far as the file's last whole
//     half block (in a memory-backed folder its last whole page, and at most half the ring in
//     one write where the rest is more than half a block, so that the server refills one half
//     while the other is written); less waits for a whole 32 KiB block, or goes in as far as
//     the last whole page once three quarters of the ring wait (small or unaligned writes cost
//     the page cache and the write-back far more than their bytes: ring_copy.h), so a write may
//     end inside a scan; the scans after it wait in the ring, at most holdMs, so that a reader
//     of the live file (playback) finds the scans as they come. Everything stored goes into the
//     file at a stop, while the producer has stopped storing (deviceLost, or pauseState's
//     devicePaused: the server wakes the ring's readers when it sets them), before each sync,
//     when the file fills and when the program ends; with write-through every turn writes
//     everything. A file the program closes takes nothing more; a file closed, cut short by a
//     failed write or by an overrun with part of a scan in it ends at its last whole scan.
//   - Overrun (the producer more than a ring ahead): the samples not yet written are lost; the
//     writer goes on from the producer's position and counts one gap in gapCount.
//   - Syncs: each write goes through when storageFlags has write-through; otherwise the file is
//     synced at least every syncIntervalMs while writing, at every stop and at its end, so the
//     samples of a killed program are on disk up to the last sync and any torn tail is a partial
//     scan that the recovery leaves out.
//     Between syncs, each MiB written is sent on to the disk without waiting for it, so that a
//     sync finds little left to write; it is sent after the write's room is given back, so that
//     the server does not wait for it.
//   - Waiting: a turn that copied nothing sleeps on the ring's producer word (woken by the
//     server when it stores, and when its instrument goes away or pauses), bounded by idleWaitMs
//     (holdMs while scans wait) so that stops, closes and a dead program or producer are still
//     seen when nothing wakes it. After a turn that wrote, it lets the server run before it looks
//     again, so that the server stores into the room the write gave back, unless the file is in
//     a memory-backed folder and the ring holds the next write already.
//   - End of the process: when woken with the disk buffer gone, or when idle and the program that
//     started it has ended (a program that died never leaves a writer holding the file).
#pragma once

#include <cstdint>
#include <functional>

#include "common/object_names.h"

namespace kx::dsk {

inline constexpr int kExitEnded = 0;
inline constexpr int kExitCommandLine = 1;
inline constexpr int kExitNoInstance = 2;
inline constexpr int kExitNoHandshake = 3;  // KivrelSem or KivrelMutex does not exist
inline constexpr int kExitWaitFailed = 4;

struct WriterTiming {
  std::uint32_t ownerCheckMs = 200;
  std::uint32_t idleWaitMs = 50;  // bound of the sleep on the ring's producer word
  std::uint32_t syncIntervalMs = 500;
  std::uint32_t holdMs = 20;  // longest wait of stored scans for a whole block of the file
};

// Between syncs, each run of this many bytes written is sent on to the disk without waiting.
inline constexpr std::int64_t kWriteBackBytes = 1 << 20;

using OwnerAlive = std::function<bool()>;

int RunDiskWriter(const InstanceCode& code, const OwnerAlive& ownerAlive, const WriterTiming& timing = {});

}  // namespace kx::dsk
