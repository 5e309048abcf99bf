// Cost of the kernel-object paths the acquisition hand-shakes use on every block: a semaphore
// release and wait, an uncontended mutex, a hand-off between two threads through a pair of
// semaphores (the request/answer pattern of the helpers), and the tick count.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace {

void BM_SemaphoreReleaseWait(benchmark::State& state) {
  plat::HANDLE32 semaphore = plat::CreateSemaphore(nullptr, 0, 1);
  for (auto _ : state) {
    plat::ReleaseSemaphore(semaphore, 1, nullptr);
    benchmark::DoNotOptimize(plat::WaitForSingleObject(semaphore, plat::INFINITE));
  }
  plat::CloseHandle(semaphore);
}
BENCHMARK(BM_SemaphoreReleaseWait);

void BM_MutexWaitRelease(benchmark::State& state) {
  plat::HANDLE32 mutex = plat::CreateMutex(nullptr, false);
  for (auto _ : state) {
    benchmark::DoNotOptimize(plat::WaitForSingleObject(mutex, plat::INFINITE));
    plat::ReleaseMutex(mutex);
  }
  plat::CloseHandle(mutex);
}
BENCHMARK(BM_MutexWaitRelease);

// One round trip: release the request, wait for the answer from the other thread.
void BM_SemaphoreHandOff(benchmark::State& state) {
  plat::HANDLE32 request = plat::CreateSemaphore(nullptr, 0, 1);
  plat::HANDLE32 answer = plat::CreateSemaphore(nullptr, 0, 1);
  std::atomic<bool> stop{false};
  std::thread partner([&] {
    while (plat::WaitForSingleObject(request, plat::INFINITE) == plat::WAIT_OBJECT_0 &&
           !stop.load()) {
      plat::ReleaseSemaphore(answer, 1, nullptr);
    }
  });
  for (auto _ : state) {
    plat::ReleaseSemaphore(request, 1, nullptr);
    plat::WaitForSingleObject(answer, plat::INFINITE);
  }
  stop = true;
  plat::ReleaseSemaphore(request, 1, nullptr);
  partner.join();
  plat::CloseHandle(request);
  plat::CloseHandle(answer);
}
BENCHMARK(BM_SemaphoreHandOff)->UseRealTime();

void BM_GetTickCount(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plat::GetTickCount());
}
BENCHMARK(BM_GetTickCount);

}  // namespace

BENCHMARK_MAIN();
