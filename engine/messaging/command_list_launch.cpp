// Command-list launch and message-record routines (see command_list_launch.h).
//
// The chain of link parents is followed at most 101 steps, so a chain that
// loops back on itself ends. Every routine leaves the message record it
// started with current.
#include "engine/messaging/command_list_launch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/state/server_message_fields.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/message_launch.h"
#include "messages/message_options.h"
#include "messages/streams.h"

long banner_link_parent = 0;

namespace {

constexpr int kChainSteps = 101;
// A copy of the message lines takes the first three texts of BannText.
constexpr int kCopiedTexts = 3;

std::string padded_name(const char* field) {
    return std::string(field, strnlen(field, 31));
}

}  // namespace

int command_list_message_active() {
    _bann* b = db_bann_record();
    if (!b) return 0;
    const int kept = db_bann_getcur();
    const std::string name = padded_name(b->dbn_name);
    const std::string directory = padded_name(b->dbn_directory);
    const std::string label = padded_name(b->dbn_label);
    long stream = banner_link_parent;
    int result = 0;
    for (int step = 0; step < kChainSteps; ++step) {
        char text[13] = {};
        const long parent = StreamGetLinkParent(stream, text);
        if (parent <= 0) break;
        if (db_bann_setcur(int(parent)) <= 0) break;
        const std::string dir = padded_name(b->dbn_directory);
        if (padded_name(b->dbn_name) == name && (dir == directory || dir == label) &&
            std::strncmp(b->dbn_status, "ACTIVE     ", 11) == 0) {
            log_printf(3, 0, "",
                       "COMMAND LIST MESSAGE ALREADY ACTIVE link_parent=%ld %s dir=%s msg=%s",
                       banner_link_parent, text, bann_field_text(&_bann::dbn_directory).c_str(),
                       bann_field_text(&_bann::dbn_name).c_str());
            result = 1;
            break;
        }
        stream = b->dbn_stream;
    }
    db_bann_setcur(kept);
    return result;
}

void spawn_command_list_message() {
    BannerPrepareInstanceRecord(0, nullptr);
    _bann* b = db_bann_record();
    if (!b || db_bann_add() <= 0) return;
    const long record = db_bann_getcur();
    char stream_text[24] = {};
    wtc_format_record_and_dtsec(stream_text, sizeof stream_text, record, b->dbn_launch_dtsec);
    BannerSetupStream(1, stream_text, record);
    BannerOptions(b->dbn_source_record, 1);
    BannerLaunchCAPVariables();
    BannerWriteMultiAudioSignStreams();
    WriteLinkStreamNumberData(stream_text, record, banner_link_parent);
    _wtc* w = db_wtc_record();
    if (!w) return;
    // The request's parameters: the new record twice, no return expected,
    // operation "D".
    wtc_pending_record2 = std::int32_t(record);
    wtc_pending_expect_return = 0;
    wtc_pending_operation = 'D';
    w->dwc_bann_recno = std::int32_t(record);
    w->dwc_flag = 1;
    w->dwc_zone = 1;
    w->dwc_message_type = 0;
    w->dwc_baudrate = 0;
    w->dwc_sound_with_message = 0;
    if (command_wtc(WtcAction::add, WtcCommand::BN, WtcProcess::BM, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log("support", __LINE__);
}

void report_cannot_launch_sc() {
    char stamp[64] = {};
    datetime_log_stamp(stamp);
    log_printf(3, 0, "", "%sCannot launch MSG TYPE of SC", stamp);
}

namespace {
message_change_fn g_change_reporter = nullptr;
}  // namespace

int notify_message_added(long record, int mode) {
    return g_change_reporter ? g_change_reporter(record, mode) : 0;
}

void notify_message_added_register(message_change_fn reporter) {
    g_change_reporter = reporter;
}

char* skip_to_etx(char* text) {
    char* etx = std::strchr(text, '\x03');
    if (!etx) return text + std::strlen(text);
    *etx = 0;
    return etx + 1;
}

int BannerCopyMessageLines(long source_record) {
    _bann* b = db_bann_record();
    if (source_record <= 0 || !b) return 0;
    const int kept = db_bann_getcur();
    if (db_bann_setcur(int(source_record)) <= 0) {
        db_bann_setcur(kept);
        return 0;
    }
    // The message text and its colour and font letters; the mode letters stay.
    constexpr int kFirst = 3 * BANN_LINE_SIZE, kMore = 2 * BANN_LINE_SIZE;
    char lines[kCopiedTexts][kFirst + kMore];
    for (int g = 0; g < kCopiedTexts; ++g) {
        std::memcpy(lines[g], b->*kBannTextAreas[g].first, kFirst);
        std::memcpy(lines[g] + kFirst, b->*kBannTextAreas[g].more, kMore);
    }
    db_bann_setcur(kept);
    _bann* target = db_bann_record();
    for (int g = 0; g < kCopiedTexts; ++g) {
        std::memcpy(target->*kBannTextAreas[g].first, lines[g], kFirst);
        std::memcpy(target->*kBannTextAreas[g].more, lines[g] + kFirst, kMore);
    }
    return db_bann_write() >= 0 ? 1 : 0;
}

long text_leading_number(const char* text) {
    char word[100] = {};
    const char* at = text ? string_skip_blanks(text) : "";
    int n = 0;
    while (at[n] && at[n] != ' ' && n < 99) {
        word[n] = at[n];
        ++n;
    }
    return std::atol(word);
}
