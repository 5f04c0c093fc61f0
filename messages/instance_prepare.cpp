// Instance record preparation and forwarding notices (see instance_prepare.h).
//
// Everything here works on the shared message buffer. The look-ups that
// move the staff or message table's current record put the caller's record
// back before they return.
#include "messages/instance_prepare.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "database/system_switches.h"
#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/message_requests.h"
#include "messages/notes_tracking.h"
#include "messages/option_letters.h"
#include "messages/streams.h"
#include "messages/variable_arrays.h"

namespace {

constexpr const char* kLocationPlaceholder = "LOCATION OF PERSON IN MESSAGE ";
constexpr int kNoteBuffer = 65536;
constexpr int kLaunchNote = 15;

bool kind_in(const char* kind, std::initializer_list<const char*> kinds) {
    for (const char* k : kinds)
        if (std::strncmp(kind, k, 2) == 0) return true;
    return false;
}

template <size_t N>
void pad_in_place(char (&field)[N]) {
    char copy[N];
    string_copy_max(copy, field, N);
    string_copy_pad(field, copy, 31);
}

// The staff record current when constructed is made current again.
class staff_record_scope {
  public:
    staff_record_scope() : record_(db_staff_getcur()) {}
    ~staff_record_scope() {
        if (record_ > 0) db_staff_setcur(record_);
    }
    staff_record_scope(const staff_record_scope&) = delete;
    staff_record_scope& operator=(const staff_record_scope&) = delete;

  private:
    int record_;
};

// The user's first and last name joined, as the user typed them (not the
// upper-case copies kept for the keys), when the PIN names a user.
bool full_name_of(const char* pin, char* output, int size) {
    if (!pin || db_staff_find_pin(pin) <= 0) return false;
    const _staff* s = db_staff_record();
    char first[18], last[19];
    string_copy_max(first, s->dsf_first_name_typed, sizeof first);
    string_copy_max(last, s->dsf_last_name_typed, sizeof last);
    string_trim_blanks(first);
    string_trim_blanks(last);
    table_person_name_join(output, size, first, last);
    return true;
}

}  // namespace

int BannerPrepareInstanceRecord(long stream, const char* pin) {
    _bann* b = db_bann_record();
    if (!b) return 0;
    char kind[3];
    string_copy_max(kind, b->dbn_kind, sizeof kind);
    if (!BannerIsTemplateKind(kind)) tables::put(b->dbn_kind, "ZX");
    tables::put(b->dbn_status, "NOTACTIVE");
    tables::put(b->dbn_state, "2");
    tables::put(b->dbn_number, "");
    datetime_now_dtsec(b->dbn_launch_dtsec);
    const bool named = pin && string_has_text(pin, 11);
    tables::put(b->dbn_launched_by, named ? pin : "SYSADMIN");
    pad_in_place(b->dbn_label2);
    pad_in_place(b->dbn_directory);
    char name[sizeof b->dbn_name];
    string_copy_max(name, b->dbn_name, sizeof name);
    phone_letters_to_digits(name, b->dbn_dial, sizeof b->dbn_dial);
    const int current = db_bann_getcur();
    b->dbn_source_record = current;
    if (kind_in(kind, {"SL", "SC", "VL"})) b->dbn_num_2672 = current;
    b->dbn_stream = static_cast<int32_t>(stream);
    b->dbn_num_1344 = 2;
    BannerRouteToTopSupervisor(0);
    BannerResetRecordOptions();
    BannerPrepareLaunchOptions();
    BannerApplyLaunchYesOption();
    std::vector<char> note(kNoteBuffer);
    const int found = BannerCheckNotes(1, current, kLaunchNote, note.data(), kNoteBuffer);
    db_bann_record()->dbn_num_2528 = found > 0 ? db_voice_getcur() : 0;
    return 0;
}

void BannerRouteToTopSupervisor(int write) {
    _bann* b = db_bann_record();
    if (!b || BannerFlagLetter(b->dbn_supervisor) != 'Y') return;
    char pin[11];
    string_copy_max(pin, b->dbn_pin, sizeof pin);
    if (!StaffRouteToTopSupervisor(pin, 0, 1)) return;
    std::memcpy(b->dbn_pin, db_staff_record()->dsf_pin, sizeof b->dbn_pin);
    if (write) db_bann_write();
}

int StaffRouteToTopSupervisor(const char* pin, int set_destination, int find_only) {
    const _bann* b = db_bann_record();
    if (!b || !pin || db_staff_find_pin(pin) <= 0) return 0;
    if (BannerFlagLetter(b->dbn_supervisor) != 'Y') return 0;
    int depth = 0;
    if (StaffFindTopSupervisor(db_staff_getcur(), &depth) != 0) return 0;
    const _staff* s = db_staff_record();
    char top[11];
    string_copy_max(top, s->dsf_pin, sizeof top);
    if (!find_only) {
        VariableSetResponderPin(top);
        tables::put(db_bann_record()->dbn_pin, top);
        LaunchVariableSetPin(top);
    }
    if (set_destination) {
        char location[31];
        string_copy_max(location, s->dsf_sign_group, sizeof location);
        LaunchVariableSetDestin(location);
    }
    return 1;
}

int VariableResolvePersonLocation(const char* text, const char* pin) {
    _bann* b = db_bann_record();
    if (!b || !text || std::strncmp(text, kLocationPlaceholder, 30) != 0) return 0;
    staff_record_scope keep;
    bool found = pin && db_staff_find_pin(pin) > 0;
    if (!found) {
        const char* variable = LaunchVariablePin();
        found = variable && db_staff_find_pin(variable) > 0;
    }
    if (!found) return 0;
    char location[31];
    string_copy_max(location, db_staff_record()->dsf_sign_group, sizeof location);
    string_copy_max(b->dbn_sign_group, location, sizeof b->dbn_sign_group);
    LaunchVariableSetDestin(location);
    return 1;
}

void BannerSetActionPin(const char* pin) {
    if (_bann* b = db_bann_record()) tables::put(b->dbn_forward_pin, pin ? pin : "");
}

void lm_system_log_change_forwarding(const char* from, const char* to, const char* by) {
    const int message_record = db_bann_getcur();
    const int staff_record = db_staff_getcur();
    const bool cancel = from && to && std::strcmp(from, to) == 0;
    const long found = BannerFindMessage("SYSTEM.DEFAULT", "LF",
                                         cancel ? "FORWARDING CANCEL" : "FORWARDING CHANGE");
    if (found <= 0 || db_bann_setcur(static_cast<int>(found)) <= 0) {
        log_printf(3, 2, "", "lm_system_log_change_forwarding message not found DIR=%s MSG=%s",
                   "SYSTEM.DEFAULT", "FORWARDING CHANGE");
    } else {
        _bann* b = db_bann_record();
        BannerPrepareInstanceRecord(0, to);
        if (tables::same_as(b->dbn_pin, "SENDER") || tables::same_as(b->dbn_pin, "CHOOSE"))
            tables::put(b->dbn_pin, from);
        BannerSetActionPin(to);
        if (db_bann_add() > 0) {
            const long added = db_bann_getcur();
            char tag[24];
            wtc_format_record_and_dtsec(tag, sizeof tag, added, nullptr);
            BannerSetupStream(1, tag, added);
            VariableArraysClear();
            const struct {
                const char* name;
                const char* pin;
            } people[] = {{"#forwardfrom", from}, {"#forwardto", to}, {"#forwardby", by}};
            for (const auto& p : people) {
                char name[100] = "";
                if (full_name_of(p.pin, name, sizeof name))
                    launch_decode_set(p.name, "#fullname", name, p.pin);
            }
            StreamWriteLaunchVariables(tag, added, 1);
            message_request r{};
            r.command = WtcCommand::BN;
            r.source = WtcProcess::BM;
            r.pid = SystemGetBannerPid();
            r.flag = 1;
            r.operation = db_bann_record()->dbn_flag_letter[0];
            r.record = added;
            r.stream = added;
            r.with_return = true;
            MessageQueueRequest(r, __FILE__, __LINE__);
        }
    }
    if (message_record > 0) db_bann_setcur(message_record);
    if (staff_record > 0) db_staff_setcur(staff_record);
}
