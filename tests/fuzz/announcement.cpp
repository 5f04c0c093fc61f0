// Fuzz target: the announcement transfer. The input arrives on the node's
// server link as the server's "<TGANNOUNCE " header and numbered chunks; the
// announced file may only ever be written into the home folder, under a
// plain name, whatever the header says.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "database/link/client_sock.h"
#include "database/link/packet.h"
#include "engine/media/announcements.h"
#include "foundation/banner_events.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "platform/sound.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/socket_input.h"

namespace {

namespace fs = std::filesystem;

// Every file below the root that is not in the home folder.
bool only_in(const fs::path& root, const fs::path& home, const fs::path& config) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) return true;
        if (it->is_directory()) continue;
        const fs::path p = it->path();
        if (p.parent_path() == home || p.parent_path() == config) continue;
        if (p.filename() == "fuzz.cfg") continue;
        std::fprintf(stderr, "written outside the home folder: %s\n", p.c_str());
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = fuzz::private_root();
    static const fs::path home = [&] {
        CreateBannerEvents();
        CreateBannerMutex();
        static platform::RecordingSoundSink sink;
        platform::sound_set_player(&sink);
        char dir[200] = "";
        get_home_directory(dir, sizeof dir);
        fs::create_directories(dir);
        return fs::path(dir);
    }();
    log_set_suppressed(1);
    if (size > 60000) return 0;
    fuzz::SocketInput link(data, size);
    if (link.fd() < 0) return 0;
    CClientSock& s = ClientSockInstance();
    s.fd = link.fd();
    tio_clear_link_failed();
    tio_reader_reset();
    char name[64];
    std::memset(name, 'x', sizeof name);
    const int r = RecvFileFromPort(-1, 2, name, 48);
    s.fd = -1;
    tio_clear_link_failed();
    tio_reader_reset();
    FUZZ_CHECK(r == 0 || r == -1);
    FUZZ_CHECK(name[48] == 'x');
    if (r == 0 && name[0] != 'x') {
        FUZZ_CHECK(std::memchr(name, 0, 48) != nullptr);
        FUZZ_CHECK(fs::path(name).parent_path() == home);
        // The name given back is the file written, never a path cut short.
        FUZZ_CHECK(fs::exists(fs::path(name)));
    }
    FUZZ_CHECK(only_in(root, home, fs::path(root) / "config"));
    // The next input starts from an empty home folder.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home, ec)) fs::remove_all(e.path(), ec);
    return 0;
}
