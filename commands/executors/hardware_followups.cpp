// Hardware change follow-ups (see hardware_followups.h).
#include "commands/executors/hardware_followups.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/table_support.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/hard.h"
#include "database/tables/devices/hard_lookups.h"
#include "database/tables/messages/bann.h"
#include "database/tables/queue/wtc_request.h"
#include "database/tables/system/syspa.h"
#include "engine/hardware/device_list.h"
#include "engine/hardware/hardware_list.h"
#include "foundation/company.h"
#include "foundation/datetime.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/lists.h"
#include "messages/message_form.h"
#include "messages/message_launch.h"
#include "messages/message_lookups.h"
#include "messages/record_accessors.h"
#include "messages/text_operations.h"
#include "platform/process.h"

namespace {

// The modem and dial-in kinds.
constexpr int kModemKinds[] = {kinds::dial_out_modem, kinds::tap_input_modem,
                               kinds::tap_input_direct, kinds::ppp_dial_in};

// The company option as arguments: "-company" and the name, or nothing.
std::vector<std::string> company_arguments() {
    if (!TimeShareActive()) return {};
    const std::string name = TimeShareGetName() ? TimeShareGetName() : "";
    if (name.empty()) return {};
    return {"-company", name};
}

void start(std::vector<std::string> argv) {
    platform::SpawnOptions options;
    if (platform::spawn_process(argv, options) == 0)
        log_printf(3, 1, "", "hardware follow-up could not start %s", argv[0].c_str());
}

void start_utility(const char* option, const std::string* node) {
    std::vector<std::string> argv{kServerUtilityProgram};
    for (std::string& a : company_arguments()) argv.push_back(std::move(a));
    argv.push_back(option);
    if (node) argv.push_back(*node);
    start(std::move(argv));
}

bool current_type_is(const char* code) {
    const _hard* h = db_hard_record();
    return h && std::strncmp(h->device_type, code, sizeof h->device_type) == 0;
}

// The two system messages of a button receiver: name and text.
struct ButtonMessage {
    const char* name;
    const char* text;
};
constexpr const char* kInovonicsDirectory = "INOVONICS EN6080";
constexpr ButtonMessage kButtonMessages[] = {
    {"BUTTON ALERT",
     "#deviceowner has pressed a button on device #deviceid or button number #buttonnumber "
     "#partitionlist."},
    {"BUTTON LOW BATTERY",
     "#deviceowner has a button device #deviceid or button number #buttonnumber with low "
     "battery."},
};

// A message definition of the receiver's directory, from the defaults.
void add_button_message(const char* directory, const ButtonMessage& m) {
    _bann* b = db_bann_record();
    if (!b) return;
    std::memset(b, 0, sizeof *b);
    BannerMessageFormDefaults();
    BannerResetRecordOptions();
    string_copy_max(b->res_id, db_system_code, sizeof b->res_id);
    b->dbn_role = 'T';
    string_copy_pad(b->dbn_flag_letter, "N", sizeof b->dbn_flag_letter);
    string_copy_pad(b->dbn_kind, "LF", sizeof b->dbn_kind);
    string_copy_pad(b->dbn_status, "NOTACTIVE", sizeof b->dbn_status);
    std::memcpy(b->dbn_directory, directory, sizeof b->dbn_directory);
    string_copy_pad(b->dbn_name, m.name, sizeof b->dbn_name);
    string_copy_pad(b->dbn_sign_group, "NO SIGNS", sizeof b->dbn_sign_group);
    string_copy_pad(b->dbn_pin, "SYSALERT", sizeof b->dbn_pin);
    BannerSplitMessageText(m.text, b->dbn_text, b->dbn_text + 70, b->dbn_text + 140,
                           b->dbn_text_more, b->dbn_text_more + 70);
    BannerSetAllTextLines(std::string(69, 'R').c_str());
    b->dbn_limit_1196 = 999;
    b->dbn_limit_1200 = 999;
    b->dbn_duration = 300;
    b->dbn_visible = 1;
    b->dbn_delivery_option = 1;
    b->dbn_digit_option = '0';
    char now[kDtsecSize];
    datetime_now_dtsec(now);
    string_copy_pad(b->dbn_created_dtsec, now, sizeof b->dbn_created_dtsec);
    if (db_bann_add() <= 0)
        log_printf(3, 1, "", "hardware_inovonics_setup() could not add %s, error %d", m.name,
                   db_engine_error);
}

}  // namespace

long hardware_transmitter_record() {
    const _hard* h = db_hard_record();
    if (!h || !string_has_text(h->transmitter, int(sizeof h->transmitter))) return 0;
    char id[sizeof h->transmitter + 1] = {};
    std::memcpy(id, h->transmitter, sizeof h->transmitter);
    return db_hard_find_deviceid(id, 1);
}

void hardware_queue_hs(long pid, long windows_pid, int flag_value, long hard_record,
                       long transmitter, const char* node_name, const char* kind_code,
                       const char* source_file, long line) {
    _wtc* w = db_wtc_record();
    if (!w) return;
    wtc_set_priority(999);
    w->dwc_zone = 0;
    w->dwc_flag = flag_value;
    w->dwc_record_num = int32_t(transmitter);
    wtc_pending_record2 = int32_t(hard_record);
    char node[17] = {};
    std::memcpy(node, node_name ? node_name : "", node_name ? strnlen(node_name, 16) : 0);
    string_copy_pad(wtc_pending_node, node, int(sizeof wtc_pending_node));
    std::memset(w->dwc_guon_table, 0, sizeof w->dwc_guon_table);
    string_copy_max(w->dwc_guon_table, kind_code ? kind_code : "", 12);
    if (command_wtc(WtcAction::add, WtcCommand::HS, WtcProcess::BB, WtcProcess::BB, pid,
                    windows_pid) != 0)
        wtc_write_error_log(source_file, line);
}

void hardware_notify_file_monitor(const _hardware* device, int flag_value) {
    if (!device || device->kind != kinds::file_monitor) return;
    const long record = device->record_number;
    if (record <= 0 || db_hard_setcur(int(record)) != record) return;
    const _hard* h = db_hard_record();
    const std::string node = field_text(h->node_name, sizeof h->node_name);
    // Only the node's first device is looked at: its client serves the node.
    _hardware* first = nullptr;
    for (_hardware* d = banner_get_hardware_list(); d && !first; d = d->next)
        if (field_text(d->node_name, sizeof d->node_name) == node) first = d;
    if (!first || !banner_check_client_active(first)) return;
    const long transmitter = hardware_transmitter_record();
    char code[11];
    HardwareKindCode(code, int(device->kind));
    hardware_queue_hs(first->banner_pid, first->banner_wpid, flag_value, record, transmitter,
                      first->node_name, code, "support", 57855);
}

int hardware_tap_modem_setup(const _hardware* device) {
    if (!device) return 0;
    bool modem = false;
    for (int k : kModemKinds) modem = modem || int(device->kind) == k;
    if (!modem) return 0;
    const _syspa* p = db_syspa_record();
    if (!p || std::strncmp(device->node_name, p->node_name, sizeof device->node_name) != 0)
        return 0;
    start({"/home/tollgar/bin/tgset_pelmod.sh"});
    return 1;
}

void hardware_vocera_setup() {
    if (TimeShareActive()) return;
    const _hard* h = db_hard_record();
    if (!h || HardwareKindIndex(h->device_type) != kinds::vocera_badge) return;
    start({"/home/tollgar/bin/strtpelmod.sh", "-VoceraSetup"});
}

void hardware_delete_adc(const _hardware* device) {
    if (!device || device->kind != kinds::door_controller) return;
    const std::string node = field_text(device->node_name, sizeof device->node_name);
    start_utility("-delete_adc", &node);
}

void hardware_delete_secondary(const _hardware* device) {
    if (!device || device->kind != kinds::secondary_server) return;
    const std::string node = field_text(device->node_name, sizeof device->node_name);
    start_utility("-delete_secondary", &node);
}

void hardware_toa_reload() {
    if (current_type_is("TOA N8000 ")) start_utility("-TOAReloadConfigs", nullptr);
}

void hardware_inovonics_setup() {
    if (!current_type_is("ECHOS 6080")) return;
    std::vector<std::string> argv{"/home/tollgar/bin/tginovonics.sh"};
    for (std::string& a : company_arguments()) argv.push_back(std::move(a));
    start(std::move(argv));
    char directory[31];
    string_copy_pad(directory, kInovonicsDirectory, int(sizeof directory));
    if (ListFindDirectory(directory) <= 0)
        CreateListType(2, directory, "", 31, directory, 2);
    for (const ButtonMessage& m : kButtonMessages) {
        char name[31];
        string_copy_pad(name, m.name, int(sizeof name));
        if (BannerFindMessage(directory, "LF", name) <= 0) add_button_message(directory, m);
    }
}
