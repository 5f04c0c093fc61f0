// Fuzz target: the HX and Prolite signs' replies. The input is what the sign
// answers on its port after a frame; the first byte picks the sign and its
// address. A Prolite reply that reports a full sign is left out here: the
// sign's reset and resync need the running engine (the road tests drive it).
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "drivers/signs/hx_sign.h"
#include "drivers/signs/prolite_sign.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size < 1 || size > 4096) return 0;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool prolite = data[0] & 1;
    if (prolite && (reply.find("F\r\n") != std::string::npos ||
                    reply.find("<F>\r\n") != std::string::npos))
        return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    const int buffer_size = 1 << 16;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &buffer_size, sizeof buffer_size);
    // The sign's end stays open (what is written to it is never read) but
    // sends nothing more after the reply.
    if (write(sv[1], reply.data(), reply.size()) == ssize_t(reply.size())) {
        shutdown(sv[1], SHUT_WR);
        static _hardware device;
        std::memset(&device, 0, sizeof device);
        device.port_handle = sv[0];
        device.device_address = data[0] >> 1;
        device.verify = 1;
        const int r = prolite ? send_data_to_prolite(&device, "<ID01>frame", data[0] & 2, 0)
                              : send_data_to_hx(&device, "frame", data[0] & 2, 0);
        FUZZ_CHECK(r >= -1 && r <= 1);
    }
    close(sv[0]);
    close(sv[1]);
    return 0;
}
