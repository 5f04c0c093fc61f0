// Recording, media players and device files of a message (see
// media_players.h).
//
// The process-id files and the appliance fields come from files and records
// that others write: the stop script and the appliance program are started
// with an argument vector, never through a shell, and a process id is passed
// on only when it is plain decimal digits above 1, so no text from those files
// can become a command. A file name built from a device id keeps to one line
// per id and is read back by an exact line match.
#include "engine/media/media_players.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/records/event_record.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/schedules/event.h"
#include "devices/type_predicates.h"
#include "engine/hardware/hardware_list.h"
#include "engine/state/server_message_fields.h"
#include "engine/timers/engine_timers.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/option_letters.h"
#include "platform/paths.h"

namespace {

constexpr int kStopRecordingBit = 0x20;
constexpr int kCameraCancelEvent = 11;

// Queues "Ms" for the node with the flags byte and the device record.
void send_stop(int flags, long device_record, const char* node, long pid) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    w->dwc_flag = flags;
    w->dwc_parent_recno = std::int32_t(device_record);
    string_copy_max(wtc_pending_node, node, sizeof wtc_pending_node);
    wtc_pending_text[0] = 0;
    if (command_wtc(WtcAction::add, WtcCommand::Ms, WtcProcess::BB, WtcProcess::BB, pid, 0) != 0)
        wtc_write_error_log("media_players", __LINE__);
}

std::string record_file(const char* pattern, long record) {
    char path[120];
    std::snprintf(path, sizeof path, pattern, record);
    return path;
}

// The process id of a pid file: 0 when absent or not a plain number.
long pid_of_file(const std::string& path, bool& present) {
    char text[51] = {};
    present = SystemReadFile(text, 50, path.c_str()) > 0;
    if (!present) return 0;
    return record_process_id(field_text(text, sizeof text, " \t\n\r").c_str());
}

std::string audio_only_path(long record) {
    return record_file("/home/tollgar/record/audio_only.%ld.txt", record);
}

}  // namespace

void BannerStopRecording(long record) {
    const int flags = bann_field(&_bann::dbn_call_mode);
    const std::string dir = bann_field_text(&_bann::dbn_directory),
                      name = bann_field_text(&_bann::dbn_name);
    if (flags & kStopRecordingBit) {
        log_printf(3, 2, "", "Duplicate request to stop recording for dir=%s msg=%s.", dir.c_str(),
                   name.c_str());
        return;
    }
    log_printf(3, 2, "", "Request stop recording for dir=%s msg=%s.", dir.c_str(), name.c_str());
    const int marked = flags | kStopRecordingBit;
    bann_set_field(&_bann::dbn_call_mode, std::uint8_t(marked));
    db_bann_write();
    bool sent = false;
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (!TypeIsACU(int(d->kind)) || !d->display_slots) continue;
        for (int i = 0; i < d->slot_count && i < HARDWARE_SLOT_COUNT; ++i) {
            if (d->display_slots[i].record != record) continue;
            send_stop(marked, d->record_number, d->node_name, d->banner_pid);
            sent = true;
        }
    }
    if (!sent) send_stop(marked, 0, "server__bclient", long(getpid()));
}

void banner_stop_media_players(int keep_running) {
    const long record = db_bann_getcur();
    const std::string interactive = record_file("/home/tollgar/record/pid.vlc.int.%ld", record);
    const std::string terminal = record_file("/home/tollgar/record/pid.vlc.term.%ld", record);
    const std::string script = record_file("/home/tollgar/record/pid.vlc.script.%ld", record);
    const std::string recording =
        record_file("/home/tollgar/record/pid.record.vlc.int.%ld", record);
    const std::string event = record_file("/home/tollgar/record/event.recno.vlc.%ld", record);
    const bool camera = BannerFlagLetter(bann_field(&_bann::dbn_camera_option)) == 'Y' ||
                        BannerFlagLetter(bann_field(&_bann::dbn_second_video)) == 'Y';
    if (!keep_running && camera) {
        bool have[4];
        const long ids[4] = {pid_of_file(recording, have[0]), pid_of_file(interactive, have[1]),
                             pid_of_file(terminal, have[2]), pid_of_file(script, have[3])};
        if (have[0] && have[1] && have[2] && have[3]) {
            if (ids[0] && ids[1] && ids[2] && ids[3]) {
                const std::string t[4] = {std::to_string(ids[0]), std::to_string(ids[1]),
                                          std::to_string(ids[2]), std::to_string(ids[3])};
                const char* argv[] = {"/home/tollgar/bin/tgfunctions",
                                      "-stop_camera",
                                      t[0].c_str(),
                                      t[1].c_str(),
                                      t[2].c_str(),
                                      t[3].c_str(),
                                      nullptr};
                run_program(argv, 0);
            } else {
                log_printf(3, 0, "",
                           "banner_stop_media_players() pid files of record %ld refused: not "
                           "process ids",
                           record);
            }
        }
        char text[13] = {};
        if (SystemReadFile(text, 12, event.c_str()) > 0) {
            const long event_record = std::atol(text);
            _event* e = db_event_record();
            if (e && event_record > 0 && db_event_setcur(int(event_record)) > 0 &&
                e->dev_kind == kCameraCancelEvent) {
                char now[kDtsecSize];
                datetime_now_dtsec(now);
                std::memcpy(e->dev_due, now, sizeof e->dev_due);
                db_event_write();
                EventResetTimers(kCameraCancelEvent);
            }
        }
    }
    for (const std::string* f : {&interactive, &terminal, &script, &recording, &event})
        std::remove(platform::rooted(*f).c_str());
}

int IPSpeakerAudioOnly(const _hardware* device, int mode, long record) {
    const std::string path = audio_only_path(record);
    const std::string id = device ? field_text(device->device_id, sizeof device->device_id, " \t\n\r") : "";
    switch (mode) {
        case 0: {
            if (!device) return 0;
            const std::string line = id.substr(0, 50) + "\n";
            SystemWriteFile(line.data(), int(line.size()), path.c_str(), 1);
            return 0;
        }
        case 3:
            std::remove(platform::rooted(path).c_str());
            return 0;
        case 1: {
            if (!device) return 0;
            char text[3301] = {};
            if (SystemReadFile(text, 3300, path.c_str()) <= 0) return 0;
            const int found = std::strstr(text, (id.substr(0, 50) + "\n").c_str()) ? 1 : 0;
            if (diagnostic_label_enabled("flash_duration"))
                log_printf(3, 3, "", "IPSpeakerAudioOnly() ret=%d deviceid=%s read=%s.", found,
                           id.c_str(), text);
            return found;
        }
        default:
            return 0;
    }
}

int BannerRemoteApplianceSend(const char* path) {
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (int(d->kind) != kinds::remote_appliance || d->record_number <= 0) continue;
        if (db_hard_setcur(d->record_number) <= 0) continue;
        const _hard* h = db_hard_record();
        const std::string address = field_text(h->terminal_server_ip, sizeof h->terminal_server_ip, " \t\n\r");
        const std::string port = field_text(h->terminal_server_port, sizeof h->terminal_server_port, " \t\n\r");
        const std::string epage = field_text(h->epage, sizeof h->epage, " \t\n\r");
        const char* argv[] = {"/home/tollgar/bin/tgfunctions",
                              "-RemoteAppliance",
                              address.c_str(),
                              path ? path : "",
                              port.c_str(),
                              epage.c_str(),
                              nullptr};
        run_program(argv, 0);
    }
    return 0;
}
