// Golden files of wire bytes (see wire_recorder.h).
#include "tests/support/wire_recorder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "database/records/wtc_record.h"

namespace testsupport {

namespace {

constexpr char kSection[] = "== ";

// The golden text of a section's bytes, cut into lines after line feeds
// and (Wrap::frames) frame ends.
std::string wrapped(std::string_view bytes, GoldenFile::Wrap wrap) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        out += golden_escape(bytes.substr(i, 1));
        const auto c = static_cast<unsigned char>(bytes[i]);
        const bool end =
            c == 0x0A || (wrap == GoldenFile::Wrap::frames && (c == 0x04 || c == 0x1A));
        if (end && i + 1 < bytes.size()) out += '\n';
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parse(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> sections;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, sizeof kSection - 1, kSection) == 0) {
            sections.emplace_back(line.substr(sizeof kSection - 1), std::string());
        } else if (!sections.empty()) {
            sections.back().second += golden_unescape(line);
        }
    }
    return sections;
}

std::string text_field(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

std::string golden_escape(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += ch;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string golden_unescape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else if (text[i] != '\n' && text[i] != '\r') {
            out += text[i];
        }
    }
    return out;
}

bool golden_update() {
    const char* v = std::getenv("TG_UPDATE_GOLDEN");
    return v && std::strcmp(v, "1") == 0;
}

GoldenFile::GoldenFile(std::string path, std::string comment, Wrap wrap)
    : path_(std::move(path)), comment_(std::move(comment)), wrap_(wrap) {}

void GoldenFile::add(const std::string& label, std::string_view bytes) {
    sections_.emplace_back(label, std::string(bytes));
}

std::string GoldenFile::render() const {
    std::string out;
    std::istringstream comment(comment_);
    std::string line;
    while (std::getline(comment, line)) out += "# " + line + "\n";
    for (const auto& [label, bytes] : sections_)
        out += kSection + label + "\n" + wrapped(bytes, wrap_) + "\n";
    return out;
}

std::string GoldenFile::check() const {
    if (golden_update()) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << render();
        return out ? std::string() : "cannot write " + path_;
    }
    std::ifstream in(path_, std::ios::binary);
    if (!in) return path_ + " is missing: run the test with TG_UPDATE_GOLDEN=1 to make it";
    std::ostringstream text;
    text << in.rdbuf();
    const auto expected = parse(text.str());
    for (size_t i = 0; i < sections_.size() || i < expected.size(); ++i) {
        if (i >= expected.size()) return "a section the golden file lacks: " + sections_[i].first;
        if (i >= sections_.size()) return "a section no longer made: " + expected[i].first;
        const auto& [label, bytes] = sections_[i];
        if (label != expected[i].first)
            return "section " + std::to_string(i) + " is " + label + ", the golden file has " +
                   expected[i].first;
        if (bytes != expected[i].second) {
            size_t at = 0;
            while (at < bytes.size() && at < expected[i].second.size() &&
                   bytes[at] == expected[i].second[at])
                ++at;
            return "section " + label + " differs at byte " + std::to_string(at) +
                   "\n  golden: " + golden_escape(expected[i].second) +
                   "\n  now:    " + golden_escape(bytes);
        }
    }
    return std::string();
}

std::string wtc_golden(const _wtc& w) {
    const std::string pid = std::to_string(getpid());
    std::string out;
    auto text = [&](const char* name, const char* field, size_t size, bool may_be_pid = false) {
        std::string value = text_field(field, size);
        if (value.empty() && std::string(field, size).find_first_not_of('\0') == std::string::npos)
            return;
        std::string digits = value;
        digits.erase(0, digits.find_first_not_of(' '));
        if (may_be_pid && digits == pid) value = "<pid>";
        out += std::string(name) + "=" + value + "\n";
    };
    auto number = [&](const char* name, long value, bool may_be_pid = false) {
        if (value == 0) return;
        out += std::string(name) + "=" +
               (may_be_pid && value == getpid() ? std::string("<pid>") : std::to_string(value)) +
               "\n";
    };
    text("res_id", w.res_id, sizeof w.res_id);
    text("msg_destin", w.dwc_msg_destin, sizeof w.dwc_msg_destin);
    text("windows_pid", w.dwc_windows_pid, sizeof w.dwc_windows_pid, true);
    text("pid", w.dwc_pid, sizeof w.dwc_pid, true);
    text("msg_source", w.dwc_msg_source, sizeof w.dwc_msg_source);
    text("rec_type", w.dwc_rec_type, sizeof w.dwc_rec_type);
    text("dtsec", w.dwc_dtsec, sizeof w.dwc_dtsec);
    text("node_name", w.dwc_node_name, sizeof w.dwc_node_name);
    text("return_node", w.dwc_return_node, sizeof w.dwc_return_node);
    text("priority", w.dwc_priority, sizeof w.dwc_priority);
    text("data", w.dwc_data, sizeof w.dwc_data);
    text("guon_table", w.dwc_guon_table, sizeof w.dwc_guon_table);
    text("updated", w.dwc_updated, sizeof w.dwc_updated);
    number("flag", w.dwc_flag, true);
    number("pid_or_pin", w.dwc_pid_or_pin, true);
    number("undo_flag", w.dwc_undo_flag);
    number("expect_return", w.dwc_expect_return);
    number("operation", w.dwc_operation);
    number("stream_number", w.dwc_stream_number);
    number("record_num", w.dwc_record_num);
    number("parent_recno", w.dwc_parent_recno);
    number("message_type", w.dwc_message_type);
    number("sound_with_message", w.dwc_sound_with_message);
    number("comm_port", w.dwc_comm_port);
    number("zone", w.dwc_zone);
    number("fullscreen", w.dwc_fullscreen);
    number("all_devices", w.dwc_all_devices);
    number("virtual_screen", w.dwc_virtual_screen);
    number("hard_recno", w.dwc_hard_recno);
    number("bann_recno", w.dwc_bann_recno);
    number("baudrate", w.dwc_baudrate);
    number("return_pid", w.dwc_return_pid, true);
    number("return_windows_pid", w.dwc_return_windows_pid, true);
    text("dial_token", w.dwc_dial_token, sizeof w.dwc_dial_token);
    text("dial_prefix", w.dwc_dial_prefix, sizeof w.dwc_dial_prefix);
    text("sequence", w.dwc_sequence, sizeof w.dwc_sequence);
    text("from_pin", w.dwc_from_pin, sizeof w.dwc_from_pin);
    text("msg_buffer", w.dwc_msg_buffer, sizeof w.dwc_msg_buffer);
    // The reserved bytes travel too: any byte set there shows. A text after
    // its NUL is not shown; a text field whose bytes are all NUL and a number
    // that is 0 are left out (their absence pins them).
    std::string reserved;
    reserved.append(w.reserved_138, sizeof w.reserved_138);
    reserved += char(w.reserved_151);
    reserved.append(reinterpret_cast<const char*>(w.reserved_166), sizeof w.reserved_166);
    reserved += char(w.reserved_169);
    reserved.append(reinterpret_cast<const char*>(w.reserved_174), sizeof w.reserved_174);
    reserved.append(w.reserved_261, sizeof w.reserved_261);
    if (reserved.find_first_not_of('\0') != std::string::npos) out += "reserved=" + reserved + "\n";
    return out;
}

}  // namespace testsupport
