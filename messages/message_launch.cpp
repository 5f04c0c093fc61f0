// Message launch (see message_launch.h).
//
// The launch adds the instance first and only then gives it a stream and
// queues "BN"; when either of those fails the instance is deleted again, so
// the table never keeps an instance that no banner process will deliver.
//
// The option rules and defaults are tables of (offset, rule or value) rows
// over the record's bytes, in the order they are applied.
#include "messages/message_launch.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "database/tables/voice/voice.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_prepare.h"
#include "messages/lists.h"
#include "messages/message_options.h"
#include "messages/message_requests.h"
#include "messages/option_letters.h"
#include "messages/streams.h"
#include "messages/voice_files.h"

namespace {

constexpr int kPinSize = 11;
constexpr int kPathWidth = 200;

uint8_t* raw(_bann* b) {
    return reinterpret_cast<uint8_t*>(b);
}

// ---- option preparation ----

enum class launch_rule { to_2, to_0, to_1, rule_a, rule_b, yes_no };
struct option_rule {
    int offset;
    launch_rule rule;
};
constexpr option_rule kLaunchRules[] = {
    {2468, launch_rule::to_2},   {267, launch_rule::to_2},    {2647, launch_rule::to_0},
    {2645, launch_rule::to_0},   {2470, launch_rule::to_0},   {2644, launch_rule::to_1},
    {1436, launch_rule::rule_a}, {1351, launch_rule::rule_a}, {1353, launch_rule::rule_a},
    {284, launch_rule::rule_b},  {1348, launch_rule::rule_a}, {1350, launch_rule::rule_a},
    {2658, launch_rule::rule_a}, {2631, launch_rule::rule_a}, {1162, launch_rule::rule_a},
    {1448, launch_rule::rule_a}, {1674, launch_rule::rule_b}, {1459, launch_rule::rule_b},
    {1456, launch_rule::rule_b}, {1168, launch_rule::yes_no},
};

uint8_t apply_rule(launch_rule rule, uint8_t byte) {
    switch (rule) {
        case launch_rule::to_2:
            return byte == 'C' ? '2' : byte;
        case launch_rule::to_0:
            return byte == 'C' ? '0' : byte;
        case launch_rule::to_1:
            return byte == 'C' ? '1' : byte;
        case launch_rule::rule_a: {
            const char letter = BannerFlagLetter(byte);
            if (letter == 'N' || letter == 'D') return 'N';
            return BannerFlagLetterChoice(byte) == 'C' ? 'Y' : byte;
        }
        case launch_rule::rule_b:
            return BannerFlagLetterChoice(byte) == 'C' ? 'Y' : byte;
        case launch_rule::yes_no:
            return static_cast<uint8_t>(BannerFlagLetterYN(byte));
    }
    return byte;
}

// ---- defaults ----

struct byte_value {
    int offset;
    uint8_t value;
};
constexpr byte_value kResetBytes[] = {
    {265, 0}, {1153, 0}, {1152, 0}, {1718, 0}, {2623, 0}, {1601, 1}, {1602, 1}, {2668, '0'},
};
constexpr int kResetIntegers[] = {1128, 1316, 1320, 1324, 1328, 1444, 1452, 2456, 2520,
                                  2524, 2528, 2544, 2548, 2648, 2652, 2676, 2684};

struct text_value {
    int offset;
    int width;
    const char* value;  // blank-padded into the field
};
constexpr text_value kResetTexts[] = {
    {1172, 2, "A"},
    {1208, 12, ""},
    {1283, 11, ""},
    {285, 2, "Y"},
};

constexpr text_value kNewDefinitionTexts[] = {
    {0, 4, "  A"},  {4, 2, "A"},    {6, 3, "AA"},   {40, 31, ""},   {71, 2, "1"},   {99, 12, ""},
    {111, 7, ""},   {118, 11, ""},  {141, 31, ""},  {203, 31, ""},  {234, 31, ""},  {1675, 31, ""},
    {1731, 31, ""}, {1268, 11, ""}, {1283, 11, ""}, {1298, 11, ""}, {1763, 12, ""},
};

void put_text(_bann* b, const text_value& t) {
    string_copy_pad(reinterpret_cast<char*>(raw(b) + t.offset), t.value, t.width);
}

void put_integer(_bann* b, int offset, int32_t value) {
    std::memcpy(raw(b) + offset, &value, sizeof value);
}

// The owner placeholders a chosen PIN replaces.
constexpr const char* kPlaceholders[] = {"CHOOSE", "SENDER", "AUTO ADDR", "AUTOADDR"};

void choose_recipient(_bann* b, char* chosen_pin) {
    if (!chosen_pin) return;
    if (db_staff_find_pin(chosen_pin) <= 0) {
        string_copy_pad(chosen_pin, "", kPinSize);
        return;
    }
    for (const char* placeholder : kPlaceholders)
        if (tables::same_as(b->dbn_pin, placeholder)) tables::put(b->dbn_pin, chosen_pin);
}

}  // namespace

int BannerLaunchNewMessage(int automatic, char* chosen_pin, const char* launched_by,
                           const char* directory, const char* name, const char* label,
                           int return_flags, int source) {
    _bann* b = db_bann_record();
    if (!b) return -1;
    const char* dir = directory ? directory : "";
    const char* msg = name ? name : "";
    const char* by = launched_by ? launched_by : "";
    const int definition = db_bann_getcur();
    BannerOptions(definition, 1);
    choose_recipient(b, chosen_pin);
    BannerResetRecordOptions();
    BannerPrepareInstanceRecord(0, launched_by);
    if (label) tables::put(b->dbn_label2, label);
    BannerRouteToTopSupervisor(0);
    tables::put(b->dbn_flag_letter, "D");
    b->dbn_opt_1220[1] = 0;
    if (automatic) b->dbn_opt_1152[0] = 6;
    if (db_bann_add() <= 0) {
        log_printf(3, 1, "", "BannerLaunchNewMessage() add error pin=%s msg=%s dir=%s", by, msg,
                   dir);
        return -1;
    }
    const long instance = db_bann_getcur();
    char tag[24];
    wtc_format_record_and_dtsec(tag, sizeof tag, instance, nullptr);
    if (BannerSetupStream(1, tag, instance) < 0) {
        log_printf(3, 1, "", "BannerLaunchNewMessage() write error pin=%s msg=%s dir=%s", by, msg,
                   dir);
        db_bann_delete();
        return -1;
    }
    StreamWriteLaunchVariables(tag, instance, 1);
    WriteLinkStreamNumberData(tag, instance, definition);
    BannerWriteMultiAudioSignStreams();

    message_request r{};
    r.command = WtcCommand::BN;
    r.source = static_cast<WtcProcess>(source);
    r.pid = SystemGetBannerPid();
    r.flag = 1;
    r.operation = 'D';
    r.record = instance;
    r.stream = instance;
    r.expect_return = return_flags;
    r.with_return = true;
    if (!MessageQueueRequest(r, __FILE__, __LINE__)) {
        // Nothing will deliver the instance: it goes again, and nobody waits.
        if (db_bann_setcur(static_cast<int>(instance)) > 0) db_bann_delete();
        return -1;
    }
    if (!(return_flags & 1)) return 1;
    return MessageWaitForAnswer(r.source, "BannerLaunchNewMessage()", true) ? 1 : -1;
}

int BannerSetupStream(int delete_old, const char* stream_tag, long stream) {
    _bann* b = db_bann_record();
    if (!b) return -1;
    if (delete_old) StreamDeleteRecords(static_cast<int>(stream));
    string_copy_pad(b->dbn_stream_tag, stream_tag ? stream_tag : "", sizeof b->dbn_stream_tag);
    b->dbn_stream = static_cast<int32_t>(stream);
    const int written = db_bann_write();
    char path[kPathWidth];
    if (BannerFindInstanceRecordingFile(stream, path, sizeof path, BannerVoiceFileExtension()) >= 0)
        voice_mail_delete_with_file();
    if (written < 0)
        log_printf(3, 1, "", "ERROR BannerSetupStream for DBRECORD %ld %d %d", stream,
                   db_engine_error, errno);
    return written;
}

void BannerPrepareLaunchOptions() {
    _bann* b = db_bann_record();
    if (!b) return;
    for (const option_rule& r : kLaunchRules)
        raw(b)[r.offset] = apply_rule(r.rule, raw(b)[r.offset]);
}

int BannerApplyLaunchYesOption() {
    _bann* b = db_bann_record();
    if (!b) return 'N';
    const char letter = BannerFlagLetter(b->dbn_opt_1162);
    if (letter == 'Y') raw(b)[1158] = 'Y';
    return letter;
}

void BannerResetRecordOptions() {
    _bann* b = db_bann_record();
    if (!b) return;
    for (const byte_value& v : kResetBytes) raw(b)[v.offset] = v.value;
    for (int offset : kResetIntegers) put_integer(b, offset, 0);
    for (const text_value& t : kResetTexts) put_text(b, t);
}

void BannerNewRecordDefaults() {
    _bann* b = db_bann_record();
    if (!b) return;
    for (const text_value& t : kNewDefinitionTexts) put_text(b, t);
    string_right_justify(b->dbn_name, "A", sizeof b->dbn_name);
    string_right_justify(b->dbn_status, "A", sizeof b->dbn_status);
    datetime_now_dtsec(b->dbn_launch_dtsec);
    datetime_now_dtsec(b->dbn_created_dtsec);
    tables::put(b->dbn_label, system_archives_enabled() ? "" : "SYSTEM.DEFAULT.ARCHIVE");
    b->dbn_role = 'T';
    b->dbn_digit_option = '0';
    b->dbn_num_2672 = 0;
}

void BannerMakeDelayedLaunch() {
    _bann* b = db_bann_record();
    if (!b) return;
    char kind[3];
    string_copy_max(kind, b->dbn_kind, sizeof kind);
    if (BannerIsTemplateKind(kind)) return;
    _bann copy = *b;
    const int message_record = db_bann_getcur();
    const int staff_record = db_staff_getcur();
    char launcher[kPinSize];
    string_copy_max(launcher, copy.dbn_launched_by, sizeof launcher);
    if (db_staff_find_pin(launcher) > 0) {
        char directory[31];
        string_copy_max(directory, db_staff_record()->dsf_message_group, sizeof directory);
        if (ListFindDirectory(directory) > 0) tables::put(copy.dbn_directory, directory);
    } else {
        tables::put(copy.dbn_directory, "SYSTEM.DELAYED");
    }
    if (message_record > 0) db_bann_setcur(message_record);
    if (staff_record > 0) db_staff_setcur(staff_record);
    *b = copy;
    tables::put(b->dbn_kind, "ZL");
    tables::put(b->dbn_status, "DELAYED");
    string_copy_pad(reinterpret_cast<char*>(raw(b) + 285), "N", 2);
}

int BannerIsTemplateKind(const char* kind) {
    if (!kind) return 0;
    for (const char* k : {"sL", "sC", "LT"})
        if (std::strncmp(kind, k, 2) == 0) return 1;
    return 0;
}

void BannerQueueMPCommand(int flag, const char* table, long parent, const char* data,
                          const char* message, const char* updated) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    w->dwc_flag = flag;
    w->dwc_record_num = 0;
    w->dwc_message_type = 0;
    w->dwc_parent_recno = static_cast<int32_t>(parent);
    string_copy_max(w->dwc_updated, updated ? updated : "", sizeof w->dwc_updated);
    string_copy_max(w->dwc_guon_table, table ? table : "", sizeof w->dwc_guon_table);
    string_copy_max(w->dwc_data, data ? data : "", sizeof w->dwc_data);
    string_copy_max(wtc_pending_text, message ? message : "", sizeof wtc_pending_text);
    if (command_wtc(WtcAction::add, WtcCommand::MP, WtcProcess::BB, WtcProcess::BB,
                    SystemGetBannerPid(), 0) != 0)
        wtc_write_error_log(__FILE__, __LINE__);
}

void launch_hook_begin() {}
void launch_hook_message(int, const char*, int, long) {}
void launch_hook_end(int, int) {}
void launch_hook_variables_read() {}
void respond_hook_begin() {}
void caller_announce_hook(int) {}
