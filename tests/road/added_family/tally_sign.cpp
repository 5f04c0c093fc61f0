// The tally sign's family module (see tally_sign.h): its kind, its row and
// its frames, registered as any family module is, by the module object at
// the end of this file.
#include "tests/road/added_family/tally_sign.h"

#include <cstdio>
#include <mutex>

#include "drivers/signs/family_modules.h"
#include "drivers/signs/sign_driver_support.h"
#include "engine/hardware/hardware_list.h"
#include "engine/inputs/server_monitors.h"

namespace tally {

namespace {

constexpr char STX = 0x02, ETX = 0x03, ESC = 0x1B;

int g_kind = 0;  // set by the registration below

std::mutex g_mutex;
Handed g_handed;

int is_tally(int kind) {
    return kind != kinds::none && kind == g_kind ? 1 : 0;
}

std::string hex2(unsigned value) {
    char t[3];
    std::snprintf(t, sizeof t, "%02X", value & 0xFF);
    return t;
}

// A record to the sign: one frame of its text, whatever it holds (the sign
// markup of a message, a clear, a run sequence), written on the port.
void tally_record(_hardware* device, const SignRecordText& record) {
    const std::string text = record.message ? record.message : "";
    signdriver::port_write(device, frame(signdriver::address_or(device, kAddress), text),
                           signdriver::WriteFailure::logged);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handed.texts.push_back(text);
    g_handed.speed = device->speed;
    g_handed.lines = device->lines != nullptr;
    g_handed.watched = banner_monitor_watches_kind(device);
}

// The row: the text signs' steps (the server's display hands it the sign
// markup through the node that owns it), its own frames, at 4800 baud with
// odd parity; the engine keeps its lines and the server watches it.
constexpr SignFamily kRow = [] {
    SignFamily row = text_sign_row(is_tally);
    row.by_record_kind = tally_record;
    row.speed = kSpeed;
    row.serial_mode = "baud=%d parity=O data=8 stop=1";
    row.keeps_lines = true;
    row.monitored = true;
    // It answers nothing: a frame its line took takes it out of trouble.
    row.trouble_end = signdriver::trouble_by_write;
    return row;
}();

// code, description, height, width, picture width, memory, slots, capacity, class
const SignFamilyModule kModule("tally", {"TALLY SIGN", "Tally serial sign", 0, 0, 0, 0, 10, 512, 0},
                               kRow, &g_kind);

}  // namespace

int kind() {
    return g_kind;
}

std::string frame(int address, const std::string& text) {
    std::string body = hex2(unsigned(address));
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            body += ESC;
            body += char(c ^ 0x40);
        } else {
            body += char(c);
        }
    }
    unsigned check = 0;
    for (unsigned char c : body) check ^= c;
    return STX + body + ETX + hex2(check);
}

Handed handed() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_handed;
}

void forget() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handed = Handed{};
}

}  // namespace tally
