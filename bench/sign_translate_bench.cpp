// Translating and framing one 6,000-character alert text for each serial
// sign family (HX, Prolite, RCD, Sunrise), against a byte-by-byte copy of
// the same text: the goal is within ten times the copy. The text mixes plain
// words with the markup codes a formatted alert carries (mode, colour, font,
// speed), so each translator walks its code tables as it would in service.
#include <benchmark/benchmark.h>

#include <string>

#include "drivers/signs/cree_sign.h"
#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "drivers/signs/sunrise_sign.h"
#include "engine/hardware/hardware_list.h"

namespace {

const std::string& alert_text() {
    static const std::string text = [] {
        const std::string esc = "\x1b";
        std::string t = esc + "M!" + esc + "s3" + esc + "F1";
        for (int i = 0; t.size() < 6000; ++i) {
            t += "EVACUATE BUILDING ";
            if (i % 8 == 0) t += esc + "CR" + esc + "BY";
            if (i % 16 == 0) t += esc + "M%" + esc + "FB";
        }
        t.resize(6000);
        return t;
    }();
    return text;
}

struct Device {
    _hardware* d;
    explicit Device(unsigned kind) : d(hardware_test_device_new(0)) {
        d->kind = kind;
        d->device_address = 5;
        d->slot_count = 24;
    }
    ~Device() { hardware_test_device_free(d); }
};

void BM_ByteCopy(benchmark::State& state) {
    const std::string& text = alert_text();
    for (auto _ : state) {
        std::string out;
        for (char c : text) out.push_back(c);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ByteCopy);

void BM_HX(benchmark::State& state) {
    Device dev(130);
    for (auto _ : state) {
        std::string body;
        hx_page_body(dev.d, 0, alert_text().c_str(), body);
        std::string frame = hx_frame(dev.d, body);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_HX);

void BM_Prolite(benchmark::State& state) {
    Device dev(131);
    for (auto _ : state) {
        std::string frame = "<ID00><PA>";
        ProliteConvertText(dev.d, alert_text().c_str(), frame, 6000);
        frame += "<FZ>A\r\n";
        ProliteSetFrameAddress(dev.d, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_Prolite);

void BM_RCD(benchmark::State& state) {
    Device dev(30);
    for (auto _ : state) {
        std::string frame;
        CreeBuildFrame(dev.d, alert_text().c_str(), frame, 6000, 0, 0, SignRun{});
        frame = cree_finish_frame(dev.d, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RCD);

void BM_Sunrise(benchmark::State& state) {
    Device dev(32);
    for (auto _ : state) {
        std::string frame = SunriseStartFrame("\rSETCLOCK ");
        SunriseConvertText(dev.d, alert_text().c_str(), frame, 6000);
        SunriseSetAddressByte(dev.d, frame);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_Sunrise);

}  // namespace

BENCHMARK_MAIN();
