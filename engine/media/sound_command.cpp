// The sound command "WS" (see sound_command.h).
#include "engine/media/sound_command.h"

#include <cstring>
#include <string>

#include "database/link/packet.h"
#include "database/link/tio.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/system/wtc.h"
#include "database/tables/voice/voice.h"
#include "engine/hardware/device_list.h"
#include "engine/media/announcements.h"
#include "engine/media/sound_queue.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

// The local file of a bare sound name: the file of that name (the text
// after its last "/" or "\") in the home directory, where the announcement
// transfer puts it. Negative for a name that is not a plain file name.
int home_sound_file(char* output, int size, const char* stored, int stored_size) {
    output[0] = '\0';
    std::string name(stored, strnlen(stored, size_t(stored_size)));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\r' || name.back() == '\n'))
        name.pop_back();
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (!platform::safe_file_name(name)) return -1;
    const char* home = get_home_directory(nullptr, 0);
    const std::string path = std::string(home ? home : "") + "/" + name;
    if (path.size() >= size_t(size)) return -1;
    string_copy_max(output, path.c_str(), size);
    return 0;
}

void run_tgfunctions(const char* option) {
    const std::string program = platform::rooted("/home/tollgar/bin/tgfunctions");
    const char* argv[] = {program.c_str(), option, nullptr};
    run_program(argv, 0);
}

}  // namespace

int banner_sound_command() {
    _wtc* record = db_wtc_record();
    if (!record) return 0;
    if (talvik_link_mode != 0) {
        static const char kReady[6] = "READY";
        tio_send_packet(kReady, int(sizeof kReady), 1);
        char received[200] = "";
        if (RecvFileFromPort(-1, 0, received, int(sizeof received)) < 0) {
            log_printf(3, 1, "", "RecvFileFromPort() timeout error");
            return 1;
        }
    }
    _wtc& w = *record;
    if (banner_check_is_server()) db_wtc_delete();
    log_printf(3, 1, "", "Sound command for %s", w.dwc_msg_buffer);

    char local[200];
    // A stored path names the recording folder ("record") and goes through the
    // voice files' translation; a bare name is the file the transfer stored.
    const bool stored_path =
        std::strstr(std::string(w.dwc_msg_buffer, strnlen(w.dwc_msg_buffer, 6000)).c_str(),
                    "record") != nullptr;
    const int translated = stored_path
                               ? VoiceTranslateFileName(local, int(sizeof local), w.dwc_msg_buffer,
                                                        int(sizeof w.dwc_msg_buffer))
                               : home_sound_file(local, int(sizeof local), w.dwc_msg_buffer,
                                                 int(sizeof w.dwc_msg_buffer));
    if (translated < 0)
        log_printf(3, 1, "", "VoiceTranslateFileName() error for %s", w.dwc_msg_buffer);
    if (char* at = std::strstr(local, "record")) {
        const size_t rest = std::strlen(at);
        std::memmove(at, at + (rest < 7 ? rest : 7), rest - (rest < 7 ? rest : 7) + 1);
    }

    if (!sound_queue_playing()) {
        sound_interrupt_flag = 1;
        if (BannerFindDeviceOfKind(kinds::fire_panel_evac))
            run_tgfunctions("-voice_evac_talk");
        else if (!BannerFindDeviceOfKind(kinds::two_way_radio))
            run_tgfunctions("-totem_pause");
    }
    sound_queue_add(local, w.dwc_baudrate, w.dwc_flag, w.dwc_record_num, w.dwc_zone);
    return 0;
}
