// The message options file (see message_options.h): the block, the file's
// read and write by one table of single keys, and the operations on the
// block. The four group kinds share one description row each.
#include "messages/message_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/messages/stream.h"
#include "database/tables/people/list.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"
#include "platform/paths.h"

namespace {

constexpr int kLineSize = 1100;     // one line, newline included
constexpr int kFileSize = 2000000;  // the whole file
constexpr int kGroupNameLength = 30;
constexpr int kFileMode = 0640;  // may hold the voice password

// The working and the saved option blocks, made on first use: a program
// that never reads a message's options (most of tgserver's commands) does
// not pay for them at its start.
message_option_block& working_block() {
    static const auto block = std::make_unique<message_option_block>();
    return *block;
}
message_option_block& saved_block() {
    static const auto block = std::make_unique<message_option_block>();
    return *block;
}

// One group kind: its key, list kind, slots and number list.
struct group_kind {
    const char* key;
    int list_kind;
    int slots;
    int numbers_size;
    char* (*numbers)(message_option_block&);
    char (*(*names)(message_option_block&))[31];
    int32_t* (*records)(message_option_block&);
    int (*find)(const char* name);
    bool skip_duplicates;
};

const group_kind kGroups[] = {
    {"signgroup=", LIST_SIGN_GROUP, OPTION_GROUP_SLOTS, 2400,
     [](message_option_block& b) { return b.sign_numbers; },
     [](message_option_block& b) { return b.sign_names; },
     [](message_option_block& b) { return b.sign_records; }, ListFindSignGroup, false},
    {"audiogroup=", LIST_AUDIO_GROUP, OPTION_GROUP_SLOTS, 2400,
     [](message_option_block& b) { return b.audio_numbers; },
     [](message_option_block& b) { return b.audio_names; },
     [](message_option_block& b) { return b.audio_records; }, ListFindAudioGroup, false},
    {"buildinggroup=", LIST_BUILDING_GROUP, OPTION_GROUP_SLOTS, 2400,
     [](message_option_block& b) { return b.building_numbers; },
     [](message_option_block& b) { return b.building_names; },
     [](message_option_block& b) { return b.building_records; }, ListFindBuildingGroup, false},
    {"floorplangroup=", LIST_FLOOR_PLAN_GROUP, OPTION_FLOOR_PLAN_SLOTS, 12000,
     [](message_option_block& b) { return b.floor_plan_numbers; },
     [](message_option_block& b) { return b.floor_plan_names; },
     [](message_option_block& b) { return b.floor_plan_records; }, ListFindFloorPlanGroup, true},
};
constexpr int kSign = 0, kAudio = 1, kBuilding = 2;

// The single keys in the order the file holds them; `tested` is how much
// of the field decides whether it holds text.
struct single_key {
    const char* key;
    size_t offset;
    int width;
    int tested;
};
#define TG_FIELD(key, member) \
    { key, offsetof(message_option_block, member), int(sizeof(message_option_block::member)), 0 }
const single_key kSingles[] = {
    TG_FIELD("callerid=", callerid),
    TG_FIELD("voicepassword=", voicepassword),
    TG_FIELD("video_deviceid_caller=", video_deviceid_caller),
    TG_FIELD("video_deviceid_callee=", video_deviceid_callee),
    TG_FIELD("help_note_title=", help_note_title),
    TG_FIELD("senders_note_title=", senders_note_title),
    TG_FIELD("recipients_note_title=", recipients_note_title),
    TG_FIELD("audio_stream_deviceid=", audio_stream_deviceid),
    TG_FIELD("jump_directory=", jump_directory),
    {"screen_template_destin_1=", offsetof(message_option_block, screen_template_destin) + 0 * 31,
     31, 0},
    {"screen_template_destin_2=", offsetof(message_option_block, screen_template_destin) + 1 * 31,
     31, 0},
    {"screen_template_destin_3=", offsetof(message_option_block, screen_template_destin) + 2 * 31,
     31, 0},
    {"screen_template_destin_4=", offsetof(message_option_block, screen_template_destin) + 3 * 31,
     31, 0},
    {"screen_template_destin_5=", offsetof(message_option_block, screen_template_destin) + 4 * 31,
     31, 0},
    {"screen_template_destin_6=", offsetof(message_option_block, screen_template_destin) + 5 * 31,
     31, 0},
    TG_FIELD("hyperlink=", hyperlink),
    TG_FIELD("ga_default_locations=", default_locations),
    TG_FIELD("sendto_var=", sendto_var),
    TG_FIELD("sendcc_var=", sendcc_var),
    TG_FIELD("send2cc_var=", send2cc_var),
    TG_FIELD("caller_var=", caller_var),
    TG_FIELD("callee_var=", callee_var),
    TG_FIELD("reply_directory=", reply_directory),
    TG_FIELD("reply_msg_name=", reply_msg_name),
    TG_FIELD("alt_reply_directory=", alt_reply_directory),
    TG_FIELD("confirm_launch_hint=", confirm_launch_hint),
    TG_FIELD("cap_event=", cap_event),
    TG_FIELD("cap_event_code=", cap_event_code),
    TG_FIELD("cap_fips=", cap_fips),
    TG_FIELD("cap_headline=", cap_headline),
    TG_FIELD("cap_parameters=", cap_parameters),
    TG_FIELD("cap_description=", cap_description),
    TG_FIELD("cap_instruction=", cap_instruction),
    {"blackboard_template_id=", offsetof(message_option_block, blackboard_template_id), 200, 100},
};
#undef TG_FIELD

char* field_of(message_option_block& b, const single_key& k) {
    return reinterpret_cast<char*>(&b) + k.offset;
}

std::string options_path(long message_record) {
    char path[300];
    std::snprintf(path, sizeof path, "/home/tollgar/record/message%s.%ld", TimeShareGetDotName(),
                  message_record);
    return path;
}

// A value as one line: CR and LF dropped so no value can start a key.
std::string line(const char* key, const char* value) {
    std::string l = key;
    for (const char* p = value; *p; ++p)
        if (*p != '\r' && *p != '\n') l += *p;
    if (l.size() > size_t(kLineSize - 2)) l.resize(size_t(kLineSize - 2));
    return l + "\n";
}

bool blank_name(const char* name) {
    return !string_has_text(name, 31);
}

// Fills the name slots of one kind from its number list.
void names_from_numbers(message_option_block& b, const group_kind& g, long message_record) {
    char(*names)[31] = g.names(b);
    for (int i = 0; i < g.slots; ++i) names[i][0] = 0;
    std::string numbers = g.numbers(b);
    size_t at = 0;
    int used = 0;
    while (at < numbers.size()) {
        const size_t comma = numbers.find(',', at);
        const long number = std::atol(numbers.substr(at, comma - at).c_str());
        at = comma == std::string::npos ? numbers.size() : comma + 1;
        if (number <= 0 || db_list_setcur(int(number)) <= 0) continue;
        const _list& l = *db_list_record();
        if (l.dls_kind != g.list_kind) continue;
        char name[31];
        std::memcpy(name, l.dls_name, 31);
        name[30] = 0;
        if (g.skip_duplicates) {
            bool seen = false;
            for (int i = 0; i < used && !seen; ++i) seen = std::strcmp(names[i], name) == 0;
            if (seen) {
                log_printf(3, 1, "",
                           "ERROR: BannerOptions(): Skipping saving map '%s' to 'message.%ld' due "
                           "to matching existing entry",
                           name, message_record);
                continue;
            }
        }
        if (used >= g.slots) break;
        std::memcpy(names[used++], name, 31);
    }
}

int write_options(long message_record) {
    message_option_block& b = working_block();
    for (const group_kind& g : kGroups) names_from_numbers(b, g, message_record);
    std::string text;
    for (const group_kind& g : kGroups)
        for (int i = 0; i < g.slots; ++i)
            if (!blank_name(g.names(b)[i])) text += line(g.key, g.names(b)[i]);
    for (const single_key& k : kSingles) {
        const char* f = field_of(b, k);
        if (string_has_text(f, k.tested ? k.tested : k.width)) text += line(k.key, f);
    }
    if (text.size() > size_t(kFileSize)) text.resize(size_t(kFileSize));
    if (db_bann_get_archive_mode()) return 0;
    const std::string path = options_path(message_record);
    // The file is made private before the password is written into it.
    const std::string local = platform::rooted(path);
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd >= 0) {
        ::fchmod(fd, kFileMode);
        ::close(fd);
    }
    if (SystemWriteFile(text.data(), int(text.size()), path.c_str(), 0) < 0)
        log_printf(3, 1, "", "BannerOptions() cannot write %s", path.c_str());
    SystemSetFileMode(path.c_str(), kFileMode);
    return 0;
}

// Every value of a key in file order.
std::vector<std::string> values_of(const char* text, const char* key, size_t cut) {
    std::vector<std::string> out;
    const size_t n = std::strlen(key);
    for (const char* p = text; *p;) {
        const char* end = std::strchr(p, '\n');
        const size_t length = end ? size_t(end - p) : std::strlen(p);
        if (length >= n && std::strncmp(p, key, n) == 0)
            out.emplace_back(p + n, std::min(length - n, cut));
        p += length + (end ? 1 : 0);
    }
    return out;
}

int read_options(long message_record) {
    message_option_block& b = working_block();
    for (const group_kind& g : kGroups) g.numbers(b)[0] = 0;
    std::unique_ptr<char[]> text(new char[kFileSize + 1]);
    if (SystemReadFile(text.get(), kFileSize + 1, options_path(message_record).c_str()) <= 0) {
        std::memset(&b, 0, sizeof b);
        saved_block() = b;
        return 0;
    }
    for (const group_kind& g : kGroups) {
        // Every slot that was written is read back, floor plans included.
        const std::vector<std::string> names = values_of(text.get(), g.key, kLineSize - 1);
        for (int i = 0; i < g.slots; ++i) {
            char* slot = g.names(b)[i];
            string_copy_max(slot, i < int(names.size()) ? names[i].c_str() : "",
                            kGroupNameLength + 1);
            g.records(b)[i] = 0;
            if (blank_name(slot) || g.find(slot) <= 0) continue;
            const int record = db_list_getcur();
            BannerAppendRecordNumber(g.numbers(b), g.numbers_size, record);
            g.records(b)[i] = record;
        }
    }
    for (const single_key& k : kSingles) {
        char value[kLineSize];
        BannerOptionLineValue(1, text.get(), k.key, value, sizeof value);
        string_copy_max(field_of(b, k), value, k.width);
    }
    saved_block() = b;
    return 1;
}

int delete_options(long message_record) {
    for (const group_kind& g : kGroups) g.numbers(working_block())[0] = 0;
    if (db_bann_get_archive_mode()) return 0;
    std::remove(platform::rooted(options_path(message_record)).c_str());
    std::memset(&working_block(), 0, sizeof(message_option_block));
    return 0;
}

// What a mode does.
struct mode_row {
    int mode;
    int (*run)(long message_record);
};
constexpr mode_row kModes[] = {{0, write_options}, {2, write_options}, {1, read_options},
                               {8, read_options},  {9, read_options},  {10, read_options},
                               {3, delete_options}};

void add_group(const group_kind& g, const char* name, bool store_record) {
    message_option_block& b = saved_block();
    int slot = 0;
    while (slot < g.slots && !blank_name(g.names(b)[slot])) ++slot;
    if (slot >= g.slots) return;
    const int record = g.find(name) > 0 ? db_list_getcur() : 0;
    string_copy_pad(g.names(b)[slot], name ? name : "", 31);
    if (store_record) g.records(b)[slot] = record;
    BannerAppendRecordNumber(g.numbers(b), g.numbers_size, record);
}

// The working copy's field after the message's options are read.
template <size_t N>
const char* read_field(long message_record, char (message_option_block::*member)[N]) {
    BannerOptions(message_record, 1);
    return (working_block()).*member;
}

}  // namespace

message_option_block& message_options() {
    return working_block();
}

message_option_block& message_options_saved() {
    return saved_block();
}

int BannerOptions(long message_record, int mode) {
    for (const mode_row& m : kModes)
        if (m.mode == mode) return m.run(message_record);
    return 0;
}

char* BannerOptionLineValue(int n, const char* text, const char* key, char* value, int size) {
    if (!value || size < 1) return value;
    value[0] = 0;
    if (!text || !key) return value;
    const size_t k = std::strlen(key);
    const char* p = text;
    for (int pass = 1; pass <= n; ++pass) {
        value[0] = 0;
        // Skip whole lines until one begins with the key.
        while (*p && std::strncmp(p, key, k) != 0) {
            const char* end = std::strchr(p, '\n');
            p = end ? end + 1 : p + std::strlen(p);
        }
        if (!*p) return value;
        const char* start = p + k;
        const char* end = std::strchr(start, '\n');
        const size_t length = end ? size_t(end - start) : std::strlen(start);
        string_copy_max(value, std::string(start, length).c_str(), size);
        ++p;
    }
    return value;
}

void BannerOptionsAddSignGroup(const char* name) {
    add_group(kGroups[kSign], name, true);
}
void BannerOptionsAddAudioGroup(const char* name) {
    add_group(kGroups[kAudio], name, true);
}
void BannerOptionsAddBuildingGroup(const char* name) {
    add_group(kGroups[kBuilding], name, false);
}

void BannerAppendRecordNumber(char* list, int size, long record_number) {
    char entry[24];
    std::snprintf(entry, sizeof entry, " %ld,", record_number);
    string_append_max(list, entry, size);
}

void BannerOptionsAddFloorPlanGroup(long list_record, long message_record) {
    BannerOptions(message_record, 1);
    char entry[24];
    std::snprintf(entry, sizeof entry, " %ld,", list_record);
    char* numbers = working_block().floor_plan_numbers;
    if (std::strstr(numbers, entry)) return;
    string_trim_white(numbers);
    string_append_max(numbers, entry, sizeof(message_option_block::floor_plan_numbers));
    BannerOptions(message_record, 2);
}

const char* BannerOptionsReplyDirectory(long message_record) {
    return read_field(message_record, &message_option_block::reply_directory);
}
const char* BannerOptionsReplyMessageName(long message_record) {
    return read_field(message_record, &message_option_block::reply_msg_name);
}
const char* BannerOptionsAltReplyDirectory(long message_record) {
    return read_field(message_record, &message_option_block::alt_reply_directory);
}

void BannerWriteMultiAudioSignStreams() {
    const _bann* b = db_bann_record();
    if (!b) return;
    char sign[32] = "", audio[32] = "", tag[25] = "";
    std::memcpy(sign, b->dbn_sign_group, sizeof b->dbn_sign_group);
    std::memcpy(audio, b->dbn_audio_group, sizeof b->dbn_audio_group);
    std::memcpy(tag, b->dbn_stream_tag, sizeof b->dbn_stream_tag);
    const long stream = b->dbn_stream;
    const int own_sign = ListFindSignGroup(sign) > 0 ? db_list_getcur() : 0;
    const int own_audio = ListFindAudioGroup(audio) > 0 ? db_list_getcur() : 0;
    const message_option_block& o = working_block();
    for (int i = 0; i < OPTION_GROUP_SLOTS; ++i) {
        if (o.sign_records[i] > 0 && o.sign_records[i] != own_sign)
            WriteMultiAudioSignStreamNumberData(tag, stream, o.sign_records[i]);
        if (o.audio_records[i] > 0 && o.audio_records[i] != own_audio)
            WriteMultiAudioSignStreamNumberData(tag, stream, o.audio_records[i]);
    }
}

int BannerLaunchCAPVariables() {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    for (int i = 0; i < 7; ++i)
        if (b->dbn_opt_2460[i] <= '0') return 0;
    const message_option_block& o = working_block();
    const struct {
        const char* name;
        const char* field;
    } caps[] = {{"#cap_event", o.cap_event},
                {"#cap_event_code", o.cap_event_code},
                {"#cap_fips", o.cap_fips},
                {"#cap_headline", o.cap_headline},
                {"#cap_parameters", o.cap_parameters},
                {"#cap_description", o.cap_description},
                {"#cap_instruction", o.cap_instruction}};
    for (const auto& c : caps)
        if (!std::strchr(" \r\n", c.field[0])) launch_decode_set(c.name, c.name, c.field, "");
    return 1;
}

void BannerNoteTitle(int which, const char* default_text, char* output, int size,
                     const char* existing, int keep) {
    const char* labels[] = {forw_help_label, forw_senders_label, forw_recipients_label};
    const char* titles[] = {working_block().help_note_title, working_block().senders_note_title,
                            working_block().recipients_note_title};
    std::string title;
    if (which >= 1 && which <= 3) {
        char value[52] = "";
        const _bann* b = db_bann_record();
        if (b && StreamGetVariableText(b->dbn_stream, labels[which - 1], value, sizeof value) == 1)
            title = value;
        else
            title = titles[which - 1];
    }
    std::string result = default_text ? default_text : "";
    if (string_has_text(title.c_str(), int(title.size()))) {
        while (!title.empty() && title.back() == ' ') title.pop_back();
        result = title;
    }
    if (which == 1) {
        // The help title may name variables: each becomes its value.
        for (size_t i = 0; i < result.size();) {
            if (result[i] != '#' || VariableParseReference(result.c_str() + i, 0) != 0) {
                ++i;
                continue;
            }
            const std::string value =
                std::string(VariableArrayValue(launch_variables(), current_variable.name))
                    .substr(0, 100);
            result.replace(i, std::strlen(current_variable.name), value);
            i += value.size();
        }
    }
    if (keep && existing && string_has_text(existing, int(std::strlen(existing)))) return;
    if (output && size > 0) string_copy_max(output, result.c_str(), size);
}

void BannerReplaceDeviceId(const char* old_id, const char* new_id) {
    _bann* b = db_bann_record();
    if (!b || !old_id || !new_id || std::strcmp(old_id, new_id) == 0) return;
    const int key = db_bann_getkey();
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    b->dbn_role = 'T';
    db_bann_setkey(3);
    for (int r = db_bann_find(); r > 0; r = db_bann_next()) {
        if (std::memcmp(b->res_id, db_system_code, 4) != 0 || b->dbn_role != 'T') break;
        const int record = db_bann_getcur();
        BannerOptions(record, 1);
        db_bann_setcur(record);
        if (tables::same_as(b->dbn_device_id, old_id)) {
            tables::put(b->dbn_device_id, new_id);
            db_bann_write();
        }
        if (string_compare_trimmed(working_block().audio_stream_deviceid, old_id) == 0) {
            string_copy_max(working_block().audio_stream_deviceid, new_id,
                            sizeof(message_option_block::audio_stream_deviceid));
            BannerOptions(record, 2);
        }
        db_bann_setcur(record);
    }
    db_bann_setkey(key);
}

void banner_message_option_text(const char* name, char* out, int size) {
    if (!out || size < 1) return;
    out[0] = 0;
    if (!name) return;
    const std::string key = std::string(name) + "=";
    for (const single_key& k : kSingles)
        if (key == k.key) string_copy_max(out, field_of(working_block(), k), size);
}

void message_options_register_services() {
    table_services s = db_table_services();
    s.message_option_block = &working_block();
    db_register_table_services(&s);
    // Only its own hook: the others (the archive of closed list members)
    // stay whoever registered them first.
    stream_hooks hooks = StreamGetHooks();
    hooks.note_title = [](int which) -> const char* {
        const char* titles[] = {working_block().help_note_title, working_block().senders_note_title,
                                working_block().recipients_note_title};
        return which >= 0 && which < 3 ? titles[which] : nullptr;
    };
    StreamSetHooks(&hooks);
    list_group_number_sinks sinks = ListGroupNumberSinks();
    sinks.append_sign_group = [](const char* item) {
        string_append_max(working_block().sign_numbers, item,
                          sizeof(message_option_block::sign_numbers));
    };
    sinks.append_audio_group = [](const char* item) {
        string_append_max(working_block().audio_numbers, item,
                          sizeof(message_option_block::audio_numbers));
    };
    ListSetGroupNumberSinks(&sinks);
}
