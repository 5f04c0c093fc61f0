// Test sources of the device input reader (see input_test_sources.h).
//
// A replay file is read whole when its replay starts and handed out one byte
// per step from a remembered offset; its end, a missing file or a bad hex
// digit ends the replay and turns its switch off, so a replay runs once; the
// simulated EN6040 text ends the same way.
#include "engine/inputs/input_test_sources.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/banner_config.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

// A replay of a file: its bytes once loaded, the offset of the next byte.
struct Replay {
    bool loaded = false;
    std::string bytes;
    size_t offset = 0;
};
Replay g_en4200, g_en6040;

bool hex_value(char c, int* value) {
    if (c >= '0' && c <= '9')
        *value = c - '0';
    else if (c >= 'a' && c <= 'f')
        *value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        *value = c - 'A' + 10;
    else
        return false;
    return true;
}

bool passed_over(char c) {
    return c == '\n' || c == ' ' || c == '_';
}

// The next hex pair of the text from *at: 1 a byte, 0 the end, -1 a bad digit.
int next_hex_byte(const std::string& text, size_t* at, unsigned char* byte) {
    while (*at < text.size() && passed_over(text[*at])) ++*at;
    if (*at >= text.size()) return 0;
    int high = 0, low = 0;
    if (*at + 1 >= text.size() || !hex_value(text[*at], &high) || !hex_value(text[*at + 1], &low))
        return -1;
    *at += 2;
    *byte = static_cast<unsigned char>(high * 16 + low);
    return 1;
}

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One replayed byte of a binary file (EN4200, and EN6040 without a text file).
int raw_byte(Replay& r, const char* prefix, int* sw, unsigned char* byte) {
    if (r.offset == 0) log_printf(3, 1, "", "%s starting index=%d", prefix, 0);
    if (r.offset < r.bytes.size()) {
        *byte = static_cast<unsigned char>(r.bytes[r.offset++]);
        if (r.offset < r.bytes.size()) return kTestSourceByte;
        log_printf(3, 1, "", "%s complete size read", prefix);
        return kTestSourceByte;
    }
    log_printf(3, 1, "", "%s complete ", prefix);
    *sw = 0;
    r = Replay{};
    return kTestSourceEnded;
}

int en4200_byte(unsigned char* byte) {
    if (!g_en4200.loaded) {
        const std::string path = platform::rooted("/home/tollgar/en4200_raw_data.raw");
        if (!read_file(path, &g_en4200.bytes)) {
            log_printf(3, 1, "", "EN4200 read - no file %s", path.c_str());
            banner_config.en4200_raw_data_read = 0;
            return kTestSourceEnded;
        }
        g_en4200.loaded = true;
    }
    return raw_byte(g_en4200, "EN4200 read -", &banner_config.en4200_raw_data_read, byte);
}

// EN6040: the hex text file when there is one, else the binary file; a text
// replay steps through the file's hex pairs.
bool g_en6040_text = false;

int en6040_byte(unsigned char* byte) {
    int& sw = banner_config.en6040_raw_data_read;
    if (!g_en6040.loaded) {
        const std::string text = platform::rooted("/home/tollgar/en6040_raw_data.txt");
        const std::string raw = platform::rooted("/home/tollgar/en6040_raw_data.raw");
        if (read_file(text, &g_en6040.bytes)) {
            g_en6040_text = true;
        } else {
            log_printf(3, 1, "", "EN6040 read - TXT no file %s", text.c_str());
            if (!read_file(raw, &g_en6040.bytes)) {
                log_printf(3, 1, "", "EN6040 read - RAW no file %s", raw.c_str());
                sw = 0;
                return kTestSourceEnded;
            }
            g_en6040_text = false;
        }
        g_en6040.loaded = true;
    }
    if (!g_en6040_text) return raw_byte(g_en6040, "EN6040 read - RAW", &sw, byte);
    if (g_en6040.offset == 0) log_printf(3, 1, "", "EN6040 read - TXT starting index=%d", 0);
    const int r = next_hex_byte(g_en6040.bytes, &g_en6040.offset, byte);
    if (r == 1) return kTestSourceByte;
    if (r < 0)
        log_printf(3, 1, "", "EN6040 read error - TXT index=%d", int(g_en6040.offset));
    else
        log_printf(3, 1, "", "EN6040 read - TXT complete size read");
    log_printf(3, 1, "", "EN6040 read - TXT complete ");
    sw = 0;
    g_en6040 = Replay{};
    return kTestSourceEnded;
}

int simulated_byte(unsigned char* byte) {
    const std::string text(en6040_data.text, strnlen(en6040_data.text, sizeof en6040_data.text));
    size_t at = en6040_data.position > 0 ? size_t(en6040_data.position) : 0;
    const int r = next_hex_byte(text, &at, byte);
    en6040_data.position = int(at);
    if (r == 1) return kTestSourceByte;
    if (r < 0)
        log_printf(3, 1, "", "BannerCheckNewData() simulated EN6040 bad hex digit at %d.", int(at));
    log_printf(3, 1, "", "BannerCheckNewData() simulated EN6040 data done.");
    en6040_data.ready = 0;
    en6040_data.position = 0;
    return kTestSourceEnded;
}

}  // namespace

En6040Data en6040_data{};

bool input_test_source_active(int kind) {
    if (kind == kinds::echostream_receiver) return banner_config.en4200_raw_data_read > 0;
    if (kind == kinds::echostream_en6040)
        return en6040_data.ready != 0 || banner_config.en6040_raw_data_read > 0;
    return false;
}

int input_test_source_byte(int kind, unsigned char* byte) {
    if (kind == kinds::echostream_en6040 && en6040_data.ready != 0) return simulated_byte(byte);
    if (kind == kinds::echostream_en6040) return en6040_byte(byte);
    return en4200_byte(byte);
}

void input_raw_log(const _hardware* device, int kind, unsigned char byte) {
    if (!device) return;
    const bool on = (kind == kinds::echostream_receiver && banner_config.en4200_raw_data_log > 0) ||
                    (kind == kinds::echostream_en6040 && banner_config.en6040_raw_data_log > 0);
    if (!on) return;
    char id[32];
    string_copy_max(id, device->device_id, int(sizeof id));
    string_trim_blanks(id);
    if (!platform::safe_file_name(id)) return;
    const char* company = TimeShareGetSlashName();
    const std::string path = platform::rooted(
        std::string("/home/tollgar/log") + (company ? company : "") + "/tgbanner." + id + ".raw");
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fputc(byte, f);
        std::fclose(f);
    }
}

void input_test_sources_reset() {
    en6040_data = En6040Data{};
    g_en4200 = Replay{};
    g_en6040 = Replay{};
    g_en6040_text = false;
}
