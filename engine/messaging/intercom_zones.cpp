// The intercom zone table and the end of a message's hold on it (see
// intercom_zones.h).
//
// The zones are the engine's own memory, never stored: a zone is made from
// its audio-group list record and its speakers from the sign table. The stop
// ends unicast streams by signalling the process named in a pid file; that
// file is outside text, so only a plain process id above 1 is signalled, with
// kill(2), and a stream address that would not be one file-name part is
// refused.
#include "engine/messaging/intercom_zones.h"

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "database/records/bann_record.h"
#include "database/records/list_record.h"
#include "database/tables/core/table_support.h"
#include "database/tables/messages/bann.h"
#include "database/tables/people/list.h"
#include "engine/messaging/device_groups.h"
#include "engine/state/server_message_fields.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/lists.h"
#include "messages/streams.h"
#include "platform/paths.h"

namespace {

intercom_zone* g_zones = nullptr;
int g_stop_in_progress = 0;
constexpr int kAudioArray = 100;
std::array<std::array<char, 11>, kAudioArray> g_audio{};

bool label(const char* name) {
    return diagnostic_label_enabled(name) != 0;
}

// The group kinds of a multi-audio sign list whose second list names an
// audio group with a stream of its own.
constexpr int kStreamGroupKinds[] = {5, 6, 7, 8, 21, 26, 27, 28};

bool stream_group_kind(int kind) {
    for (int k : kStreamGroupKinds)
        if (k == kind) return true;
    return false;
}

// Stops the stream of the audio group named by the text (30 characters).
void stop_group_stream(const char* name) {
    char group[32] = {};
    std::memcpy(group, name, 31);
    if (ListFindAudioGroup(group) > 0) BannerCheckStopUnicast();
}

}  // namespace

intercom_zone* banner_intercom_zones() {
    return g_zones;
}

intercom_zone* banner_intercom_zone_add() {
    auto* zone = new (std::nothrow) intercom_zone{};
    if (!zone) return nullptr;
    zone->next = g_zones;
    g_zones = zone;
    prepare_intercom_groups(zone);
    return zone;
}

intercom_zone* banner_intercom_zone_find(long list_record) {
    for (intercom_zone* z = g_zones; z; z = z->next)
        if (z->list_record == list_record) return z;
    return nullptr;
}

int banner_load_intercom_zones() {
    _list* l = db_list_record();
    if (!l) return 0;
    // Collect the record numbers first: filling a zone reads other tables
    // and moves the list table's position.
    std::vector<int> records;
    const int key = db_list_getkey();
    db_list_setkey(0);
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, db_system_code, sizeof l->res_id);
    l->dls_kind = LIST_AUDIO_GROUP;
    for (int r = db_list_find(); r > 0; r = db_list_next()) {
        if (std::strncmp(l->res_id, db_system_code, sizeof l->res_id) != 0) break;
        if (l->dls_kind != LIST_AUDIO_GROUP) break;
        records.push_back(db_list_getcur());
    }
    db_list_setkey(key);
    int made = 0;
    for (int r : records) {
        if (db_list_setcur(r) <= 0) continue;
        if (banner_intercom_zone_add()) ++made;
    }
    return made;
}

void banner_intercom_zones_reset() {
    while (g_zones) {
        intercom_zone* next = g_zones->next;
        delete g_zones;
        g_zones = next;
    }
    g_stop_in_progress = 0;
    BannerMapAudio(nullptr);
}

long IntercomMarkAvailable(long record) {
    for (intercom_zone* z = g_zones; z; z = z->next) {
        if (record > 0 && z->message == record) {
            if (label("intercom"))
                log_printf(3, 1, "", "IntercomMarkAvailable() AudioGroup='%s'", z->name);
            z->priority = 0;
            z->busy_since = 0;
            z->pa_option = 0;
            z->message = 0;
            z->stream = 0;
            z->pa_number = 0;
            z->speak_later = 0;
            z->spare = 0;
        }
        for (intercom_member& m : z->members) {
            if (!m.record) break;
            if (m.message != record) continue;
            if (label("intercom"))
                log_printf(3, 2, "", "IntercomMarkAvailable() AudioGroup='%s' device='%s'", z->name,
                           m.device_id);
            m.message = 0;
            m.stream = 0;
            m.pa_option = 0;
            m.priority = 0;
            m.busy_since = 0;
            m.mode = 0;
        }
    }
    return record;
}

void IntercomStopMessage(long record) {
    if (label("function_start")) log_printf(1, 1, "IntercomStopMessage", "%ld", record);
    if (label("intercom")) log_printf(3, 1, "", "IntercomStopMessage recno=%ld", record);
    g_stop_in_progress = 1;
    const _bann* b = db_bann_record();
    if (b) {
        // A message for the recipients' own locations has no stream of its
        // own group to stop.
        if (std::strncmp(b->dbn_audio_group, "RECIPIENTS LOCATION           ", 30) != 0)
            stop_group_stream(b->dbn_audio_group);
        BannerMapAudio(nullptr);
        const long stream = b->dbn_stream;
        std::vector<long> groups;
        for (long g = StreamFirstMultiAudioSignGroup(stream, 0); g > 0;
             g = StreamNextMultiAudioSignGroup(stream, 0))
            groups.push_back(g);
        for (long g : groups) {
            if (db_list_setcur(int(g)) <= 0) continue;
            const _list* l = db_list_record();
            if (!stream_group_kind(l->dls_opt_571)) continue;
            char second[32] = {};
            std::memcpy(second, l->dls_list2, sizeof l->dls_list2);
            stop_group_stream(second);
        }
    }
    g_stop_in_progress = 0;
    if (label("function_return")) log_printf(4, 0, "IntercomStopMessage", "");
}

int intercom_stop_in_progress() {
    return g_stop_in_progress;
}

int BannerMapAudio(const char* name) {
    if (!name) {
        for (auto& e : g_audio) e.fill(0);
        return 0;
    }
    char want[11] = {};
    std::strncpy(want, name, sizeof want - 1);
    int seen = 0;
    for (auto& e : g_audio) {
        if (e[0] == 0) {
            std::memcpy(e.data(), want, sizeof want);
            return seen;
        }
        if (std::strncmp(e.data(), want, sizeof want) == 0) seen = 1;
    }
    if (!seen) log_printf(3, 0, "", "BannerMapAudio() no space left in array.");
    return 0;
}

void BannerCheckStopUnicast() {
    const _list* l = db_list_record();
    if (!l || (l->dls_code_656[0] != '9' && l->dls_code_656[0] != 'B')) return;
    std::string address = ListStreamAddress();
    while (!address.empty() && address.back() == ' ') address.pop_back();
    if (!record_file_name_part(address)) {
        log_printf(3, 0, "", "BannerCheckStopUnicast() stream address refused '%s'",
                   address.c_str());
        return;
    }
    const std::string path = "/home/tollgar/log/unicast." + address + ".pid";
    char text[64] = {};
    if (SystemReadFile(text, sizeof text - 1, path.c_str()) <= 0) return;
    const long pid = record_process_id(text);
    if (pid == 0) {
        log_printf(3, 0, "", "BannerCheckStopUnicast() pid file %s refused: not a process id",
                   path.c_str());
        return;
    }
    if (kill(pid_t(pid), SIGTERM) != 0)
        log_printf(3, 1, "", "BannerCheckStopUnicast() kill %ld errno=%d", pid, errno);
    log_printf(3, 1, "", "Unicast stop");
    std::remove(platform::rooted(path).c_str());
}

bool record_file_name_part(const std::string& text) {
    if (!platform::safe_file_name(text)) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}
