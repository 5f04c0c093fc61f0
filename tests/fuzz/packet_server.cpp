// Fuzz target: the server half of the packet reader. The bytes arrive as a
// node's do, through a socket: the node's first packet, then requests read
// as packets up to the one flagged last, each taken as tgserver takes it (a
// 34-byte binary header, a compressed record, or a text request).
#include <cstring>
#include <string>
#include <vector>

#include "database/link/link_state.h"
#include "database/link/handshake.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/socket_input.h"

namespace {

// One message, as the server reads it: packets until the last flag, at most
// a text message's size.
bool read_message(std::vector<char>& out) {
    out.assign(size_t(kTioTextMessageSize) + kTioPacketDataMax + 1, '\0');
    int total = 0;
    for (;;) {
        int last = 0;
        const int n = tio_recv_packet(out.data() + total, kTioPacketDataMax, &last);
        if (n < 0) return false;
        FUZZ_CHECK(n <= kTioPacketDataMax);
        total += n;
        if (total > kTioTextMessageSize) return false;
        if (last) break;
    }
    out.resize(size_t(total));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > 60000) return 0;
    fuzz::SocketInput link(data, size);
    if (link.fd() >= 0) {
        tio_stdin_fd = link.fd();
        tio_stdout_fd = -1;
        tio_reader_reset();
        tio_clear_link_failed();
        talvik_link_mode = 0;
        char text[1000];
        char node[16] = "", ip[16] = "", user[50] = "";
        int mode = 1;
        if (talvik_get_head() == 0 &&
            talvik_server_recv_first_packet(text, sizeof text, &mode, node, ip, user) == 0) {
            FUZZ_CHECK(std::memchr(node, 0, sizeof node) && std::memchr(ip, 0, sizeof ip) &&
                       std::memchr(user, 0, sizeof user));
            std::vector<char> message;
            static unsigned char syspa[2392], hard[864], wtc[6332];
            for (int i = 0; i < 32 && read_message(message); ++i) {
                if (message.size() == 34) {
                    int database = 0, command = 0, key = 0;
                    long record = 0;
                    tio_parse_binary_header(message.data(), &database, &command, &record, &key);
                }
                // The same bytes as a compressed record and as a text request.
                unsigned char record[864];
                tio_rle_decode(reinterpret_cast<const unsigned char*>(message.data()),
                               int(message.size()), record, sizeof record);
                message.push_back('\0');
                TioTextRecords recs;
                recs.syspa = syspa;
                recs.hard = hard;
                recs.wtc = wtc;
                TioParsedText parsed;
                tio_parse_text_into(message.data(), int(strnlen(message.data(), message.size())),
                                    recs, parsed);
                FUZZ_CHECK(std::memchr(parsed.server_node, 0, sizeof parsed.server_node));
            }
        }
        talvik_free_head_and_close();
    }
    tio_clear_link_failed();
    tio_reader_reset();
    tio_stdin_fd = 0;
    tio_stdout_fd = 1;
    return 0;
}
