// Fuzz target: the hosted-server information. The input is the directory
// host's HTTP reply (after a first byte that picks a status line to put in
// front of it, or none); the look-up runs against a loopback directory host.
// Every other host the reply names is reached only through a proxy that
// refuses, so the target never leaves the machine. The information given
// back stays inside its buffer and holds no control characters.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/system.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/loopback_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz::private_root();
    static fuzz::LoopbackAnswer* directory = [&] {
        auto* peer = new fuzz::LoopbackAnswer;
        // Names other than loopback go to a proxy port where nothing listens.
        setenv("http_proxy", "http://127.0.0.1:9", 1);
        setenv("HTTP_PROXY", "http://127.0.0.1:9", 1);
        std::ofstream(root + "/fuzz_hosted.cfg")
            << "HOSTED_DIRECTORY_HOST 127.0.0.1:" << peer->port() << "\n";
        return peer;
    }();
    log_set_suppressed(1);
    if (size < 1 || size > 4096) return 0;
    config_set_file((root + "/fuzz_hosted.cfg").c_str());
    static const char* const kStatus[] = {"", "HTTP/1.0 200 OK\r\n\r\n",
                                          "HTTP/1.0 404 Not Found\r\n\r\n"};
    directory->set_answer(kStatus[data[0] % 3] +
                          std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    char output[120];
    std::memset(output, 'x', sizeof output);
    const int r = SystemHostedServerGetInformation("DESK1", output, 100);
    FUZZ_CHECK(r >= -1 && r <= 1);
    FUZZ_CHECK(output[100] == 'x' && std::memchr(output, 0, 100) != nullptr);
    if (r == 1)
        for (const char* p = output; *p; ++p)
            FUZZ_CHECK(static_cast<unsigned char>(*p) >= 0x20 || *p == '\t' || *p == '\r' ||
                       *p == '\n');
    config_set_file("");
    return 0;
}
