// Hardware change follow-ups (see hardware_followups.h).
#include "commands/hardware_followups.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/device_kinds.h"
#include "database/tables/hard.h"
#include "database/tables/syspa.h"
#include "engine/hardware_list.h"
#include "foundation/company.h"
#include "foundation/log.h"
#include "platform/process.h"

namespace {

constexpr unsigned kVoceraBadge = 311;
constexpr unsigned kSecondaryServer = 159;
constexpr unsigned kDoorController = 160;
constexpr unsigned kModemKinds[] = {315, 316, 317, 337};

std::string trimmed(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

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

}  // namespace

int hardware_tap_modem_setup(const _hardware* device) {
    if (!device) return 0;
    bool modem = false;
    for (unsigned k : kModemKinds) modem = modem || device->kind == k;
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
    if (!h || HardwareKindIndex(h->device_type) != kVoceraBadge) return;
    start({"/home/tollgar/bin/strtpelmod.sh", "-VoceraSetup"});
}

void hardware_delete_adc(const _hardware* device) {
    if (!device || device->kind != kDoorController) return;
    const std::string node = trimmed(device->node_name, sizeof device->node_name);
    start_utility("-delete_adc", &node);
}

void hardware_delete_secondary(const _hardware* device) {
    if (!device || device->kind != kSecondaryServer) return;
    const std::string node = trimmed(device->node_name, sizeof device->node_name);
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
}
