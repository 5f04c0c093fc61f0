// Fuzz target: the client half of the packet reader. The bytes arrive as a
// server's replies do, through a socket, and are read as table replies in the
// transfer mode the first byte picks (binary, compressed, text), with the
// replay index the second byte sets, until the link fails.
#include <cstring>

#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/tio.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/socket_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size < 2 || size > 60000) return 0;
    fuzz::SocketInput link(data + 2, size - 2);
    if (link.fd() >= 0) {
        tio_stdin_fd = link.fd();
        tio_stdout_fd = -1;
        tio_reader_reset();
        tio_clear_link_failed();
        talvik_link_mode = 0;
        if (talvik_get_head() == 0 && talvik_current_head) {
            talvik_link_mode = 1;
            talvik_current_head->transfer_mode = data[0] % 3;
            talvik_current_head->replay_counter = data[1];
            // Guard bytes on both sides of the record catch a write past it.
            unsigned char record[864 + 64];
            std::memset(record, 0xA5, sizeof record);
            for (int i = 0; i < 64 && !tio_link_failed(); ++i) {
                int currency = 0;
                if (tio_recv_data(&currency, record + 32, 864) < 0) break;
            }
            for (int i = 0; i < 32; ++i) {
                FUZZ_CHECK(record[i] == 0xA5);
                FUZZ_CHECK(record[sizeof record - 1 - i] == 0xA5);
            }
        }
        talvik_free_head_and_close();
        talvik_link_mode = 0;
    }
    tio_clear_link_failed();
    tio_reader_reset();
    tio_stdin_fd = 0;
    tio_stdout_fd = 1;
    return 0;
}
