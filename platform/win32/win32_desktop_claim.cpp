// The claim on the Windows session (see win32_desktop_claim.h).
#include "platform/win32/win32_desktop_claim.h"

#include "runtime/second_start.h"

#include <utility>

namespace win32 {
namespace {

constexpr const wchar_t* mutexName = L"Local\\Verrimot.Running";

} // namespace

DesktopClaim::DesktopClaim(DesktopClaim&& other) noexcept
    : mutex_(std::exchange(other.mutex_, nullptr)) {}

DesktopClaim::~DesktopClaim() {
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
    }
}

DesktopClaim claimDesktop() {
    // Never waited on: the mutex is there to be found, not to be owned.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName);
    const DWORD error = GetLastError();
    // ERROR_ACCESS_DENIED: it exists, made by a process of another account in this session
    // (one started with "Run as"), whose security does not let this one open it.
    if (error == ERROR_ALREADY_EXISTS || (mutex == nullptr && error == ERROR_ACCESS_DENIED)) {
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        platform::endAsSecondStart();
    }
    // Any other failure leaves this start without a claim: a later one may then run beside it,
    // which is better than no Verrimot at all.
    return DesktopClaim(mutex);
}

} // namespace win32
