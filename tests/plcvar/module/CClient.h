#pragma once
// A client written in C that reaches the server only through the module's exported entry point
// and the interface's function table.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct CClientResult {
    uint8_t switchingBeforeCreate; /* stays at the caller's sentinel: a no-op before createDB */
    int32_t localValue;            /* read back after writing 1234 to local register 7 */
    uint8_t remoteWriteResult;     /* a write that needs a link, on a channel without one */
    char writeError[64];           /* the text that write left */
    uint32_t referencesLeft;       /* what the final Release returned */
};

/* Returns 0, or the number of the step whose call failed. */
int cClientRun(const char* modulePath, const void* clsid, const void* iid, struct CClientResult* result);

#ifdef __cplusplus
}
#endif
