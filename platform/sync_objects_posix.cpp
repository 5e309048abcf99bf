// Named semaphores and mutexes (being implemented; declarations land first).
#include "platform/last_error.h"
#include "platform/sync_objects.h"

namespace plat {

HANDLE32 CreateSemaphore(const char*, int32_t, int32_t) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
HANDLE32 OpenSemaphore(const char*) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
BOOL ReleaseSemaphore(HANDLE32, int32_t, int32_t*) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
HANDLE32 CreateMutex(const char*, bool) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
HANDLE32 OpenMutex(const char*) { SetLastError(ERROR_NOT_SUPPORTED); return 0; }
BOOL ReleaseMutex(HANDLE32) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
DWORD WaitForSingleObject(HANDLE32, DWORD) { SetLastError(ERROR_NOT_SUPPORTED); return WAIT_FAILED; }
BOOL CloseHandle(HANDLE32) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
int32_t QuerySemaphoreCount(HANDLE32) { SetLastError(ERROR_NOT_SUPPORTED); return -1; }

}  // namespace plat
