/*
 * Zeroes a buffer byte by byte through a volatile pointer, first telling the test hook when one is
 * built in and set.
 */
#include "keys/USecureZero.h"

#ifdef ZENTA_SECURE_ZERO_HOOK
namespace {
TSecureZeroHook gHook = nullptr;
}

void SetSecureZeroHook(TSecureZeroHook hook) { gHook = hook; }
#endif

void SecureZero(void *data, size_t size)
{
#ifdef ZENTA_SECURE_ZERO_HOOK
    if (gHook)
        gHook(data, size);
#endif
    volatile uint8_t *p = static_cast<volatile uint8_t *>(data);
    while (size--)
        *p++ = 0;
}
