// The voice-to-phone check of a message's delivery (see voice_to_phone.h).
#include "engine/messaging/voice_to_phone.h"

#include <cstring>
#include <string>

#include "database/tables/messages/bann.h"
#include "database/tables/people/staff.h"
#include "database/tables/people/staff_lookups.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "messages/option_letters.h"

namespace {

constexpr int kAlwaysCalls = 15;
constexpr int kTelephoneDelivery = 0x1d8;  // the delivery-mask bits of the phones

}  // namespace

int BannerCheckVoiceMessageToPhone(int delivery_kind) {
    const _bann* b = db_bann_record();
    if (!b) return 0;
    if (delivery_kind != kAlwaysCalls && BannerFlagLetter(b->dbn_opt_1152[5]) != 'Y') return 0;
    const std::string pin = field_text(b->dbn_pin, sizeof b->dbn_pin);
    if (pin.empty() || db_staff_find_pin(pin.c_str()) <= 0) return 0;
    if (delivery_kind != kAlwaysCalls && (db_staff_record()->dsf_device_mask & kTelephoneDelivery) &&
        BannerFlagLetter(b->dbn_opt_1436[0]) == 'Y')
        log_printf(3, 3, "",
                   "BannerCheckVoiceMessageToPhone() skipped as already dispatched based on "
                   "delivery selection dir=%s msg=%s pin=%s.",
                   field_text(b->dbn_directory, 31).c_str(), field_text(b->dbn_name, 31).c_str(),
                   pin.c_str());
    return 1;
}

namespace {
VoiceDispatcher g_voice_dispatcher = nullptr;
}

int BannerVoiceDispatchQuery() {
    return BannerVoiceDispatchQuery(0, 18, nullptr, nullptr, 0, nullptr, 0, 1, nullptr);
}

int BannerVoiceDispatchQuery(long pid, int mode, const _hardware* device, char* port, int port_size,
                             char* trunk, int trunk_size, int quiet, long* hardware_record) {
    if (!g_voice_dispatcher) return 0;
    return g_voice_dispatcher(pid, mode, device, port, port_size, trunk, trunk_size, quiet,
                              hardware_record);
}

void BannerRegisterVoiceDispatcher(VoiceDispatcher dispatcher) {
    g_voice_dispatcher = dispatcher;
}
