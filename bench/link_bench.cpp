// Server link: request/reply round trips over loopback against a plain TCP
// ping-pong of the same message sizes, text-record encode/decode speed, and
// the text scrambler beside one step of its keyed hash.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "database/link/handshake.h"
#include "database/link/link_state.h"
#include "database/link/packet.h"
#include "database/link/request.h"
#include "database/link/rijndael.h"
#include "database/link/scrambler.h"
#include "database/link/text_record.h"
#include "database/link/tio.h"
#include "database/records/hardware_record.h"
#include "database/records/syspa_record.h"
#include "database/tables/system/wtc.h"

namespace {

int listen_loopback(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

void nodelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

struct Records {
    _syspa syspa{};
    _hard hard{};
    _wtc wtc{};
    TioTextRecords view() {
        TioTextRecords r;
        r.syspa = reinterpret_cast<unsigned char*>(&syspa);
        r.hard = reinterpret_cast<unsigned char*>(&hard);
        r.wtc = reinterpret_cast<unsigned char*>(&wtc);
        return r;
    }
};

void fill_wtc(_wtc& w, int text_size) {
    std::memset(&w, 0, sizeof w);
    std::strcpy(w.res_id, "ABC");
    std::strcpy(w.dwc_rec_type, "VB");
    std::strcpy(w.dwc_node_name, "DESK1          ");
    std::memset(w.dwc_msg_buffer, 'm', size_t(text_size));
    w.dwc_msg_buffer[text_size] = '\0';
}

// A server session that answers every text request from its own records.
void serve(int listen_fd) {
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    nodelay(fd);
    tio_stdin_fd = fd;
    tio_stdout_fd = fd;
    talvik_link_mode = 0;
    tio_clear_link_failed();
    talvik_get_head();
    auto records = std::make_unique<Records>();
    talvik_server_send_first_packet("05.00.32", 1000, 1001, "1700000000");
    talvik_current_head->replay_counter = 1000;
    char text[1000];
    int mode;
    char node[16], ip[16], user[50];
    talvik_server_recv_first_packet(text, sizeof text, &mode, node, ip, user);
    talvik_server_send_sync_timeouts("", 60, 120);
    std::string message(kTioTextMessageSize + 1, '\0');
    for (;;) {
        int total = 0, last = 0;
        do {
            const int n =
                tio_recv_packet(message.data() + total, kTioTextMessageSize - total, &last);
            if (n < 0) {
                talvik_free_head_and_close();
                close(fd);
                return;
            }
            total += n;
        } while (!last);
        TioParsedText parsed;
        tio_parse_text_into(message.data(), total, records->view(), parsed);
        tio_request_database = parsed.database;
        tio_request_command = parsed.command;
        if (tio_send_text_message(records->view(), 1, 2) < 0) break;
    }
    talvik_free_head_and_close();
    close(fd);
}

void BM_LinkRoundTrip(benchmark::State& state) {
    int port = 0;
    const int lfd = listen_loopback(&port);
    std::thread server(serve, lfd);
    const std::string p = std::to_string(port);
    const char* argv[] = {"-server_ip", "127.0.0.1", "-port", p.c_str()};
    if (talvik_client_connect(4, argv) != 0) {
        state.SkipWithError("connect failed");
        server.join();
        close(lfd);
        return;
    }
    char version[9], clock_text[12];
    long pid, wpid;
    talvik_client_recv_first_packet(version, sizeof version, &pid, &wpid, clock_text,
                                    sizeof clock_text);
    talvik_client_send_first_packet(2);
    talvik_client_recv_sync();
    db_wtc_init();
    fill_wtc(*db_wtc_record(), int(state.range(0)));
    for (auto _ : state) {
        fill_wtc(*db_wtc_record(), int(state.range(0)));
        int currency = 0;
        if (tio_issue(1, 8, 2, nullptr, 0, 0) != 0 || tio_recv_result(&currency, nullptr, 0) != 1) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    talvik_client_disconnect();
    talvik_link_mode = 0;
    db_wtc_close();
    server.join();
    close(lfd);
}

// The same number of bytes each way as the link's text messages of that size.
int text_message_size(int text_size) {
    Records r;
    fill_wtc(r.wtc, text_size);
    std::string out;
    tio_format_text_into(out, kTioTextMessageSize - 1, r.view(), {8, 2, 1, 0, 0});
    out += " return=1  db_currency=2 ";
    return int(out.size()) + 11 * ((int(out.size()) + kTioPacketDataMax - 1) / kTioPacketDataMax);
}

bool full(int fd, char* data, size_t n, bool reading) {
    size_t done = 0;
    while (done < n) {
        const ssize_t r = reading ? read(fd, data + done, n - done)
                                  : send(fd, data + done, n - done, MSG_NOSIGNAL);
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

void BM_TcpPingPong(benchmark::State& state) {
    const size_t n = size_t(text_message_size(int(state.range(0))));
    int port = 0;
    const int lfd = listen_loopback(&port);
    std::thread server([&] {
        const int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        nodelay(fd);
        std::string buf(n, '\0');
        while (full(fd, buf.data(), n, true) && full(fd, buf.data(), n, false)) {
        }
        close(fd);
    });
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    nodelay(fd);
    std::string buf(n, 'p');
    for (auto _ : state) {
        if (!full(fd, buf.data(), n, false) || !full(fd, buf.data(), n, true)) {
            state.SkipWithError("ping-pong failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_each_way"] = double(n);
    shutdown(fd, SHUT_RDWR);
    close(fd);
    server.join();
    close(lfd);
}

void BM_TextEncode(benchmark::State& state) {
    Records r;
    fill_wtc(r.wtc, int(state.range(0)));
    std::string out;
    out.reserve(kTioTextMessageSize);
    for (auto _ : state) {
        out.clear();
        tio_format_text_into(out, kTioTextMessageSize - 1, r.view(), {8, 2, 1, 0, 0});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_TextDecode(benchmark::State& state) {
    Records r;
    fill_wtc(r.wtc, int(state.range(0)));
    std::string text;
    tio_format_text_into(text, kTioTextMessageSize - 1, r.view(), {8, 2, 1, 0, 0});
    text += " return=1  db_currency=2 ";
    Records back;
    for (auto _ : state) {
        TioParsedText p;
        tio_parse_text_into(text.data(), int(text.size()), back.view(), p);
        benchmark::DoNotOptimize(back.wtc.dwc_msg_buffer[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// An alert text of n bytes, as an operator writes one.
std::string alert_text(size_t n) {
    std::string text;
    while (text.size() < n) text += "Severe weather warning: move to the interior hallway now. ";
    text.resize(n);
    return text;
}

// A short alert, a long one, and about the longest whose scramble (some 6,000
// letters and digits) fits a node's message buffer.
void BM_Scramble(benchmark::State& state) {
    const std::string text = alert_text(size_t(state.range(0)));
    for (auto _ : state) {
        char* scrambled = scramble_text(text.c_str(), "node-scramble-key");
        benchmark::DoNotOptimize(scrambled);
        std::free(scrambled);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Unscramble(benchmark::State& state) {
    const std::string text = alert_text(size_t(state.range(0)));
    char* scrambled = scramble_text(text.c_str(), "node-scramble-key");
    for (auto _ : state) {
        char* plain = unscramble_text(scrambled, "node-scramble-key");
        benchmark::DoNotOptimize(plain);
        if (plain != UNSCRAMBLE_INVALID) std::free(plain);
    }
    std::free(scrambled);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// One step of the scrambler's keyed hash: a 256-bit key set up from the
// running state and one 256-bit block encrypted with it. A scramble repeats
// it for every 32 digits each of its steps hashes.
void BM_ScramblerHashStep(benchmark::State& state) {
    uint8_t key[32] = {1, 2, 3};
    uint8_t block[32] = {};
    rijndael_schedule schedule;
    for (auto _ : state) {
        key[0] ^= block[0];
        rijndael_key_setup(&schedule, key, 256, 256);
        rijndael_encrypt_block(&schedule, block);
        benchmark::DoNotOptimize(block);
    }
}

BENCHMARK(BM_LinkRoundTrip)->Arg(16)->Arg(1000)->Arg(5000)->UseRealTime();
BENCHMARK(BM_TcpPingPong)->Arg(16)->Arg(1000)->Arg(5000)->UseRealTime();
BENCHMARK(BM_TextEncode)->Arg(16)->Arg(1000)->Arg(5000);
BENCHMARK(BM_TextDecode)->Arg(16)->Arg(1000)->Arg(5000);
BENCHMARK(BM_Scramble)->Arg(160)->Arg(1500)->Arg(4400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unscramble)->Arg(160)->Arg(1500)->Arg(4400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScramblerHashStep);

}  // namespace

BENCHMARK_MAIN();
