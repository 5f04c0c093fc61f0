// CAP events and EA-CAP outputs (see cap_events.h).
//
// The event text file lies under the path root's /tmp with a name whose parts
// (company, record number, launch stamp) are one path component each; it is
// opened without following a link, so a link planted at its name is refused
// and nothing is written through it. The installation script gets the input
// name as one argument, never through a shell, and a name holding ".." or
// "/" is refused first.
#include "commands/launch/cap_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "commands/launch/message_launch_road.h"
#include "database/records/hardware_record.h"
#include "database/tables/devices/hard.h"
#include "database/tables/messages/bann.h"
#include "database/tables/system/wtc.h"
#include "engine/inputs/server_monitors.h"
#include "engine/messaging/message_stop.h"
#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace {

struct Switches {
    bool read = false;
    int announce = 0, buttons = 1, rs232 = 1, status = 0;
};
Switches g_switches;

const Switches& switches() {
    if (!g_switches.read) {
        g_switches.announce = config_get_int(nullptr, "TGBANNER_CAP_EVENTS_ANNOUNCE", 0);
        g_switches.buttons = config_get_int(nullptr, "TGBANNER_CAP_EVENTS_BUTTONS", 1);
        g_switches.rs232 = config_get_int(nullptr, "TGBANNER_CAP_EVENTS_RS232", 1);
        g_switches.status = config_get_int(nullptr, "TGBANNER_CAP_EVENTS_STATUS", 0);
        g_switches.read = true;
    }
    return g_switches;
}

// The switch a source needs besides the master switch (null: none).
struct SourceRow {
    int source;
    int Switches::*flag;
};
constexpr std::array<SourceRow, 3> source_rows{{
    {93, &Switches::buttons},
    {94, &Switches::rs232},
    {151, &Switches::status},
}};

bool source_enabled(int source) {
    const Switches& s = switches();
    if (s.announce <= 0) return false;
    for (const SourceRow& row : source_rows)
        if (row.source == source) return s.*row.flag != 0;
    return true;
}

// Writes (replacing) the event text of the launched message.
void write_event_text(long launched, const std::string& text) {
    if (launched <= 0 || db_bann_setcur(int(launched)) <= 0) return;
    const _bann* b = db_bann_record();
    const std::string path =
        cap_event_file_path(launched, std::string(b->dbn_launch_dtsec,
                                                  strnlen(b->dbn_launch_dtsec, 12)));
    if (path.empty()) {
        log_printf(3, 0, "", "BannerCommonAlertProtocolEvent() event file name refused for %ld",
                   launched);
        return;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) {
        log_printf(3, 0, "", "BannerCommonAlertProtocolEvent() cannot write %s errno=%d",
                   path.c_str(), errno);
        return;
    }
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (close(fd) != 0 || !ok)
        log_printf(3, 0, "", "BannerCommonAlertProtocolEvent() write failed for %s", path.c_str());
}

long launch_change_state(const std::string& device_id, long record) {
    return BannerLaunchMessage("SYSTEM.DEFAULT", "SYSTEM CAP CHANGE STATE", 1, nullptr, nullptr,
                               device_id.c_str(), nullptr, nullptr, record, nullptr, nullptr,
                               nullptr, nullptr);
}

}  // namespace

void BannerCommonAlertProtocolEvent(long record, int source) {
    if (!source_enabled(source)) return;
    if (record <= 0 || db_hard_setcur(int(record)) <= 0) {
        if (diagnostic_label_enabled("cap"))
            log_printf(3, 2, "",
                       "BannerCommonAlertProtocolEvent() error record not found type=%d "
                       "recno=%ld.",
                       source, record);
        return;
    }
    const std::string device_id = field_text(db_hard_record()->deviceid, 31);
    if (source != 203) {
        launch_change_state(device_id, record);
        return;
    }
    log_printf(3, 1, "", "BannerCommonAlertProtocolEvent() activating camera event %s.",
               device_id.c_str());
    const std::string text = field_text(db_wtc_record()->dwc_msg_buffer, 499);
    const long launched = launch_change_state(device_id, record);
    if (text.find_first_not_of(' ') != std::string::npos) write_event_text(launched, text);
}

void EACAP_Generate() {
    const std::string name = field_text(db_hard_record()->epage, 60);
    if (!platform::safe_file_name(name)) {
        log_printf(3, 1, "",
                   "EACAP_Generate() no input name for CAP device or bad name (not .. or / in "
                   "name) %s",
                   name.c_str());
        return;
    }
    std::vector<std::string> words = script_words("postinstall.sh");
    words.push_back("-create_cap");
    words.push_back(name);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    run_program(argv.data(), 0);
}

void cap_events_reset() {
    g_switches = Switches{};
}
