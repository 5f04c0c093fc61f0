// Temporary stand-ins (see pending_h7.h); each answers as its control says.
#include "engine/pending_h7.h"

#include <new>

PendingH7& pending_h7() {
    static PendingH7 p;
    return p;
}

void pending_h7_reset() {
    PendingH7& p = pending_h7();
    p.~PendingH7();
    new (&p) PendingH7{};
}

// Provided by devices: the display command layer of the drivers library
// defines the real setters, which take the place of these weak ones in every
// program that carries it.
#define TG_DRIVER_STUB(name)                           \
    __attribute__((weak)) void name() {                \
        pending_h7().driver_calls.emplace_back(#name); \
    }
TG_DRIVER_STUB(CECSetDebug)
TG_DRIVER_STUB(NECSetDebug)
TG_DRIVER_STUB(SamsungSetDebug)
TG_DRIVER_STUB(PrometheanSetDebug)
TG_DRIVER_STUB(AVerSetDebug)
TG_DRIVER_STUB(Smartboard6000SetDebug)
TG_DRIVER_STUB(NewlineInteractiveSetDebug)
TG_DRIVER_STUB(ClearTouchSetDebug)
TG_DRIVER_STUB(ClevertouchSetDebug)
TG_DRIVER_STUB(ViewsonicSetDebug)
TG_DRIVER_STUB(PelcoSetDebug)
TG_DRIVER_STUB(EpsonSetDebug)
TG_DRIVER_STUB(SunBrightSetDebug)
TG_DRIVER_STUB(SharpSetDebug)
TG_DRIVER_STUB(SonySetDebug)
TG_DRIVER_STUB(LGSetDebug)
#undef TG_DRIVER_STUB

void LCDApplySettings(void*, const char*, const char*) {}

