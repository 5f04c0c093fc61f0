// The command engine's side of the intercom zones (see intercom_zones.h).
//
// A message claims a zone with its speakers, and a speaker that belongs to
// several zones is claimed in each, so that no other message takes it through
// another zone. A claimed speaker that shares its node with a switched-on
// digital relay output records that relay in the message's contacts file, from
// which the closures are undone when the message ends. The contacts file name
// carries the message's launch stamp: taken from the record, it must be one
// plain file-name part, otherwise nothing is written and the refusal logged.
#include "commands/voice/intercom_zones.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/records/bann_record.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "database/tables/system/wtc.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/sign/message_slots.h"
#include "engine/state/server_message_fields.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/message_options.h"
#include "messages/web_state.h"

namespace {


int g_pending_expiries = 0;

bool label(const char* name) {
    return diagnostic_label_enabled(name) != 0;
}

// The busy marks a message sets, the same on a zone and on its speakers.
struct busy_marks {
    long message;
    int priority;
    std::int32_t since;
    std::int32_t pa_option;
    std::uint8_t stream;
    std::int32_t mode;
};

void mark_member(intercom_member& m, const busy_marks& marks) {
    m.message = std::int32_t(marks.message);
    m.stream = marks.stream;
    m.pa_option = marks.pa_option;
    m.priority = marks.priority;
    m.busy_since = marks.since;
    m.mode = marks.mode;
}

// Records the contact relay on the speaker's node, when there is one.
void add_relay_of(const intercom_zone& zone, const intercom_member& m) {
    long relay_record = 0;
    char relay[31] = {};
    char id[32] = {};
    std::memcpy(id, m.device_id, sizeof m.device_id);
    if (BannerFindContactRelay(id, &relay_record, relay, sizeof relay))
        BannerAddContactClosureToMessage(zone.name, relay, 1);
}

// The same speaker in every other zone takes the marks too.
void mark_in_other_zones(const intercom_zone& here, const intercom_member& marked,
                         const busy_marks& marks) {
    for (intercom_zone* z = banner_intercom_zones(); z; z = z->next) {
        if (z == &here) continue;
        for (intercom_member& m : z->members) {
            if (!m.record) break;
            if (m.record != marked.record) continue;
            if (label("intercom"))
                log_printf(3, 3, "",
                           "IntercomMarkBusy() priority=%d other AudioGroup='%s' other device='%s'",
                           marks.priority, z->name, m.device_id);
            mark_member(m, marks);
            add_relay_of(here, marked);
        }
    }
}

}  // namespace

int IntercomCheckBusy(long, long, int, int) {
    if (label("intercom")) {
        const _bann* b = db_bann_record();
        log_printf(3, 4, "", "IntercomCheckBusy() returning '%s' %sdir=%s msg=%s",
                   "Intercom Available", report_msgnum(),
                   b ? field_text(b->dbn_directory, 31).c_str() : "",
                   b ? field_text(b->dbn_name, 31).c_str() : "");
    }
    return 0;
}

void IntercomMarkBusy(long key, long message, int priority, int, const char* device_id) {
    busy_marks marks{message,
                     priority,
                     std::int32_t(datetime_seconds_now()),
                     std::int32_t(bann_field(&_bann::dbn_audio_source)),
                     std::uint8_t(string_has_text(message_options().audio_stream_deviceid,
                                                  sizeof message_options().audio_stream_deviceid)
                                      ? 1
                                      : 0),
                     0};
    const bool with_id = device_id && *device_id;
    for (intercom_zone* z = banner_intercom_zones(); z; z = z->next) {
        const bool matched = z->list_record == key;
        if (matched) {
            if (label("intercom"))
                log_printf(3, 2, "", "IntercomMarkBusy() priority=%d AudioGroup='%s'", priority,
                           z->name);
            if (z->code[0] == '7' && z->code[1] == 0) marks.mode = 1;
            z->message = std::int32_t(message);
            z->stream = marks.stream;
            z->pa_option = marks.pa_option;
            z->priority = priority;
            z->busy_since = marks.since;
            z->pa_number = 0;
            z->speak_later = 0;
        }
        for (intercom_member& m : z->members) {
            if (!m.record) break;
            const bool marked = matched || m.record == key ||
                                (with_id && field_text(m.device_id, sizeof m.device_id) ==
                                                field_text(device_id, 31));
            if (!marked) continue;
            if (label("intercom"))
                log_printf(3, 2, "", "IntercomMarkBusy() priority=%d device '%s'", priority,
                           m.device_id);
            add_relay_of(*z, m);
            mark_member(m, marks);
            mark_in_other_zones(*z, m, marks);
        }
    }
}

int IntercomSetMeetMe(int number, int speak_live) {
    const long message = db_bann_getcur();
    const long work = db_wtc_getcur();
    const _bann* b = db_bann_record();
    const std::string dir = b ? field_text(b->dbn_directory, 31) : "";
    const std::string name = b ? field_text(b->dbn_name, 31) : "";
    if (label("intercom"))
        log_printf(3, 6, "",
                   "IntercomSetMeetMe() %snumber=PA%04d speak_live=%d for wtc_recno=%ld dir='%s' "
                   "msg='%s' ",
                   report_msgnum(), number, speak_live, work, dir.c_str(), name.c_str());
    bool found = false;
    for (intercom_zone* z = banner_intercom_zones(); z; z = z->next) {
        if (message <= 0 || z->message != message) continue;
        found = true;
        if (number > 0) z->pa_number = number;
        if (speak_live == 0) z->speak_later = std::int32_t(work);
    }
    if (!found && label("intercom"))
        log_printf(3, 6, "",
                   "IntercomSetMeetMe() Warning, DID NOT FIND %snumber=PA%04d speak_live=%d for "
                   "wtc_recno=%ld dir=%s msg=%s ",
                   report_msgnum(), number, speak_live, work, dir.c_str(), name.c_str());
    return number;
}

void IntercomCheckUpdate() {
    const _hard* h = db_hard_record();
    const long record = db_hard_getcur();
    if (!h || record <= 0) return;
    for (intercom_zone* z = banner_intercom_zones(); z; z = z->next) {
        for (intercom_member& m : z->members) {
            if (!m.record) break;
            if (m.record != record) continue;
            if (std::strncmp(m.device_id, h->deviceid, sizeof m.device_id) != 0)
                log_printf(3, 3, "",
                           "IntercomCheckUpdate() for '%s', old name was '%s' updated to new "
                           "name '%s'.",
                           z->name, field_text(m.device_id, sizeof m.device_id).c_str(),
                           field_text(h->deviceid, sizeof h->deviceid).c_str());
            else
                log_printf(3, 2, "", "IntercomCheckUpdate() for '%s' '%s'.", z->name,
                           field_text(m.device_id, sizeof m.device_id).c_str());
            std::memcpy(m.node_name, h->node_name, sizeof m.node_name);
            std::memcpy(m.device_id, h->deviceid, sizeof m.device_id);
            break;
        }
    }
}

int BannerFindContactRelay(const char* device_id, long* record, char* relay_id, int size) {
    const _hardware* speaker = device_id ? BannerFindDeviceById(device_id) : nullptr;
    if (!speaker) return 0;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (d->kind != kinds::wired_relay_out || d->contact_state != 1) continue;
        if (std::strncmp(d->node_name, speaker->node_name, sizeof d->node_name) != 0) continue;
        if (relay_id && size > 0) string_copy_max(relay_id, d->device_id, size);
        if (record) *record = d->record_number;
        return 1;
    }
    return 0;
}

std::string intercom_contacts_path() {
    const _bann* b = db_bann_record();
    if (!b) return {};
    std::string stamp(b->dbn_launch_dtsec,
                      strnlen(b->dbn_launch_dtsec, sizeof b->dbn_launch_dtsec));
    const auto first = stamp.find_first_not_of(' ');
    stamp = first == std::string::npos ? "" : stamp.substr(first);
    while (!stamp.empty() && stamp.back() == ' ') stamp.pop_back();
    const std::string company = TimeShareGetDotName();
    if (!record_file_name_part(stamp) || (!company.empty() && !record_file_name_part(company)))
        return {};
    char path[200];
    std::snprintf(path, sizeof path, "/home/tollgar/record/contacts/contacts%s.%s.%ld.txt",
                  company.c_str(), stamp.c_str(), long(db_bann_getcur()));
    return path;
}

void BannerAddContactClosureToMessage(const char* zone, const char* contact, int prefix) {
    if (!contact || !string_has_text(contact, 31)) return;
    if (label("intercom_contacts"))
        log_printf(3, 2, "", "BannerAddContactClosureToMessage() intercom=%s contacts=%s ",
                   zone ? zone : "", contact);
    const std::string path = intercom_contacts_path();
    if (path.empty()) {
        log_printf(3, 0, "",
                   "BannerAddContactClosureToMessage() contacts file name refused for record %d",
                   db_bann_getcur());
        return;
    }
    std::string line = prefix ? std::string(1, '\1') : std::string();
    line += std::string(contact, strnlen(contact, 31));
    line += '\n';
    SystemWriteFile(line.data(), int(line.size()), path.c_str(), 1);
}

void IntercomUpdateExpiredZones() {
    if (g_pending_expiries <= 0) return;
    const long now = datetime_seconds_now();
    int ahead = 0;
    for (intercom_zone* z = banner_intercom_zones(); z; z = z->next) {
        if (z->expiry == 0) continue;
        if (z->expiry > now) {
            ++ahead;
            continue;
        }
        z->expiry = 0;
        if (db_list_setcur(z->list_record) <= 0) continue;
        ListWriteAudioState(0);
        BannerStampAudioChangeTime();
        BannerWriteDeviceStateChange();
    }
    g_pending_expiries = ahead;
}

int& intercom_pending_expiries() {
    return g_pending_expiries;
}
