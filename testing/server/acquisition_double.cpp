// The acquisition program's side of the server hand-shakes, for tests and the demo.
#include "testing/server/acquisition_double.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/command_byte.h"
#include "platform/folders.h"
#include "platform/last_error.h"
#include "platform/scoped_mutex.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::testing {
namespace {

// Plays the acquisition program's half of the hand-shake with a server process, working on a
// folder that holds driver copies named for one COM port. The calls build on each other: open
// binds the driver, createDiskBuffer fills the shared control block from the same parameters, and
// startServer launches the server and opens the semaphores and the ring mutex. From then on a
// command is a byte in the control block followed by a release of commSem1_, and the answer
// arrives on commSem2_. Recording, marks and side files instead change control block fields under
// ringMutex_.
constexpr uint32_t kModePassive = 0x8000;

// Port 5 gives "05" and port 112 gives "12", so ports a hundred apart share their digits.
std::string Digits2(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

template <typename F>
F Export(const plat::Library& library, const char* name) {
  return reinterpret_cast<F>(library.GetProcAddress(name));
}

// An abandoned object counts as obtained; a timeout and a failed wait both give false.
bool WaitFor(uint32_t handle, uint32_t timeoutMs) {
  const plat::DWORD r = plat::WaitForSingleObject(handle, timeoutMs);
  return r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED;
}

}  // namespace

std::string BuildFolder() {
  const char* bin = std::getenv("KX_BIN_DIR");
  return bin && *bin ? std::string(bin) + "/" : plat::ProgramFolder();
}

namespace {

// With a ring of 1000 samples, wrap 2 and index 40 give 2040. The wrap is widened first so that
// the product cannot overflow 32 bits.
uint64_t StoredSamplesIn(AcquisitionControlBlock& cb) {
  const RingPosition here = producerPositionOf(cb);
  return uint64_t{here.wrap} * cb.ringSamples + here.index;
}

}  // namespace

// Reads without the lock and repeats the reading under the ring mutex only when it is the first
// one or a whole ring or more ahead of the last. With a ring of 1000 and a last count of 1990, a
// new wrap paired with the old index would read 2990, which meets the limit of 2990 and is read
// again.
uint64_t StoredSampleCount::operator()(AcquisitionControlBlock& cb) {
  uint64_t count = StoredSamplesIn(cb);
  if (!counted_ || count >= last_ + cb.ringSamples) {
    // Opened for the look only: the test holds none of the instance's objects past it.
    const plat::HANDLE32 mutex = plat::OpenMutex(objectName(kCirchdMutexName, code_).c_str());
    {
      // The inner block ends the lock before the handle it uses is closed.
      plat::ScopedMutex lock(mutex, 10000);
      count = StoredSamplesIn(cb);
    }
    if (mutex != 0) plat::CloseHandle(mutex);
  }
  last_ = count;
  counted_ = true;
  return count;
}

// Polls every 10 ms and asks once more after the deadline, so a timeout of 0 still checks once and
// a condition met during the last sleep counts.
bool WaitUntil(uint32_t timeoutMs, const std::function<bool()>& done) {
  const uint64_t end = plat::GetTickCount64() + timeoutMs;
  while (plat::GetTickCount64() < end) {
    if (done()) return true;
    plat::Sleep(10);
  }
  return done();
}

namespace {

constexpr std::string_view kInstancePrefix = "kxinstance-";

// True while the creator named in the folder's name runs or a live process holds one of its
// library copies.
bool InstanceFolderInUse(const std::filesystem::path& folder) {
  const std::string name = folder.filename().string();
  // The number ends at the next dash: "kxinstance-1234-105" gives 1234. A name without a number
  // gives 0, which the next line passes over.
  const int32_t creator = std::atoi(name.c_str() + kInstancePrefix.size());
  if (creator > 0 && plat::ProcessRefFromPid(creator)) return true;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string file = entry.path().filename().string();
    // Matches driver copies such as KX105NT.so, but neither KXCOM105 nor KXCLC105.so.
    if (file.rfind("KX", 0) == 0 && file.ends_with("NT.so") &&
        plat::SharedSection::liveHoldersOfFile(entry.path().string()) > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Folders made by this process survive too, since their creator is still running. A folder that
// cannot be removed is left without an error.
void SweepStaleInstanceFolders() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(plat::TempFolder(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kInstancePrefix, 0) != 0 || !entry.is_directory(ignored)) continue;
    if (!InstanceFolderInUse(entry.path())) std::filesystem::remove_all(entry.path(), ignored);
  }
}

void RemoveInstanceFolder(const InstanceFolder& instance) {
  if (instance.folder.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(instance.folder, ignored);
}

// Asks the driver for slots 1 to 3, of which serverProcess reads slot 1. Empty slots, this process
// itself and processes that can no longer be found are left out; a missing library or export gives
// an empty list.
std::vector<plat::ProcessRef> InstanceHelpers(const plat::Library& driver) {
  std::vector<plat::ProcessRef> helpers;
  const auto get = driver ? driver.proc<int32_t (*)(uint32_t)>("GetDevProcess") : nullptr;
  if (!get) return helpers;
  for (uint32_t slot = 1; slot <= 3; ++slot) {
    const int32_t pid = get(slot);
    if (pid <= 0 || pid == plat::GetCurrentProcessId()) continue;
    if (auto process = plat::ProcessRefFromPid(pid)) helpers.push_back(*process);
  }
  return helpers;
}

// Only names things and creates no file: port 5 gives code "105" and the library KX105NT.so.
// KX_SYSTEM_DIR is set for the whole process, so the last call decides it for every instance in
// use.
InstanceFolder UseInstanceFolder(const std::string& folder, int comPort) {
  InstanceFolder instance;
  const std::string code = "1" + Digits2(comPort);
  instance.code = *InstanceCode::fromText(code);
  // An empty folder stays empty; adding the slash would turn it into the root directory.
  instance.folder = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  instance.libraryPath = instance.folder + "KX" + code + "NT.so";
  setenv("KX_SYSTEM_DIR", instance.folder.c_str(), 1);
  return instance;
}

InstanceFolder PrepareInstance(int comPort, bool withCalcChannel) {
  SweepStaleInstanceFolders();
  const std::string code = "1" + Digits2(comPort);
  // Process id and code together keep parallel test processes apart, and InstanceFolderInUse reads
  // the id back from this name, so both must keep the same format.
  const std::string folder = plat::TempFolder() + std::string(kInstancePrefix) +
                             std::to_string(plat::GetCurrentProcessId()) + "-" + code + "/";
  plat::CreateDirectory(folder);
  const InstanceFolder instance = UseInstanceFolder(folder, comPort);
  const std::string bin = BuildFolder();
  plat::CopyFile(bin + "KX100NT.so", instance.libraryPath, false);
  plat::CopyFile(bin + "KXCOM100", instance.folder + "KXCOM" + code, false);
  if (withCalcChannel) plat::CopyFile(bin + "KXCLC100.so", instance.folder + "KXCLC" + code + ".so", false);
  return instance;
}

// The removal entry copies instance before instance_ moves from it. Members are initialised in the
// order of their declaration, so folderRemoval_ must be declared ahead of instance_.
AcquisitionDouble::AcquisitionDouble(InstanceFolder instance, bool removeFolderAtEnd)
    : folderRemoval_{instance, removeFolderAtEnd}, instance_(std::move(instance)) {}

// Sends no quit command; whoever started a server has to end it first. kx_close is called here
// while driver_ is still loaded.
AcquisitionDouble::~AcquisitionDouble() {
  closeSideFiles();
  diskBuffer_.close();
  if (driver_) {
    if (auto close = Export<uint32_t (*)()>(driver_, "kx_close")) close();
  }
  for (uint32_t h : {commSem1_, commSem2_, ringMutex_}) {
    if (h) plat::CloseHandle(h);
  }
}

bool AcquisitionDouble::open(const AcquisitionParams& params) {
  params_ = params;
  driver_ = plat::Library::Load(instance_.libraryPath);
  if (!driver_) return false;
  auto kxOpen = Export<uint32_t (*)(uint32_t)>(driver_, "kx_open");
  auto listLength = Export<int32_t (*)(uint32_t, uint32_t)>(driver_, "kx_list_length");
  auto inlist = Export<int32_t (*)(const uint8_t*)>(driver_, "kx_inlist");
  auto setMethod = Export<void (*)(uint8_t, uint32_t)>(driver_, "SetAcqMethod");
  // All exports are checked before the first call, so a library lacking one is never half set up.
  if (!kxOpen || !listLength || !inlist || !setMethod) return false;
  // Port 5 with device code 0x54 gives 0x5405, and the mode flag makes it 0xD405.
  const uint32_t mode = static_cast<uint32_t>(params.comPort & 0xFF) |
                        (uint32_t{params.deviceCode} << 8) | kModePassive;
  if (kxOpen(mode) != 0) return false;
  const uint32_t n = static_cast<uint32_t>(params.channels.size());
  listLength(n, 0);
  // Each channel takes 16 bytes; room for one is kept even without channels, so that inlist gets a
  // valid pointer.
  std::vector<uint8_t> entries(16 * (n ? n : 1), 0);
  for (uint32_t i = 0; i < n; ++i) {
    // A channel word of 0x1203 becomes channel 3, a 1 in byte 2 and a 2 in byte 4.
    const uint16_t w = params.channels[i].channelWord;
    const int16_t channel = static_cast<int16_t>(w & 0xFF);
    std::memcpy(&entries[16 * i], &channel, 2);
    entries[16 * i + 2] = (w & 0x1000) ? 1 : 0;
    entries[16 * i + 4] = static_cast<uint8_t>((w >> 8) & 0x0F);
    setMethod(params.channels[i].method, i);
  }
  inlist(entries.data());
  return true;
}

// Needs open first, which stores params_. Only the first DISK_CLEARED_BYTES are zeroed, before the
// fields are filled.
bool AcquisitionDouble::createDiskBuffer() {
  diskBuffer_ = plat::SharedMapping::create(name(kDiskBufferName), DISK_BUFFER_BYTES);
  if (!diskBuffer_) return false;
  std::memset(diskBuffer_.data(), 0, DISK_CLEARED_BYTES);
  AcquisitionControlBlock& c = cb();
  c.baudOrError = params_.baud;
  // The port is counted from zero here, unlike in open: port 5 with device code 0x54 gives 0x5404.
  setCommandWord(c, static_cast<uint16_t>(((params_.comPort - 1) & 0xFF) | (params_.deviceCode << 8)));
  FillScanFields(c, params_);
  return true;
}

// Joins a buffer that already exists and leaves its contents as they are, so createDiskBuffer's
// set-up is not repeated.
bool AcquisitionDouble::attachDiskBuffer() {
  diskBuffer_ = plat::SharedMapping::openExisting(name(kDiskBufferName));
  return static_cast<bool>(diskBuffer_);
}

void FillScanFields(AcquisitionControlBlock& c, const AcquisitionParams& params) {
  const uint16_t n = static_cast<uint16_t>(params.channels.size());
  c.scanChannels = n;
  // The ring is cut to whole scans, so a scan never straddles its end: 1000 samples with 3
  // channels would give 999.
  c.ringSamples = static_cast<uint16_t>(n ? (DISK_RING_SAMPLES / n) * n : DISK_RING_SAMPLES);
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t inGroup = n > 8 * j ? n - 8 * j : 0;
    // Ten channels give the masks 0xFF, 0x03, 0 and 0.
    c.channelGroupMasks[j] = static_cast<uint8_t>(inGroup >= 8 ? 0xFF : (1u << inGroup) - 1);
  }
  c.sampleFlagMask = params.sampleFlagMask;
  // The standard-stream families select their channels by these bits.
  c.gainCodes = static_cast<uint16_t>(n >= 16 ? 0xFFFF : (1u << n) - 1);
  c.averageCount = params.averageCount;
  c.listDivisor = params.listDivisor;
  c.sideFilesActive = 1;
  c.fileCapacityScans = 0x7FFFFFFF;
  // At least two segments, however small the ring; 999 samples give three.
  c.ringSegments = static_cast<uint16_t>(std::max<uint32_t>(c.ringSamples / 256, 2));
  const uint32_t scans = n ? c.ringSamples / n : 0;
  // Runs one past the last segment, so the final entry is the end of the ring. With 999 samples, 3
  // channels and 3 segments the starts are 0, 333, 666 and 999, each on a scan boundary.
  for (uint32_t k = 0; k <= c.ringSegments; ++k) {
    c.segmentStarts[k] = static_cast<uint16_t>((scans * k / c.ringSegments) * n);
  }
  // A plain assignment, which also drops any flag set earlier.
  c.controlFlags = ControlFlag::RESTART;
}

// Returns 0 or an error code. The handles are opened only after the launch succeeded, so after a
// failed first launch they are still unset.
uint32_t AcquisitionDouble::startServer() {
  auto exec = Export<uint32_t (*)(const char*, const char*, const char*, const char*)>(
      driver_, "ExecKXComm32@16");
  if (!exec) return plat::ERROR_PROC_NOT_FOUND;
  const std::string sem1 = name(kCommSem1Name), sem2 = name(kCommSem2Name);
  const std::string mutex = name(kCirchdMutexName);
  // A server that quit leaves the release of its quit command behind; a new one starts clean.
  for (const std::string& semaphore : {sem1, sem2}) {
    if (const uint32_t stale = plat::OpenSemaphore(semaphore.c_str())) {
      // A timeout of 0 takes one count at a time without blocking until none is left.
      while (plat::WaitForSingleObject(stale, 0) == plat::WAIT_OBJECT_0) {
      }
      plat::CloseHandle(stale);
    }
  }
  const uint32_t error = exec(instance_.libraryPath.c_str(), sem1.c_str(), sem2.c_str(), mutex.c_str());
  if (error) return error;
  commSem1_ = plat::OpenSemaphore(sem1.c_str());
  commSem2_ = plat::OpenSemaphore(sem2.c_str());
  ringMutex_ = plat::OpenMutex(mutex.c_str());
  // Kept as a snapshot, so that serverEnded and waitAnswer watch this process whatever the
  // driver's slot says later.
  server_ = serverProcess();
  return 0;
}

// False as well when no server process is known.
bool AcquisitionDouble::serverEnded() const { return server_.pid > 0 && !plat::IsProcessAlive(server_); }

bool AcquisitionDouble::waitPortOpen(uint32_t timeoutMs) {
  const uint64_t end = plat::GetTickCount64() + timeoutMs;
  while (plat::GetTickCount64() < end) {
    // The flag is tested before the server's end, so a port identified just before the server
    // ended still counts.
    if (cb().deviceCode & kDeviceCodeIdentified) return true;
    if (serverEnded()) return false;
    plat::Sleep(5);
  }
  return false;
}

// The server's end cuts the wait short and gives false; without a known server only the timeout
// does.
bool AcquisitionDouble::waitAnswer(uint32_t timeoutMs) {
  if (server_.pid <= 0) return WaitFor(commSem2_, timeoutMs);
  const plat::DWORD r = plat::WaitForObjectOrProcessEnd(commSem2_, server_, timeoutMs);
  return r == plat::WAIT_OBJECT_0 || r == plat::WAIT_ABANDONED;
}

// KXCommSem1 counts at most 1: a release while the previous one is still untaken would be lost
// and leave the server waiting, so the previous one is given time to be taken first (while the
// server runs).
void AcquisitionDouble::releaseServer() {
  // The outcome is not used: after ten seconds the release is made even if the previous one is
  // still untaken.
  WaitUntil(10000, [this] { return plat::QuerySemaphoreCount(commSem1_) <= 0 || serverEnded(); });
  plat::ReleaseSemaphore(commSem1_, 1, nullptr);
}

// The byte must be in place before the release that wakes the server. Each answer has to be taken
// before the next command, or a late one would pass for the answer to it.
bool AcquisitionDouble::command(uint8_t value, uint32_t timeoutMs) {
  cb().commandByte = value;
  releaseServer();
  return waitAnswer(timeoutMs);
}

// Writes the byte without releasing commSem1_, unlike command, and then waits for the answer in
// the same way.
bool AcquisitionDouble::detach(bool streamFamily, uint32_t timeoutMs) {
  cb().commandByte = streamFamily ? CommandByte::RELEASE_FD : CommandByte::releaseCommand(cb().commandByte);
  return waitAnswer(timeoutMs);
}

bool AcquisitionDouble::start(uint32_t timeoutMs) {
  const size_t n = params_.channels.size();
  // Keeps the low two bits of the current command byte. Two channels set both flags, three only
  // the last, one neither.
  return command(CommandByte::startCommand(cb().commandByte & 3, false, n == 2, n > 1), timeoutMs);
}

uint32_t AcquisitionDouble::lockRing(uint32_t timeoutMs) {
  return plat::WaitForSingleObject(ringMutex_, timeoutMs);
}
void AcquisitionDouble::unlockRing() { plat::ReleaseMutex(ringMutex_); }

bool AcquisitionDouble::arm(uint32_t timeoutMs) {
  lockRing();
  cb().controlFlags = static_cast<uint8_t>((cb().controlFlags & ~0x60) | ControlFlag::ARM |
                                           ControlFlag::RECORDING);
  // Released before polling, so that the wait does not shut out a server that needs the mutex to
  // clear ARM.
  unlockRing();
  const uint64_t end = plat::GetTickCount64() + timeoutMs;
  while (plat::GetTickCount64() < end) {
    if ((cb().controlFlags & ControlFlag::ARM) == 0) return true;
    plat::Sleep(10);
  }
  return false;
}

// Sets ARM while clearing RECORDING and, unlike arm, does not wait for ARM to be cleared. Both
// fields change under one lock, so a reader holding the mutex sees them together.
void AcquisitionDouble::stopRecording() {
  lockRing();
  cb().fileBytesLeft = 0;
  cb().controlFlags = static_cast<uint8_t>((cb().controlFlags & ~ControlFlag::RECORDING) |
                                           ControlFlag::ARM);
  unlockRing();
}

void AcquisitionDouble::mark(bool withComment, uint32_t commentOffset) {
  lockRing();
  // Stored under the same lock as the flags, and also when no comment is asked for.
  cb().commentFileOffset = commentOffset;
  cb().controlFlags |= ControlFlag::MARK | (withComment ? ControlFlag::COMMENT : 0);
  unlockRing();
}

bool AcquisitionDouble::createSideFiles(const std::string& dataFilePath) {
  // Cuts at the last dot of the whole path, so "run.x" gives "run"; a file name without an
  // extension must not lie under a folder with a dot in its name.
  const std::string stem = dataFilePath.substr(0, dataFilePath.rfind('.'));
  using plat::File;
  kve_ = File::Open(stem + ".KVE", plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                    plat::FileDisposition::CreateAlways, plat::FileFlags::Sequential);
  kvn_ = File::Open(stem + ".KVN", plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                    plat::FileDisposition::CreateAlways, plat::FileFlags::Sequential);
  if (!kve_.isOpen() || !kvn_.isOpen()) return false;
  // The path is published only after both files are open; on failure the control block is left
  // unchanged.
  lockRing();
  setRecordingPath(cb(), dataFilePath);
  cb().fileBytesLeft = 1 << 20;
  cb().commentFileOffset = 3;
  unlockRing();
  return true;
}

void AcquisitionDouble::closeSideFiles() {
  kve_.close();
  kvn_.close();
}

// Gives -1 when the driver lacks the export, which serverProcess treats like an empty slot.
int32_t AcquisitionDouble::processSlot(uint32_t index) const {
  auto get = Export<int32_t (*)(uint32_t)>(driver_, "GetDevProcess");
  return get ? get(index) : -1;
}

// An empty slot and a process already gone both give a default ProcessRef, so callers test for pid
// > 0.
plat::ProcessRef AcquisitionDouble::serverProcess() const {
  const int32_t pid = processSlot(1);
  if (pid <= 0) return {};
  return plat::ProcessRefFromPid(pid).value_or(plat::ProcessRef{});
}

}  // namespace kx::testing
