// Voice-evacuation files, the media player's menu and the stop-recording
// request (see device_files.h).
//
// A fire panel whose hardware record is decommissioned is not told of a new
// file: each device's own record is read for it, so that one unit out of
// service does not silence the others.
#include "commands/voice/device_files.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "database/records/hardware_record.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "engine/media/media_players.h"
#include "engine/sign/delivery_support.h"
#include "engine/text/sign_buffers.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_lookups.h"

namespace {

constexpr int kVoiceEvacFlag = 46;
// The local machine's own web server, as the media player reaches it.
constexpr const char* kLocalWebAddress = "http://127.0.0.1";

}  // namespace

void BannerSendVoiceEvacFile(const char* name) {
    char path[300];
    std::snprintf(path, sizeof path, "/home/tollgar/public_html/voice_evac/%s", name ? name : "");
    const long size = SystemFileSize(path, nullptr);
    char data[32];
    std::snprintf(data, sizeof data, "%ld", size > 0 ? size : -1L);
    for (_hardware* d = banner_get_hardware_list(); d; d = d->next) {
        if (int(d->kind) != kinds::fire_panel_evac || !banner_check_client_active(d)) continue;
        if (d->record_number > 0 && db_hard_setcur(d->record_number) > 0 &&
            db_hard_record()->decommissioned)
            continue;
        _wtc* w = db_wtc_record();
        if (!w) return;
        w->dwc_flag = kVoiceEvacFlag;
        string_copy_max(w->dwc_data, data, sizeof w->dwc_data);
        string_copy_max(wtc_pending_text, path, sizeof wtc_pending_text);
        string_copy_pad(wtc_pending_node, d->node_name, int(sizeof wtc_pending_node));
        if (command_wtc(WtcAction::add, WtcCommand::md, WtcProcess::BB, WtcProcess::BB,
                        d->banner_pid, d->banner_wpid) != 0)
            wtc_write_error_log("device_files", __LINE__);
    }
}

void BannerSendLumicasterMenu() {
    _wtc* w = db_wtc_record();
    if (!w) return;
    const long pid = w->dwc_return_pid;
    const long hardware = w->dwc_hard_recno;
    db_wtc_delete();
    std::string text = kLocalWebAddress;
    _hardware* d =
        hardware > 0 && db_hard_setcur(int(hardware)) > 0 ? GetHardwareRecord(hardware) : nullptr;
    if (d && BannerFindDefinitionRecord("SYSTEM.DEFAULT", "LUMICASTER MENU               ") > 0) {
        d->display_state = 0;
        BannerCreateDisplayText(d);
        const char* plain = sign_text_buffers().plain;
        text.assign(plain, strnlen(plain, 6000));
    }
    string_copy_max(wtc_pending_text, text.c_str(), sizeof wtc_pending_text);
    if (command_wtc(WtcAction::add, WtcCommand::ms, WtcProcess::BB, WtcProcess::NS, pid, 0) != 0)
        wtc_write_error_log("device_files", __LINE__);
}

namespace device_file_rows {

int lumicaster_menu(int) {
    BannerSendLumicasterMenu();
    return 0;
}

int stop_recording(int) {
    const long record = db_wtc_record()->dwc_parent_recno;
    if (record > 0 && db_bann_setcur(int(record)) > 0) BannerStopRecording(record);
    return 0;
}

}  // namespace device_file_rows
