// The serial signs' protocols as the signs read them (see sign_protocols.h).
//
// Each check takes one frame as the splitter cut it, so anything the node
// wrote between two frames arrives at the head of the next and is refused
// there as a byte outside a frame.
#include "tests/support/sign_protocols.h"

#include <cstdio>

namespace testsupport {

namespace {

constexpr char NUL = 0x00, SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, CR = 0x0D;

std::string hex2(int value) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", value & 0xFF);
    return t;
}

// A byte that no text of these protocols may hold: a control byte (the
// framing bytes above all), CR excepted where the family lets it through.
bool text_control(unsigned char c, bool cr_allowed) {
    return c < 0x20 && !(cr_allowed && c == CR);
}
bool holds_control(const std::string& text, bool cr_allowed) {
    for (unsigned char c : text)
        if (text_control(c, cr_allowed)) return true;
    return false;
}

}  // namespace

SignProtocol::SignProtocol(Family family, int address, bool behind_pager)
    : family_(family), address_(address), behind_pager_(behind_pager) {}

FakeSerialSign::Splitter SignProtocol::splitter() const {
    switch (family_) {
        case Family::alpha:
        case Family::hx:
            return FakeSerialSign::ends_with_any({std::string(1, EOT)});
        case Family::prolite:
            return FakeSerialSign::ends_with_any({"\r\n"});
        case Family::rcd:
            return FakeSerialSign::rcd_frames();
        case Family::sunrise:
            return FakeSerialSign::ends_with_any({"\x1A", "EXIT\r"});
    }
    return nullptr;
}

FakeSerialSign::Responder SignProtocol::responder() {
    return [this](const std::string& frame) { return check(frame); };
}

std::string SignProtocol::check(const std::string& frame) {
    switch (family_) {
        case Family::alpha:
            return check_alpha(frame);
        case Family::hx:
            return check_hx(frame);
        case Family::prolite:
            return check_prolite(frame);
        case Family::rcd:
            return check_rcd(frame);
        case Family::sunrise:
            return check_sunrise(frame);
    }
    return "";
}

void SignProtocol::fault(const std::string& what, const std::string& frame) {
    std::lock_guard g(lock_);
    faults_.push_back(what + ": " + spelled_out(frame));
}

void SignProtocol::write_page(char page, const std::string& text) {
    std::lock_guard g(lock_);
    pages_[page] = text;
    written_.push_back(text);
}

void SignProtocol::run(const std::string& pages) {
    std::lock_guard g(lock_);
    runs_.push_back(pages);
    for (char p : pages)
        if (!pages_.count(p))
            faults_.push_back(std::string("the run names page ") + p + ", never written");
}

// Alpha: at least five synchronisation bytes (NUL or SOH) that let the
// sign find the line's speed, SOH, the type code, the address, STX, then
// entries (command and its data) separated by ETX STX, and EOT. Every sign
// answers to the type code "Z"; a frame for another type or another address
// is not for it. Alpha texts carry their own codes (ESC, colour, font,
// speed ...), never a byte of the framing.
std::string SignProtocol::check_alpha(const std::string& frame) {
    size_t i = 0;
    while (i < frame.size() && (frame[i] == NUL || frame[i] == SOH)) ++i;
    if (i == 0 || frame[i - 1] != SOH) {
        fault("bytes outside a frame", frame);
        return "";
    }
    const size_t sync = i - 1;  // before the SOH that starts the frame
    if (sync < (behind_pager_ ? 0u : 5u)) {
        fault("too few synchronisation bytes", frame);
        return "";
    }
    const std::string head = "Z" + hex2(address_) + STX;
    if (frame.size() < i + head.size() + 1 || frame.compare(i, 4, head) != 0) {
        fault("a bad frame head (type code, address)", frame);
        return "";
    }
    std::string body = frame.substr(i + 4, frame.size() - i - 5);  // up to the EOT
    std::vector<std::string> entries;
    for (size_t at = 0;;) {
        const size_t next = body.find(std::string{ETX, STX}, at);
        entries.push_back(body.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    for (const std::string& e : entries) {
        for (unsigned char c : e)
            if (c <= EOT) {
                fault("a framing byte inside a text", frame);
                return "";
            }
        if (e.size() >= 2 && e[0] == 'A') {
            write_page(e[1], e.substr(2));
        } else if (e.compare(0, 4, "E.SL") == 0) {
            run(e.substr(4));
        } else if (e.empty()) {
            fault("an empty entry", frame);
        }
    }
    return "";
}

// HX: five NULs, then SOH, "FF" and the address, STX, the body, ETX, the
// checksum (the body's bytes from STX on, signed, plus 3) and EOT; or the
// lone blank of a reset, ETX, "0003" and EOT. The sign answers EOT, and
// "JJJJ" to a frame it refuses.
std::string SignProtocol::check_hx(const std::string& frame) {
    const std::string preamble(5, NUL);
    if (frame.compare(0, 5, preamble) != 0) {
        fault("bytes outside a frame", frame);
        return "JJJJ";
    }
    const std::string f = frame.substr(5);
    if (f == std::string(" ") + ETX + "0003" + EOT) return std::string(1, EOT);
    const std::string head = std::string(1, SOH) + "FF" + hex2(address_) + STX;
    const size_t etx = f.rfind(ETX);
    if (f.compare(0, head.size(), head) != 0 || etx == std::string::npos ||
        f.size() != etx + 6) {
        fault("a bad frame", frame);
        return "JJJJ";
    }
    const std::string body = f.substr(head.size(), etx - head.size());
    long sum = 3 + STX;
    for (char c : body) sum += static_cast<signed char>(c);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04lX", static_cast<unsigned long>(sum) & 0xFFFFUL);
    if (f.compare(etx + 1, 4, digits) != 0) {
        fault("a bad checksum", frame);
        return "JJJJ";
    }
    if (holds_control(body, false)) {
        fault("a control byte inside a text", frame);
        return "JJJJ";
    }
    if (body.size() >= 2 && body[0] == 'A') {
        const size_t fixed = body.find("27F00000000", 2);
        if (fixed == std::string::npos || fixed > 4) {
            fault("a bad page head", frame);
            return "JJJJ";
        }
        write_page(body[1], body.substr(fixed + 11));
    } else if (body.compare(0, 3, "WFF") == 0) {
        run(body.substr(3));
    } else if (body != "RF" && body.compare(0, 2, "WA") != 0) {
        fault("an unknown body", frame);
        return "JJJJ";
    }
    return std::string(1, EOT);
}

// Prolite: one line of commands for the sign "<IDnn>" (the reset goes to
// "<ID00>", the clock "<T...>" to every sign), ended by CR LF; the line of
// the address alone asks whether the sign is there. The sign answers S, and
// E to a line it refuses.
std::string SignProtocol::check_prolite(const std::string& frame) {
    const std::string id = "<ID" + hex2(address_) + ">";
    const std::string ok = id + "S\r\n", refused = id + "E\r\n";
    const std::string line = frame.substr(0, frame.size() - 2);
    if (holds_control(line, false)) {
        fault("a control byte inside a line", frame);
        return refused;
    }
    if (line.compare(0, 2, "<T") == 0) return ok;
    // Every sign of the line takes the reset; any other command is for the
    // sign its address names.
    if (line == "<ID00><RST>") return "";
    if (line.compare(0, id.size(), id) != 0) {
        fault("bytes outside a frame or another sign's address", frame);
        return refused;
    }
    const std::string rest = line.substr(6);
    if (rest.size() >= 4 && rest.compare(0, 2, "<P") == 0 && rest[3] == '>') {
        write_page(rest[2], rest.substr(4));
    } else if (rest.size() == 5 && rest.compare(0, 3, "<RP") == 0 && rest[4] == '>') {
        run(std::string(1, rest[3]));
    } else if (rest.compare(0, 4, "<RG>") == 0) {
        std::string letters = rest.substr(4);
        if (!letters.empty() && letters[0] == 'Y') letters.erase(0, 1);  // the sound
        run(letters);
    } else if (!rest.empty() && rest != "<RST>") {  // an empty line: the presence probe
        fault("an unknown command", frame);
        return refused;
    }
    return ok;
}

// RCD: 0xB1, the address, 0x80, the count of the bytes after it before the
// checksum, the command (0x0B a page's text: its letter, TAB, the text and
// 0x0C with the run sequence; 0x0C a run sequence; 0x0F the clock) and the
// checksum (the low byte of the sum from the command on). The text may hold
// the sign's own bytes (0x80 and above) and CR, its new line. A clear writes
// a page empty and runs that page alone.
std::string SignProtocol::check_rcd(const std::string& frame) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(frame[i]); };
    if (frame.size() < 6 || at(0) != 0xB1 || at(2) != 0x80 || at(1) != (address_ & 0xFF)) {
        fault("bytes outside a frame or a bad head", frame);
        return "";
    }
    if (at(3) != frame.size() - 5) {
        fault("a bad count", frame);
        return "";
    }
    unsigned sum = 0;
    for (size_t i = 4; i + 1 < frame.size(); ++i) sum += at(i);
    if ((sum & 0xFF) != at(frame.size() - 1)) {
        fault("a bad checksum", frame);
        return "";
    }
    const std::string body = frame.substr(4, frame.size() - 5);
    if (at(4) == 0x0B) {
        if (body.size() < 3 || body[2] != 0x09 || static_cast<unsigned char>(body[1]) < 'H') {
            fault("a bad page head", frame);
            return "";
        }
        const size_t seq = body.find('\x0C', 3);
        const std::string text = body.substr(3, seq == std::string::npos ? std::string::npos : seq - 3);
        if (holds_control(text, true)) {
            fault("a control byte inside a text", frame);
            return "";
        }
        // A page written empty is the sign's clear: its run shows that page
        // alone, or the sign would go on running pages the clear left.
        if (text.empty() && seq != std::string::npos && body.substr(seq + 1) != body.substr(1, 1)) {
            fault("a clear whose run names other pages", frame);
            return "";
        }
        write_page(body[1], text);
        if (seq != std::string::npos) run(body.substr(seq + 1));
    } else if (at(4) == 0x0C) {
        run(body.substr(1));
    } else if (at(4) != 0x0F) {
        fault("an unknown command", frame);
    }
    return "";
}

// Sunrise: 0x10 0x08 0x09 0x0B, the address, then either CR "RECEIVE" CR
// 0x01 "^L65534", the page program (each page "^n^i" and its text with its
// codes) and "^E^B" 0x1A, or CR "SETCLOCK " and the clock up to "EXIT" CR.
// The program's pages are numbered in their order: the program is the run.
// A verifying sign answers "EXL>>>".
std::string SignProtocol::check_sunrise(const std::string& frame) {
    const std::string head = std::string("\x10\x08\x09\x0B") + char(address_ & 0xFF);
    if (frame.compare(0, head.size(), head) != 0) {
        fault("bytes outside a frame or a bad head", frame);
        return "";
    }
    const std::string rest = frame.substr(head.size());
    if (rest.compare(0, 10, "\rSETCLOCK ") == 0) return check_sunrise_clock(frame, rest.substr(10));
    const std::string start = std::string("\rRECEIVE\r\x01") + "^L65534", end = "^E^B\x1A";
    if (rest.compare(0, start.size(), start) != 0 || rest.size() < start.size() + end.size() ||
        rest.compare(rest.size() - end.size(), end.size(), end) != 0) {
        fault("a bad program", frame);
        return "";
    }
    const std::string program =
        rest.substr(start.size(), rest.size() - start.size() - end.size());
    if (holds_control(program, false)) {
        fault("a control byte inside a text", frame);
        return "";
    }
    std::string order;
    char page = '0';
    for (size_t at = program.find("^n^i"); at != std::string::npos;) {
        const size_t next = program.find("^n^i", at + 4);
        write_page(page, program.substr(at + 4, next == std::string::npos ? std::string::npos
                                                                          : next - at - 4));
        order += page++;
        at = next;
    }
    run(order);
    return "EXL>>>";
}

// The clock: seconds (00), minute, hour (24-hour), day, month and the two
// bytes of the year, each as two upper-case hex digits, then CR CR "EXIT" CR.
std::string SignProtocol::check_sunrise_clock(const std::string& frame, const std::string& data) {
    struct Value {
        int low, high;
    };
    static const Value kValues[7] = {{0, 0},  {0, 59},  {0, 23}, {1, 31},
                                     {1, 12}, {0, 255}, {0, 255}};
    if (data.size() != 14 + 7 || data.compare(14, 7, "\r\rEXIT\r") != 0) {
        fault("a bad clock", frame);
        return "";
    }
    for (int k = 0; k < 7; ++k) {
        const std::string digits = data.substr(size_t(2 * k), 2);
        if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
            fault("a bad clock", frame);
            return "";
        }
        const int v = std::stoi(digits, nullptr, 16);
        if (v < kValues[k].low || v > kValues[k].high) {
            fault("a clock value out of its range", frame);
            return "";
        }
    }
    return "EXL>>>";
}

std::map<char, std::string> SignProtocol::pages() const {
    std::lock_guard g(lock_);
    return pages_;
}

std::vector<std::string> SignProtocol::runs() const {
    std::lock_guard g(lock_);
    return runs_;
}

std::vector<std::string> SignProtocol::faults() const {
    std::lock_guard g(lock_);
    return faults_;
}

int SignProtocol::writes_of(const std::string& text) const {
    std::lock_guard g(lock_);
    int n = 0;
    for (const std::string& w : written_) n += w.find(text) != std::string::npos;
    return n;
}

std::vector<std::string> SignProtocol::written() const {
    std::lock_guard g(lock_);
    return written_;
}

// A Prolite sign runs from the page named to the page each page's "<FZ>"
// names, until it comes back to a page it showed.
std::string SignProtocol::shown_pages() const {
    if (runs_.empty()) return "";
    if (family_ != Family::prolite) return runs_.back();
    std::string shown;
    for (char page : runs_.back()) {
        while (shown.find(page) == std::string::npos) {
            shown += page;
            const auto it = pages_.find(page);
            if (it == pages_.end()) break;
            const size_t next = it->second.rfind("<FZ>");
            if (next == std::string::npos || next + 4 >= it->second.size()) break;
            page = it->second[next + 4];
        }
    }
    return shown;
}

std::string SignProtocol::pages_shown() const {
    std::lock_guard g(lock_);
    return shown_pages();
}

std::string SignProtocol::text_shown() const {
    std::lock_guard g(lock_);
    std::string text;
    for (const char page : shown_pages()) {
        const auto it = pages_.find(page);
        if (it != pages_.end()) text += shown_text(family_, it->second);
    }
    return text;
}

std::string SignProtocol::shown_text(Family family, const std::string& page) {
    std::string out;
    for (size_t i = 0; i < page.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(page[i]);
        switch (family) {
            case Family::rcd:
                if (c >= 0x80) continue;
                break;
            case Family::alpha:
                if (c == 0x08) {
                    out += '?';
                    ++i;
                    continue;
                }
                if (c < 0x20) continue;
                break;
            case Family::prolite:
                if (c == '<') {
                    const size_t end = page.find('>', i);
                    if (end != std::string::npos && end - i <= 6) {
                        if (end - i == 3 && page[i + 1] == 'E') out += '?';
                        // The chain to the next page: the letter after it
                        // is no text.
                        const bool chain = page.compare(i, 4, "<FZ>") == 0;
                        i = chain && end + 1 < page.size() ? end + 1 : end;
                        continue;
                    }
                }
                break;
            case Family::hx:
                if (c >= 0xFA) {
                    ++i;
                    continue;
                }
                break;
            case Family::sunrise:
                break;
        }
        out += char(c);
    }
    return out;
}

bool SignProtocol::shows(const std::string& text) const {
    return pages_showing(text) > 0;
}

int SignProtocol::pages_showing(const std::string& text) const {
    std::lock_guard g(lock_);
    int n = 0;
    std::string counted;
    for (char p : shown_pages()) {
        if (counted.find(p) != std::string::npos) continue;
        counted += p;
        const auto it = pages_.find(p);
        n += it != pages_.end() && it->second.find(text) != std::string::npos;
    }
    return n;
}

}  // namespace testsupport
