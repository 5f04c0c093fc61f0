// What every fuzz target in this folder shares: its entry point and the
// invariant check.
//
// A target is one LLVMFuzzerTestOneInput. In the fuzz build (clang, libFuzzer)
// each target is its own program. In the ordinary build all targets are
// compiled into one replay program (replay_main.cpp), which runs the committed
// corpus and every kept regression input through them, so the plain and the
// sanitizer test runs see each old finding again. There the build renames the
// entry point to tg_fuzz_<name> (TG_FUZZ_NAME) and this header registers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// An invariant broke: say which and stop, so both libFuzzer and the replay
// program report the input.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__,     \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// The replay program's table of targets (replay_main.cpp).
using TgFuzzEntry = int (*)(const uint8_t*, size_t);
bool tg_fuzz_register(const char* name, TgFuzzEntry entry);

#ifdef TG_FUZZ_NAME
namespace {
[[maybe_unused]] const bool tg_fuzz_registered =
    tg_fuzz_register(TG_FUZZ_NAME, &LLVMFuzzerTestOneInput);
}
#endif
