// Responses and replies (see responses.h).
//
// An answer is written on the record that receives it (the instance, or the
// record it is linked to), then the banner process is told. Only the first
// answer of an instance can make a response message, a copy of the
// answered record addressed back to the launcher; when the instance is
// linked, the copy is made twice, the second for the linked record's owner
// in the default archive. A copy that cannot be added gets no stream and no
// request.
#include "messages/responses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/wtc.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/instance_archive.h"
#include "messages/instance_prepare.h"
#include "messages/message_launch.h"
#include "messages/message_requests.h"
#include "messages/notes_tracking.h"
#include "messages/option_letters.h"
#include "messages/person_names.h"
#include "messages/streams.h"
#include "messages/text_cleaners.h"
#include "messages/text_operations.h"
#include "messages/variable_arrays.h"
#include "messages/variable_references.h"

namespace {

constexpr int kVoiceProgram = 256;
constexpr int kLabelKey = 13;
constexpr int kJoinedLimit = 365;
constexpr int kLine = 70;
constexpr const char* kDisplayedResponse = "SYSTEM.DISPLAYED.RESPONSE";
constexpr const char* kDefaultArchive = "SYSTEM.DEFAULT.ARCHIVE";

// The flag letter each answer mode writes.
constexpr char kModeLetters[] = {'N', 'D', 'S', 'C', 'E'};

int g_answer_index = 0;
int g_response_code = 0;

// The four texts of a record, each five lines: three in the first area,
// two in the second.
struct text_areas {
    char (_bann::*first)[210];
    char (_bann::*more)[140];
};
constexpr text_areas kBlocks[] = {
    {&_bann::dbn_text, &_bann::dbn_text_more},
    {&_bann::dbn_text2, &_bann::dbn_text2_more},
    {&_bann::dbn_attr1, &_bann::dbn_attr1_more},
    {&_bann::dbn_attr2, &_bann::dbn_attr2_more},
};

char* line_of(_bann& b, const text_areas& a, int line) {
    return line < 3 ? (b.*a.first) + line * kLine : (b.*a.more) + (line - 3) * kLine;
}

std::string joined_block(_bann& b, const text_areas& a) {
    std::string text;
    for (int i = 0; i < 5; ++i) {
        const char* line = line_of(b, a, i);
        text.append(line, strnlen(line, kLine - 1));
    }
    return text;
}

void split_block(_bann& b, const text_areas& a, const std::string& text) {
    BannerSplitMessageText(text.c_str(), line_of(b, a, 0), line_of(b, a, 1), line_of(b, a, 2),
                           line_of(b, a, 3), line_of(b, a, 4));
}

// All four texts of one record copied onto another.
struct record_texts {
    char first[4][210];
    char more[4][140];
    void take(const _bann& b) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(first[i], b.*kBlocks[i].first, 210);
            std::memcpy(more[i], b.*kBlocks[i].more, 140);
        }
    }
    void give(_bann& b) const {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(b.*kBlocks[i].first, first[i], 210);
            std::memcpy(b.*kBlocks[i].more, more[i], 140);
        }
    }
};

bool tracked(const _bann& b) {
    return b.dbn_tracking_record > 0;
}

void update_tracking(int mode, int index, int code) {
    const _bann* b = db_bann_record();
    if (!tracked(*b)) return;
    if (mode == 3) {
        BannerQRVUpdateTracking('C');
    } else if (index >= 1) {
        BannerQRVUpdateTracking(code);
    } else if (program_type == kVoiceProgram &&
               BannerFlagLetter(b->dbn_response_instructions) == 'N') {
        log_printf(3, 1, "",
                   "BannerRespondToMessage() cannot update tracking as response instructions is "
                   "set to NO.");
    } else {
        BannerQRVUpdateTracking('1');
    }
}

// The update request for a record; waits for the answer when asked.
void request_update(int operation, long record, long pid, int return_flags) {
    message_request r{};
    r.command = WtcCommand::BU;
    r.source = WtcProcess::BM;
    r.pid = SystemGetBannerPid();
    r.flag = 1;
    r.operation = operation;
    r.record = record;
    r.expect_return = return_flags;
    r.with_return = true;
    r.return_pid = pid;  // the requester the banner process answers (0: this process)
    if (!MessageQueueRequest(r, __FILE__, __LINE__)) return;
    if (return_flags) MessageWaitForAnswer(WtcProcess::BM, "BannerRespondToMessage()", false);
}

// "RCVD> ", the responder's initials when the PIN names a user, ": ". The
// initials come from the names as the user typed them ("ella van Dyke"
// answers "ev"), not from their upper-case copies kept for the keys.
std::string response_prefix(const char* responder) {
    std::string prefix = "RCVD> ";
    if (responder && db_staff_find_pin(responder) > 0) {
        const _staff* s = db_staff_record();
        char first[18], last[19], middle[3], initials[100] = "";
        string_copy_max(first, s->dsf_first_name_typed, sizeof first);
        string_copy_max(last, s->dsf_last_name_typed, sizeof last);
        string_copy_max(middle, s->dsf_name_addition, sizeof middle);
        PersonNameInitials(initials, first, last, middle);
        prefix += initials;
    }
    return prefix + ": ";
}

// The texts move right behind the prefix; each attribute text is shifted
// by as many copies of its first attribute character.
void prefix_texts(_bann& b, const std::string& prefix) {
    for (int i = 0; i < 4; ++i) {
        std::string head = prefix;
        if (i > 0) {
            char fill[kJoinedLimit + 1];
            BannerFillText(fill, (b.*kBlocks[i].first)[0], static_cast<int>(prefix.size()), 0);
            head = fill;
        }
        std::string text = head + joined_block(b, kBlocks[i]);
        if (text.size() > kJoinedLimit) text.resize(kJoinedLimit);
        split_block(b, kBlocks[i], text);
    }
}

// Turns the answered record in the buffer into its response message.
void make_response_message(_bann& b, int index, const char* responder) {
    char owner[11], launcher[11];
    std::memcpy(owner, b.dbn_pin, sizeof owner);
    std::memcpy(launcher, b.dbn_launched_by, sizeof launcher);
    std::memcpy(b.dbn_pin, launcher, sizeof b.dbn_pin);
    std::memcpy(b.dbn_launched_by, owner, sizeof b.dbn_launched_by);
    if (string_has_text(b.dbn_audio_group, sizeof b.dbn_audio_group)) {
        log_printf(3, 1, "",
                   "BannerRespondToMessage() page on reply mode is cancelling the intercom group "
                   "for dir=%s msg=%s",
                   b.dbn_directory, b.dbn_name);
        tables::put(b.dbn_audio_group, "");
    }
    char pin[11];
    string_copy_max(pin, b.dbn_pin, sizeof pin);
    BannerSetActionPin(pin);
    b.dbn_opt_1436[0] = 'Y';
    b.dbn_opt_1448[0] = 'N';
    b.dbn_opt_280[4] = 'N';
    tables::put(b.dbn_flag_letter, "D");
    tables::put(b.dbn_kind, "ZX");
    tables::put(b.dbn_state, "2");
    const int display = b.dbn_num_1192;
    if (display > 0) {
        tables::put(b.dbn_directory, kDisplayedResponse);
        b.dbn_num_1204 = display;
        b.dbn_duration = display;
        if (tables::number(b.dbn_launch_dtsec) + display < tables::now_seconds())
            b.dbn_limit_1196 = b.dbn_limit_1200;
    }
    if (index == 0) prefix_texts(b, response_prefix(responder));
    BannerResetRecordOptions();
    b.dbn_opt_1152[6] = 0;  // 1158
    b.dbn_opt_2595[0] = 0;
    b.dbn_opt_1152[1] = 1;  // answered
    tables::put(b.dbn_pin_1283, responder ? responder : "");
}

// Adds the response message in the buffer with its stream and "BN".
void add_response_message(long pid) {
    if (db_bann_add() <= 0) {
        log_printf(3, 1, "", "BannerRespondToMessage db_bann_add() error %d", db_engine_error);
        return;
    }
    const long added = db_bann_getcur();
    char tag[24];
    wtc_format_record_and_dtsec(tag, sizeof tag, added, nullptr);
    BannerSetupStream(1, tag, added);
    StreamWriteLaunchVariables(tag, added, 1);
    StreamWriteAnswerVariables(tag, added);
    const _bann* b = db_bann_record();
    message_request r{};
    r.command = WtcCommand::BN;
    r.source = WtcProcess::BM;
    r.pid = pid;
    r.flag = 0;
    r.operation = b->dbn_flag_letter[0];
    r.record = added;
    r.stream = b->dbn_stream;
    MessageQueueRequest(r, __FILE__, __LINE__);
}

bool label_instance(const _bann& b, const char* padded_label) {
    return std::strncmp(b.res_id, db_system_code, 4) == 0 && tables::same_as(b.dbn_kind, "ZX") &&
           std::strncmp(b.dbn_label2, padded_label, sizeof b.dbn_label2) == 0 &&
           tables::same_as(b.dbn_status, "ACTIVE");
}

// Positions on the first record of key 13 for the label's ACTIVE instances.
int find_label(const char* padded_label) {
    _bann* b = db_bann_record();
    std::memset(b, 0, sizeof *b);
    tables::put_raw(b->res_id, db_system_code);
    tables::put(b->dbn_kind, "ZX");
    tables::put(b->dbn_status, "ACTIVE");
    std::memcpy(b->dbn_label2, padded_label, sizeof b->dbn_label2);
    return db_bann_find();
}

// The record numbers of the label's ACTIVE instances as they stand when a
// walk begins (only the first unless all): answering an instance can add
// its response message, a copy that keeps the label, the status and the
// launch time, so a walk that read on in key order would reach the copies
// it made (with instances launched in the same second) and answer them too.
std::vector<long> label_instances(const char* padded_label, bool all) {
    std::vector<long> found;
    for (int r = find_label(padded_label); r > 0; r = db_bann_next()) {
        if (!label_instance(*db_bann_record(), padded_label)) break;
        found.push_back(db_bann_getcur());
        if (!all) break;
    }
    return found;
}

}  // namespace

int BannerRespondToMessage(int mode, int index, int code, long, long pid, const char* responder,
                           int return_flags) {
    _bann* b = db_bann_record();
    const long instance = db_bann_getcur();
    if (!b || instance <= 0) return 0;
    const int list_mode = b->dbn_opt_1762;
    const bool answered_before = b->dbn_opt_1152[1] != 0;
    update_tracking(mode, index, code);
    if (mode == 4) {
        request_update('E', instance, pid, return_flags);
        db_bann_setcur(static_cast<int>(instance));
        return 0;
    }

    long linked = b->dbn_list_record;
    char linked_owner[11] = "";
    if (linked > 0) {
        record_texts texts;
        texts.take(*b);
        if (list_mode == 2) {
            if (db_bann_setcur(static_cast<int>(instance)) <= 0) return 0;
        } else if (db_bann_setcur(static_cast<int>(linked)) > 0) {
            std::memcpy(linked_owner, b->dbn_pin, sizeof linked_owner);
        } else {
            db_bann_setcur(static_cast<int>(instance));
            linked = 0;
        }
        texts.give(*b);
    }

    tables::put(b->dbn_pin_1283, responder ? responder : "");
    if (mode >= 0 && mode < 5) b->dbn_flag_letter[0] = kModeLetters[mode];
    b->dbn_flag_letter[1] = 0;
    tables::put(b->dbn_state, "1");
    datetime_now_dtsec(b->dbn_reply_dtsec);
    b->dbn_opt_1220[1] = static_cast<uint8_t>(code);
    b->dbn_opt_1152[1] = 1;
    db_bann_write();
    char tag[25];
    string_copy_max(tag, b->dbn_stream_tag, sizeof tag);
    StreamWriteAnswerVariables(tag, db_bann_getcur());

    if (list_mode == 2) {
        db_bann_setcur(static_cast<int>(instance));
        StreamUpdateListRecords(b->dbn_stream, 1);
    } else {
        db_bann_goto_record(linked, 0, instance);
    }

    StreamReadLaunchVariables(b->dbn_stream, nullptr, nullptr, 0, nullptr);
    request_update(b->dbn_flag_letter[0], db_bann_getcur(), pid, return_flags);

    const bool wants_response = b->dbn_num_1192 > 0 ||
                                BannerFlagLetterWithOther(b->dbn_opt_1448[0]) == 'Y' ||
                                BannerFlagLetterWithOther(b->dbn_opt_1448[0]) == 'O';
    if (!answered_before && mode != 3 && wants_response) {
        make_response_message(*b, index, responder);
        add_response_message(pid);
        if (linked > 0) {
            tables::put(b->dbn_pin, linked_owner);
            tables::put(b->dbn_directory, kDefaultArchive);
            add_response_message(pid);
        }
    }
    db_bann_setcur(static_cast<int>(instance));
    return 0;
}

int BannerReplyToLabel(int all, const char* label, const char* hook_pin, const char* responder) {
    if (!label || !string_has_text(label, 31) || !db_bann_record()) return 0;
    const int key = db_bann_getkey();
    db_bann_setkey(kLabelKey);
    char padded[31], hook[11];
    string_copy_pad(padded, label, sizeof padded);
    string_copy_pad(hook, hook_pin ? hook_pin : "", sizeof hook);
    int result = 0;
    const std::vector<long> instances = label_instances(padded, all == 1);
    for (size_t i = 0; i < instances.size(); ++i) {
        const long here = instances[i];
        _bann* b = db_bann_record();
        // An instance that an earlier answer of this walk closed or removed (a
        // list message closes its member) is no longer ACTIVE with the label:
        // it is passed over, and the instances after it are answered still.
        if (db_bann_setcur(static_cast<int>(here)) <= 0 || !label_instance(*b, padded)) continue;
        result = 1;
        const long next = i + 1 < instances.size() ? instances[i + 1] : 0;
        if (i == 0) {
            const int walked = BannerQRVCancelMessage(here, responder);
            db_bann_setcur(static_cast<int>(here));
            if (walked) break;
        }
        char tag[25], pin[11];
        string_copy_max(tag, b->dbn_stream_tag, sizeof tag);
        StreamWriteAnswerVariables(tag, b->dbn_stream);
        string_copy_max(pin, b->dbn_pin, sizeof pin);
        const char* hook_or_owner = string_has_text(hook, sizeof hook) ? hook : pin;
        log_printf(3, 1, "", "BannerReplyToLabel() dir=%s msg=%s pin=%s label=%s next=%ld",
                   b->dbn_directory, b->dbn_name, pin, padded, next);
        char group[31];
        string_copy_max(group, b->dbn_sign_group, sizeof group);
        LaunchVariableSetDestin(group);
        VariableSetResponderPin(pin);
        launch_hook_message(1, hook_or_owner, 0, b->dbn_stream);
        BannerStoreMessageText(nullptr, nullptr, nullptr, nullptr);
        launch_hook_end(0, 1);
        BannerRespondToMessage(2, g_answer_index, g_response_code, b->dbn_stream, 0, responder, 0);
    }
    db_bann_setkey(key);
    return result;
}

int BannerFindActiveInstanceByLabel(const char* label) {
    if (!db_bann_record()) return 0;
    db_bann_setkey(kLabelKey);
    char padded[31];
    string_copy_pad(padded, label ? label : "", sizeof padded);
    return find_label(padded) > 0 && label_instance(*db_bann_record(), padded) ? 1 : 0;
}

int banner_find_terminate_label(const char* command, const char*, const char* label, const char*,
                                long stream) {
    if (!command || !std::strstr(command, "LABEL:") || !label) return 0;
    const int remembered = db_bann_getcur();
    char name[31];
    string_copy_max(name, label, sizeof name);
    if (name[0] == '#') {
        char value[51] = "", pin[12] = "";
        if (StreamReadChainVariables(stream, name, value, 50, pin) > 0)
            string_copy_max(name, value, sizeof name);
    }
    if (!BannerFindActiveInstanceByLabel(name)) {
        log_printf(3, 1, "", "banner_find_terminate_label() NOT found %s", name);
        return 0;
    }
    const _bann* b = db_bann_record();
    log_printf(3, 1, "", "banner_find_terminate_label() found %s from message dir=%s msgname=%s ",
               name, b->dbn_directory, b->dbn_name);
    BannerReplyToLabel(1, name, "", "");
    if (remembered > 0) db_bann_setcur(remembered);
    return 1;
}

void responses_register_services() {
    table_services services = db_table_services();
    services.banner_respond_to_message = [](int mode, int index, long code, long stream, long pid,
                                            const char* responder, long flags) {
        return BannerRespondToMessage(mode, index, static_cast<int>(code), stream, pid, responder,
                                      static_cast<int>(flags));
    };
    db_register_table_services(&services);
    instance_archive_register();
}
