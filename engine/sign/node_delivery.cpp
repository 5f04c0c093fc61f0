// Delivery of a message to a device through the banner process of its node
// (see node_delivery.h).
//
// The route picks the road: 2 a sign paged through a transmitter ("VP"),
// 3 the dial-out queue, 4 the paging daemon ("SN"), 5 nothing; 0 and 1 go by
// kind (signage platforms, inbox pages and consoles, media players, line
// printers, and every sign). Each request is filled into the work-queue
// record buffer and added at once; the buffer the caller held (the node loop
// may be inside a request of its own) is restored on return.
//
// Texts that reach a shell in the system this replaces are handed over here
// as argument vectors, and a node name that becomes part of a file name must
// be one plain path component.
//
// Divisions:
//   the request to the owning node and the fields of its work-queue record
//     ("VB");
//   payloads and routes by kind: IP speakers, paging transmitters, dial-out
//     lines, terminal servers, the platform signs;
//   the small sign rules: counters, the idle letter, the marks for
//     re-display;
//   signs: the text of a sign sent to its node;
//   media players: the command words, the player scripts and the media send;
//   the choice by kind;
//   the engine texts, the restart redisplay, the reset and the entry point
//     send_to_banner_node.
#include "engine/sign/node_delivery.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/schedules/event.h"
#include "devices/hardware_names.h"
#include "devices/sign_markup.h"
#include "devices/type_predicates.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/device_list_build.h"
#include "engine/hardware/device_lookups.h"
#include "engine/hardware/hardware_list.h"
#include "engine/paging/page_delivery.h"
#include "engine/paging/page_texts.h"
#include "engine/sign/delivery_support.h"
#include "engine/sign/message_slots.h"
#include "engine/state/banner_config.h"
#include "engine/state/device_drivers.h"
#include "engine/state/node_state.h"
#include "engine/text/sign_buffers.h"
#include "engine/text/sign_codes.h"
#include "engine/text/text_macros.h"
#include "foundation/company.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/option_letters.h"
#include "platform/paths.h"

namespace {

constexpr int kPayloadSize = 6000;

int g_acu_repeat = -1;

// The request being filled: the caller's record buffer is kept and given
// back when the delivery ends.
class Request {
  public:
    Request() : w_(db_wtc_record()) {
        if (w_) kept_ = *w_;
    }
    ~Request() {
        if (w_) *w_ = kept_;
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    _wtc* record() const { return w_; }
    // A fresh record for the next request: every field empty.
    _wtc& fresh() {
        std::memset(w_, 0, sizeof *w_);
        return *w_;
    }
    // A request of this delivery that never reached the queue: the
    // delivery is not reported done.
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }
    // Adds the filled request; a failure goes to the work-queue error log.
    bool add(WtcCommand command, WtcProcess source, WtcProcess destination, long pid,
             long windows_pid, const std::string& text, const char* node, long record) {
        string_copy_max(wtc_pending_text, text.c_str(), int(sizeof wtc_pending_text));
        string_copy_max(wtc_pending_node, node, int(sizeof wtc_pending_node));
        wtc_pending_record = int32_t(record);
        if (command_wtc(WtcAction::add, command, source, destination, pid, windows_pid) != 0) {
            wtc_write_error_log("node_delivery", __LINE__);
            failed_ = true;
            return false;
        }
        return true;
    }

  private:
    _wtc* w_;
    _wtc kept_{};
    bool failed_ = false;
};

void set_field(char* field, size_t size, const std::string& text) {
    string_copy_max(field, text.c_str(), int(size));
}

// The kind fields every display request carries.
void kind_fields(_wtc& w, const _hardware* d, int sequence, int flags) {
    char code[16] = "";
    HardwareKindCode(code, int(d->kind));
    set_field(w.dwc_guon_table, sizeof w.dwc_guon_table, code);
    w.dwc_flag = int32_t(d->kind);
    w.dwc_message_type = uint8_t(flags);
    w.dwc_operation = uint8_t(sequence);
    w.dwc_comm_port = uint8_t(d->port_number);
    w.dwc_fullscreen = 0;
}

bool add_vb(Request& r, _hardware* d, const std::string& payload) {
    return r.add(WtcCommand::VB, WtcProcess::BB, WtcProcess::BB, d->banner_pid, d->banner_wpid,
                 payload, d->node_name, d->record_number);
}

// The page of a device reached through a paging line: an ACU's pages of
// "7000" and the text, or the page its family builds of the text.
std::string paging_payload(_hardware* d, const char* text) {
    if (int(d->kind) == kinds::acu) {
        const std::string payload = std::string("7000") + text;
        std::vector<char> buffer(kPayloadSize, '\0');
        string_copy_max(buffer.data(), payload.c_str(), kPayloadSize);
        BannerSplitByCharLimit(d, buffer.data(), buffer.size());
        return buffer.data();
    }
    const SignFamily* family = sign_family_of(int(d->kind));
    const std::string payload =
        family && family->page ? family->page(d, text) : std::string("7000") + text;
    return payload.substr(0, kPayloadSize - 1);
}

int acu_or_one(const _hardware* d) {
    return int(d->kind) == kinds::acu ? g_acu_repeat : 1;
}

bool read_hardware(const _hardware* d) {
    const int r = db_hard_setcur(d->record_number);
    if (r <= 0) {
        log_printf(3, 1, "", "send_to_banner_node() hard setcur error %d", db_engine_error);
        return false;
    }
    return db_hard_record() != nullptr;
}

void route_transmitter(Request& r, _hardware* d, const char* text) {
    if (!read_hardware(d)) {
        r.fail();
        return;
    }
    const _hard h = *db_hard_record();
    char node[16] = "";
    string_copy_max(node, d->node_name, int(sizeof node));
    const std::string payload = paging_payload(d, text);
    const int count = acu_or_one(d);

    _wtc& w = r.fresh();
    set_field(w.dwc_data, sizeof w.dwc_data, field_text(h.pager_phone));
    set_field(w.dwc_guon_table, sizeof w.dwc_guon_table, field_text(h.pager_id));
    if (const _bann* b = db_bann_record())
        set_field(w.dwc_from_pin, sizeof w.dwc_from_pin, field_text(b->dbn_launched_by));
    int port = d->port_number, record = d->record_number, winclient = 0;
    char transmitter[32] = "";
    string_copy_max(transmitter, field_text(h.transmitter).c_str(), 32);
    if (db_hard_get_transmitter(transmitter, node, &winclient, &port, &record, 1, nullptr, nullptr,
                                nullptr) > 0)
        BannerSetDeviceNode(winclient, node, int(d->kind), record);
    wtc_pending_expect_return = uint8_t(h.char_limit);
    const _bann* b = db_bann_record();
    w.dwc_parent_recno = b ? b->dbn_limit_1196 : 0;
    w.dwc_pid_or_pin = 302;
    w.dwc_flag = int32_t(d->kind);
    w.dwc_undo_flag = uint8_t(d->device_route);
    w.dwc_comm_port = uint8_t(port);
    w.dwc_sound_with_message = uint8_t(h.page_sound);
    w.dwc_zone = uint8_t(h.page_zone);
    w.dwc_message_type = uint8_t(h.page_message_type);
    w.dwc_baudrate = h.baudrate;
    w.dwc_hard_recno = db_hard_getcur();
    if (diagnostic_label_enabled("show_messages_sent"))
        log_printf(3, 1, "", "send_to_banner_node() '%s' '%s' '%s'", node, w.dwc_guon_table,
                   payload.c_str());
    // The add overwrites the common fields only: what was filled above
    // stays for every repeat.
    for (int i = 0; i < count; ++i)
        if (!r.add(WtcCommand::VP, WtcProcess::BB, WtcProcess::BB, d->banner_pid, d->banner_wpid,
                   payload, node, record))
            return;
}

void route_dial_out(_hardware* d, const char* text) {
    if (!read_hardware(d)) return;
    const _hard& h = *db_hard_record();
    const std::string payload = paging_payload(d, text);
    const _bann* b = db_bann_record();
    HardwareQueueDialOutPage(1, d->record_number, payload.c_str(), 79,
                             b ? field_text(b->dbn_pin).c_str() : "", h.pager_phone,
                             h.dial_out_text, h.node_name, 200, h.char_limit);
}

void route_terminal_server(Request& r, _hardware* d, const char* text) {
    if (!read_hardware(d)) {
        r.fail();
        return;
    }
    const _hard h = *db_hard_record();
    const std::string payload = paging_payload(d, text);
    const int count = acu_or_one(d);
    _wtc& w = r.fresh();
    w.dwc_hard_recno = w.dwc_parent_recno = db_hard_getcur();
    w.dwc_flag = h.char_limit;
    w.dwc_undo_flag = 0;
    w.dwc_return_pid = std::atoi(field_text(h.terminal_server_port).c_str());
    set_field(w.dwc_guon_table, sizeof w.dwc_guon_table, field_text(h.pager_phone));
    if (const _bann* b = db_bann_record())
        set_field(w.dwc_from_pin, sizeof w.dwc_from_pin, field_text(b->dbn_launched_by));
    const long message = db_bann_getcur();
    // No daemon runs to take the request: nothing is queued, and the
    // delivery is not reported done.
    if (count > 0 && !BannerSnppRequestTaken(-1)) {
        r.fail();
        return;
    }
    for (int i = 0; i < count; ++i) {
        w.dwc_record_num = int32_t(message);
        if (!r.add(WtcCommand::SN, WtcProcess::SN, WtcProcess::SN, 0, 0, payload, d->node_name,
                   message))
            return;
    }
}

// The payload of a signage platform by its kind.
std::string platform_payload(int kind, const char* text) {
    const _bann* b = db_bann_record();
    switch (kind) {
        case kinds::magicinfo:
            return std::string(",") + text;
        case kinds::onelan:
        case kinds::ryarc:
        case kinds::signagelive:
            return "," + (b ? field_text(b->dbn_directory) : "") + "," +
                   (b ? field_text(b->dbn_name) : "") + "," + text;
        default:
            return text;
    }
}

void bump_counter(_hardware* d, int wrap_after) {
    if (++d->send_counter > wrap_after) d->send_counter = 0;
}

// The one letter of a device with slots but no shown message: its family's.
char idle_letter(const _hardware* d) {
    const SignFamily* family = sign_family_of(int(d->kind));
    return family && family->idle_letter ? family->idle_letter : '0';
}

bool contains_no_case(const std::string& text, const char* word) {
    std::string a = text, b = word;
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
}

void sign_send(Request& r, _hardware* d, const char* text, int sequence, int flags) {
    const int kind = int(d->kind);
    const _bann* b = db_bann_record();
    std::string payload = text;
    if (kind == kinds::rss_feed_out) {
        std::vector<char> rss(kPayloadSize, '\0');
        std::string s = field_text(sign_text_buffers().plain);
        s += "~";
        if (b) s += field_text(b->dbn_text_1356);
        string_copy_max(rss.data(), s.c_str(), kPayloadSize);
        banner_decode_message_macros(rss.data(), kPayloadSize);
        payload = rss.data();
    }
    const SignFamily* family = sign_family_of(kind);
    if (family && family->queued_text) family->queued_text(d, payload, flags);

    _wtc& w = r.fresh();
    kind_fields(w, d, sequence, flags);
    {
        char frame[50] = "";
        w.dwc_sound_with_message = uint8_t(sign_sound_code_format(frame, int(sizeof frame), d));
    }
    if ((kind == kinds::and_ip_speaker_sign || kind == kinds::algo_sign_speaker) &&
        flags == kDeliverFlashersOnly) {
        add_vb(r, d, payload);
        return;
    }

    // The run sequence travels as the plain slot letters (the label list):
    // the node's driver frames them in its family's protocol. The framed
    // sequence text would reach the sign inside a frame of its own.
    char sequence_text[128] = "";
    char letters[128] = "";
    const int none_shown = update_seq_numbers_inline(sequence_text, letters, d, -1, 0);
    if (d->slot_count > 0 && none_shown == 1) {
        letters[0] = idle_letter(d);
        letters[1] = '\0';
    }
    // The family says whether the sign is sent its slots after this text.
    if (family && family->queued_update && family->queued_update(flags)) BannerSetDeviceUpdate(d);
    const int letter_count = std::min<int>(d->slot_count, 31);
    for (int i = 0; i < letter_count && letters[i]; ++i) w.dwc_sequence[i] = letters[i];

    if (TypeIsBrowserSign(kind)) {
        // A browser opens pages: the formatter gives the page address for
        // the text (nothing for a text that is no page, such as a run
        // sequence or a clock setting).
        char page[200] = "", data[31] = "";
        if (!device_drivers().browser_sign_format(d, payload.c_str(), sequence,
                                                  flags & kDeliverTypeBits, page, data))
            return;
        payload = page;
        set_field(w.dwc_data, sizeof w.dwc_data, data);
        bump_counter(d, d->slot_count);
    }
    if (TypeIsTickerDisplay(kind)) {
        std::vector<char> buffer(kPayloadSize, '\0');
        string_copy_max(buffer.data(), payload.c_str(), kPayloadSize);
        BannerApplyHrefOverrides(buffer.data(), buffer.size(), "pc");
        payload = buffer.data();
        banner_engine_texts().scramble_pending = 0;
        if (d->encrypted && (flags & kDeliverMessage) && !payload.empty()) {
            // The copy is made from this text every time: a copy kept from
            // an earlier message would go to this device in its place.
            std::vector<char> copy(kPayloadSize, '\0');
            string_copy_max(copy.data(), payload.c_str() + 1, kPayloadSize - 1);
            if (SystemScrambleMessage(1, copy.data(), kPayloadSize - 1) != 0) {
                log_printf(3, 1, "", "send_to_banner_node() %s text not scrambled, not sent",
                           d->device_id);
                r.fail();
                return;
            }
            payload = payload.substr(0, 1) + copy.data();
        }
        w.dwc_return_pid =
            int32_t(BannerColorValue(0, b ? static_cast<unsigned char>(b->dbn_text2[0]) : 0, 255));
        w.dwc_return_windows_pid = int32_t(BannerColorValue(0, b ? b->dbn_background : 0, 0));
        // The message record the display belongs to: the node knows by it
        // that the server shows this message again itself, at the node's
        // next sync while it is active, and never once it was stopped.
        w.dwc_bann_recno = int32_t(db_bann_getcur());
    }

    const int code = b ? b->dbn_display_code : 0;
    const bool media_only = TypeIsTickerDisplay(kind) &&
                            (code == 18 || code == 28 || code == 29 || code == 30) &&
                            BannerFlagLetter(b ? b->dbn_personal_option : 0) == 'N';
    if (!media_only) {
        if ((kind == kinds::algo_sign_speaker || kind == kinds::and_ip_speaker_sign) && b &&
            contains_no_case(field_text(b->dbn_text_1356), "ipspeaker image")) {
            w.dwc_message_type = 0x81;
            payload = banner_engine_texts().speaker_image;
        }
        if (!add_vb(r, d, payload)) return;
    }

    if (TypeIsTickerDisplay(kind) &&
        (code == 27 || code == 18 || code == 28 || code == 29 || code == 30)) {
        _wtc& m = r.fresh();
        kind_fields(m, d, sequence, flags);
        m.dwc_flag = code;
        m.dwc_zone = uint8_t(b ? b->dbn_request_zone : 0);
        m.dwc_baudrate = b ? b->dbn_media_byte : 0;
        m.dwc_sound_with_message = 0;
        m.dwc_comm_port = 0;
        m.dwc_pid_or_pin = 0;
        m.dwc_parent_recno = db_bann_getcur();
        wtc_pending_stream = 0;
        r.add(WtcCommand::VM, WtcProcess::BB, WtcProcess::BB, d->banner_pid, d->banner_wpid,
              banner_media_text(), d->node_name, d->record_number);
    }
}

// The media script's command word by the request's flag.
const char* media_command_word(int flag) {
    struct Row {
        int from, to;
        const char* word;
    };
    static constexpr Row kRows[] = {
        {2, 2, "PPT"},       {3, 6, "VIDEO"},     {10, 13, "VIDEO"},   {21, 21, "VIDEO"},
        {0, 1, "WEBPAGE"},   {7, 9, "WEBPAGE"},   {14, 14, "WEBPAGE"}, {18, 20, "WEBPAGE"},
        {22, 29, "WEBPAGE"}, {33, 34, "WEBPAGE"}, {30, 30, "PPTURL"},
    };
    for (const Row& r : kRows)
        if (flag >= r.from && flag <= r.to) return r.word;
    return "PICTURE";
}

// The virtual media player's script: started with an argument vector; for
// "PPTURL" only the frame file is written. True when the script is the road
// (no request follows); a script not started or a frame file not written
// fails the delivery.
bool media_script(Request& r, _hardware* d, int flag, const std::string& payload) {
    if (!banner_config.screen_template_server_control) return false;
    const char* word = media_command_word(flag);
    const bool create = banner_engine_texts().create_request != 0;
    banner_engine_texts().create_request = 0;
    const std::string node = trimmed(field_text(d->node_name, sizeof d->node_name));
    const int screen = d->port_number;
    if (std::strcmp(word, "PPTURL") == 0) {
        if (!platform::safe_file_name(node)) {
            log_printf(3, 1, "", "send_to_banner_node() node name '%s' is not a file name",
                       node.c_str());
            r.fail();
            return true;
        }
        char path[400];
        std::snprintf(path, sizeof path, "/home/tollgar/public_html/%s%s/%s.frame_%d.txt",
                      "browser_signs", TimeShareGetSlashName(), node.c_str(), screen);
        const char* media = banner_media_text();
        const int length = int(std::strlen(media));
        if (SystemWriteFile(media, length, path, 0) != length) r.fail();
        return true;
    }
    const _bann* b = db_bann_record();
    const std::string frame = "frame_" + std::to_string(screen) + ".txt";
    const std::string parent = std::to_string(b ? long(b->dbn_source_record) : 0L);
    std::vector<std::string> args = {platform::rooted("/home/tollgar/bin/tgvirtual_media.sh")};
    // The company option is "-company NAME " when a company is set.
    std::string company = TimeShareGetCompanyOption();
    for (size_t at = 0; at < company.size();) {
        const size_t end = company.find(' ', at);
        const std::string part = company.substr(at, end == std::string::npos ? end : end - at);
        if (!part.empty()) args.push_back(part);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    args.insert(args.end(), {"-command", word});
    if (create) args.push_back("-create");
    args.insert(args.end(), {"-lumicaster", node, "-frame", frame, "-serverfile", payload,
                             "-parent_recno", parent});
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    if (run_program(argv.data(), 0) == 0) r.fail();
    return true;
}

void media_send(Request& r, _hardware* d, const char* text, int sequence, int flags) {
    if (flags & kDeliverSequence) return;
    const int kind = int(d->kind);
    const _bann* b = db_bann_record();
    std::string payload = text;
    _wtc& w = r.fresh();
    kind_fields(w, d, sequence, flags);
    char size[32];
    std::snprintf(size, sizeof size, "%ld", SystemFileSize(payload.c_str(), nullptr));
    set_field(w.dwc_data, sizeof w.dwc_data, size);
    BannerPauseOtherSlots(d, sequence);
    BannerSetCurrentSlot(d, sequence);

    const int code = b ? b->dbn_display_code : 0;
    char buffer[400];
    if (code >= 10 && code <= 13) {
        int track = b ? b->dbn_track : 0;
        if (track == 11) {
            payload = "dvd://AUTO";
        } else {
            if (track < 1 || track > 10) track = 1;
            std::snprintf(buffer, sizeof buffer, "dvd://%d", track);
            payload = buffer;
        }
    } else if (code == 21) {
        const int track = b ? b->dbn_track : 0;
        std::snprintf(buffer, sizeof buffer, track >= 1 && track <= 9 ? "cdda://%d" : "cdda://",
                      track);
        payload = buffer;
    } else if (code == 22) {
        std::vector<char> text22(kPayloadSize, '\0');
        std::snprintf(text22.data(), text22.size(), "%d:1: %s", BannerMessageKindDigit() + 1,
                      sign_text_buffers().plain);
        banner_decode_message_macros(text22.data(), kPayloadSize);
        payload = text22.data();
    } else if (code == 33 || code == 34) {
        std::snprintf(buffer, sizeof buffer,
                      "&mc_deviceid=%s&mc_speaker_volume=%d&mc_mic_volume=%d",
                      trimmed(field_text(d->device_id, sizeof d->device_id)).c_str(), int(d->volume_normal),
                      int(d->volume_mic));
        payload += buffer;
    }
    payload += BannerMediaAppendText();
    payload = payload.substr(0, kPayloadSize - 1);

    w.dwc_flag = banner_engine_texts().media_server_control ? 18 : code;
    w.dwc_zone = uint8_t(b ? b->dbn_request_zone : 0);
    w.dwc_baudrate = b ? b->dbn_media_byte : 0;
    {
        char frame[50] = "";
        w.dwc_sound_with_message = uint8_t(sign_sound_code_format(frame, int(sizeof frame), d));
    }
    set_field(w.dwc_from_pin, sizeof w.dwc_from_pin, banner_engine_texts().sender);
    w.dwc_virtual_screen = kind == kinds::lumicaster_virtual ? uint8_t(d->port_number) : 0;

    bool scripted = false;
    if (kind == kinds::lumicaster_virtual) scripted = media_script(r, d, w.dwc_flag, payload);

    // Play time: the slot's end is scheduled unless the message has no slot
    // or the engine only tests; live kinds keep no play time.
    int stream = 0;
    const bool live = (code >= 39 && code <= 42) || code == 44 || code == 45;
    if (sequence < 0 || banner_engine_texts().test) {
        if (!live) {
            EventDeleteByParentRecord(d->record_number, "P");
            if (diagnostic_label_enabled("playtime"))
                log_printf(
                    3, 1, "",
                    "send_to_banner_node() clear playtime for deviceid=%s nodename=%s seq=%d",
                    d->device_id, d->node_name, sequence);
        }
    } else {
        int started = 0;
        const long played = BannerSlotStartPlay(d, sequence, &started);
        stream = int(played);
        BannerEventForPlaytime(d, int(played), started, sequence);
    }

    bump_counter(d, 31);
    if (scripted) return;
    if (kind == kinds::lumicaster_mobile) {
        if (!read_hardware(d)) {
            log_printf(3, 1, "", "send_to_banner_node() ERROR - no device to send to %s",
                       trimmed(field_text(d->device_id, sizeof d->device_id)).c_str());
            r.fail();
            return;
        }
        // The mobile player is reached as a mobile app: a push page. A text
        // alert gives it no media text (no page, file or link to play): its
        // page then carries the alert's text, macros expanded, as the signs
        // show it, never an empty page.
        if (payload.empty() && (flags & kDeliverMessage)) {
            std::vector<char> text(kPayloadSize, '\0');
            std::snprintf(text.data(), text.size(), "%s", sign_text_buffers().plain);
            banner_decode_message_macros(text.data(), kPayloadSize);
            payload = text.data();
        }
        const std::string epage = field_text(db_hard_record()->epage);
        BannerPageHyperlink(d, payload.c_str(), epage.c_str(), "Payload", 1,
                            kinds::lumicaster_mobile);
        return;
    }
    wtc_pending_stream = stream;
    w.dwc_comm_port = uint8_t(b ? b->dbn_flash : 0);
    w.dwc_pid_or_pin = b ? b->dbn_player_byte : 0;
    w.dwc_parent_recno = db_bann_getcur();
    r.add(WtcCommand::VM, WtcProcess::BB, WtcProcess::BB, d->banner_pid, d->banner_wpid, payload,
          d->node_name, d->record_number);
}

void by_kind(Request& r, _hardware* d, const char* text, int sequence, int flags) {
    const int kind = int(d->kind);
    if (TypeIsSignagePlatform(kind)) {
        _wtc& w = r.fresh();
        kind_fields(w, d, sequence, flags);
        char frame[50] = "";
        w.dwc_sound_with_message = uint8_t(sign_sound_code_format(frame, int(sizeof frame), d));
        add_vb(r, d, platform_payload(kind, text));
    } else if (kind == kinds::operator_console || kind == kinds::push_inbox) {
        _wtc& w = r.fresh();
        kind_fields(w, d, sequence, flags);
        w.dwc_zone = 0;
        bump_counter(d, 31);
        add_vb(r, d, text);
    } else if (TypeIsLumicasterPlayer(kind)) {
        media_send(r, d, text, sequence, flags);
    } else if (TypeIsLinePrinter(kind)) {
        _wtc& w = r.fresh();
        kind_fields(w, d, sequence, flags);
        add_vb(r, d, text);
    } else {
        sign_send(r, d, text, sequence, flags);
    }
}

}  // namespace

BannerEngineTexts& banner_engine_texts() {
    static BannerEngineTexts texts;
    return texts;
}

int banner_restart_redisplay_active() {
    return banner_engine_texts().restart_redisplay ? 1 : 0;
}

void node_delivery_reset() {
    g_acu_repeat = -1;
    banner_engine_texts() = BannerEngineTexts{};
}

int send_to_banner_node(_hardware* device, const char* text, int sequence, int flags) {
    if (!device) return 0;
    if (!text) text = "";
    if (diagnostic_label_enabled("send_to_banner_node"))
        log_printf(3, 1, "", "send_to_banner_node() (pid=%5ld) %s", long(device->banner_pid),
                   device->node_name);
    const int kind = int(device->kind);
    if (BannerAllowRemoteAppliance() != 0 && TypeIsTickerDisplay(kind)) return 0;
    if (kind != kinds::push_inbox && g_acu_repeat < 0) {
        g_acu_repeat = config_get_int(nullptr, "ACU_MESSAGE_REPEAT", 1);
        log_printf(3, 1, "", "ACU REPEAT COUNT %d", g_acu_repeat);
    }
    if (!banner_check_client_active(device)) return -1;
    if (device->decommissioned) {
        if (!banner_decommission_all && !banner_decommission_ip)
            log_printf(3, 1, "", "send_to_banner_node() Decommissioned %s",
                       hardware_report_port(device));
        return -1;
    }
    Request request;
    if (!request.record()) return -1;
    switch (device->device_route) {
        case 2:
            route_transmitter(request, device, text);
            break;
        case 3:
            // The dial-out hook queues nothing here: no page leaves.
            route_dial_out(device, text);
            request.fail();
            break;
        case 4:
            route_terminal_server(request, device, text);
            break;
        case 5:
            log_printf(3, 1, "", "send_to_banner_node() %s unsupported",
                       trimmed(field_text(device->device_id, sizeof device->device_id)).c_str());
            request.fail();
            break;
        default:
            by_kind(request, device, text, sequence, flags);
            break;
    }
    return request.failed() ? -1 : 0;
}
