// Kind-index predicates of the engine: integer comparisons only, no state apart
// from the two fork switches, which are read once per process.
#include "devices/type_predicates.h"

#include <initializer_list>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_sets.h"
#include "devices/kind_predicates.h"

namespace {

struct kind_span {
    int first;
    int last;
};

int kind_in(int kind, std::initializer_list<kind_span> spans) {
    for (const kind_span& s : spans) {
        if (kind >= s.first && kind <= s.last) return 1;
    }
    return 0;
}

}  // namespace

// clang-format off
int TypeIsACU(int kind) { return kind_sets::acu.has(kind); }
int TypeIsAlcatraz(int kind) { return kind_sets::alcatraz.has(kind); }
int TypeIsAlgoSignSpeaker(int kind) { return kind_sets::algo_sign_speaker.has(kind); }
int TypeIsAlphaSign(int kind) { return kind_in(kind, {{6, 6}, {11, 23}}); }
int TypeIsAsciiSign(int kind) { return kind_sets::ascii_signs.has(kind); }
int TypeIsBetaBrite(int kind) { return kind_in(kind, {{2, 5}, {7, 10}, {338, 338}}); }
int TypeIsBrightsign(int kind) { return kind_sets::brightsign.has(kind); }
int TypeIsBrowserSign(int kind) { return kind_sets::browser_signs_and_console.has(kind); }
int TypeIsColorCell(int kind) { return kind_in(kind, {{339, 339}}); }
int TypeIsRcdSign(int kind) { return kind_in(kind, {{29, 31}}); }
int TypeIsDaktronics(int kind) { return kind_in(kind, {{33, 33}}); }
int TypeIsDigitalDisplay(int kind) { return kind_in(kind, {{35, 36}}); }
int TypeIsDigitalSignage(int kind) { return kind_sets::digital_signage.has(kind); }
int TypeIsEaCapOutput(int kind) { return kind_in(kind, {{128, 128}}); }
int TypeIsEpsonProjector(int kind) { return kind_sets::epson_projector.has(kind); }
int TypeIsExternalStrobe(int kind) { return kind_in(kind, {{270, 270}}); }
int TypeIsFireVoiceEvacSip(int kind) { return kind_in(kind, {{141, 142}}); }
int TypeIsHX(int kind) { return kind_in(kind, {{130, 130}}); }
int TypeIsIPdisplays(int kind) { return kind_sets::ip_displays.has(kind); }
int TypeIsANDIPSpeakerSign(int kind) { return kind_sets::and_ip_speaker_sign.has(kind); }
int TypeIsInova(int kind) { return kind_sets::inova.has(kind); }
int TypeIsWirelessReceiver(int kind) { return kind_sets::wireless_receivers.has(kind); }
int TypeIsQRVDigitalSign(int kind) { return kind_sets::qrv_digital_sign.has(kind); }
int TypeIsMagicInfo(int kind) { return kind_sets::magicinfo.has(kind); }
int TypeIsLumicasterKeypad(int kind) { return kind_sets::lumicaster_keypad.has(kind); }
int TypeIsLumicaster(int kind) { return kind_in(kind, {{119, 119}, {145, 145}, {147, 148}}); }
int TypeIsMutualink(int kind) { return kind_in(kind, {{253, 253}}); }
int TypeIsNavori(int kind) { return kind_sets::navori.has(kind); }
int TypeIsOnelan(int kind) { return kind_sets::onelan.has(kind); }
int TypeIsPhoenix(int kind) { return kind_in(kind, {{26, 27}}); }
int TypeIsPhoenix5010(int kind) { return kind_in(kind, {{28, 28}}); }
int TypeIsProlite(int kind) { return kind_in(kind, {{131, 135}}); }
int TypeIsRssOutput(int kind) { return kind_in(kind, {{53, 53}}); }
int TypeIsRapidResponse(int kind) { return kind_sets::rapid_response.has(kind); }
int TypeIsRyarc(int kind) { return kind_sets::ryarc.has(kind); }
int TypeIsSmdrInput(int kind) { return kind_sets::smdr_input.has(kind); }
int TypeIsSchoolMessenger(int kind) { return kind_sets::school_messenger.has(kind); }
int TypeIsScreenCloud(int kind) { return kind_sets::screencloud.has(kind); }
int TypeIsSignagelive(int kind) { return kind_sets::signagelive.has(kind); }
int TypeIsSpinetix(int kind) { return kind_sets::spinetix.has(kind); }
int TypeIsExl3000(int kind) { return kind_in(kind, {{32, 32}}); }
int TypeIsPagingTransmitter(int kind) { return kind_sets::paging_transmitters.has(kind); }
int TypeIsTickerDisplay(int kind) { return kind_sets::ticker_displays.has(kind); }
int TypeIsLumicasterVirtual(int kind) { return kind_in(kind, {{149, 149}}); }
int TypeIsVirtualPager(int kind) { return kind_sets::virtual_pager.has(kind); }
int TypeIsContactDevice(int kind) { return kind_sets::contact_units.has(kind); }
int TypeIsXMLInput(int kind) { return kind_sets::xml_input.has(kind); }
int TypeIsSerialInput(int kind) { return kind_sets::serial_inputs.has(kind); }
int TypeIsOmnilert(int kind) { return kind_sets::omnilert.has(kind); }
int TypeIsTrinitySoundReceiver(int kind) { return kind_sets::trinity_sound_receiver.has(kind); }
int TypeIsAllowQuenat(int kind) { return kind_sets::allow_quenat.has(kind); }
int TypeIsEaglDetector(int kind) { return kind_sets::eagl_detector.has(kind); }
int TypeIsTapInput(int kind) { return kind_sets::tap_inputs.has(kind); }
int TypeIsEmailInput(int kind) { return kind_in(kind, {{257, 258}}); }
int TypeIsRemoteAppliance(int kind) { return kind_sets::remote_appliance.has(kind); }
int TypeIsLinePrinter(int kind) { return kind_in(kind, {{267, 268}}); }
int TypeIsSonitor(int kind) { return kind_sets::sonitor.has(kind); }
int TypeIsSoundMeter(int kind) { return kind_sets::sound_meters.has(kind); }
int TypeIsCamera(int kind) { return kind_sets::cameras.has(kind); }
int TypeIsVoiceDevice(int kind) { return kind_in(kind, {{198, 201}, {204, 204}, {210, 213}}); }
// clang-format on

int TypeIsSignagePlatform(int kind) {
    return TypeIsBrightsign(kind) || TypeIsMagicInfo(kind) || TypeIsNavori(kind) ||
                   TypeIsOnelan(kind) || TypeIsRyarc(kind) || TypeIsScreenCloud(kind) ||
                   TypeIsSignagelive(kind) || TypeIsSpinetix(kind)
               ? 1
               : 0;
}

int TypeIsFileTransferDevice(int kind) {
    return TypeIsSchoolMessenger(kind);
}

int TypeIsDisabledKindA(int) {
    return 0;
}
int TypeIsDisabledKindB(int) {
    return 0;
}

int TypeIsTextSign(int kind) {
    return TypeIsHX(kind) || TypeIsRssOutput(kind) || TypeIsInova(kind) ||
                   TypeIsDigitalDisplay(kind) || TypeIsIPdisplays(kind) || TypeIsProlite(kind) ||
                   TypeIsBrowserSign(kind) || TypeIsAlgoSignSpeaker(kind) ||
                   TypeIsANDIPSpeakerSign(kind) || TypeIsDaktronics(kind) || TypeIsExl3000(kind)
               ? 1
               : 0;
}

int TypeIsForkedDevice(int kind) {
    if (system_fork_devices()) return 1;
    if (TypeIsXMLInput(kind) || TypeIsSerialInput(kind) || TypeIsAlcatraz(kind) ||
        TypeIsDisabledKindB(kind) || TypeIsEpsonProjector(kind))
        return 1;
    // The row's code decides; an index outside the searchable rows has the empty code.
    if (system_fork_all_signs() && HardwareIsSign(HardwareKindCode(nullptr, kind))) return 1;
    // RSS FEEDI, ACU, DR IBOOT, the sound meters, the paging transmitters and the
    // wireless receivers (not the EN4080, 322).
    return kind_in(
        kind, {{52, 52}, {157, 157}, {220, 220}, {240, 241}, {292, 296}, {321, 321}, {323, 325}});
}

// clang-format off
int TypeIsNodeContactOutput(int kind) {
    return kind_in(kind, {{51, 51}, {217, 217}, {219, 220}, {223, 223}, {226, 226}, {229, 229},
                          {231, 232}, {235, 235}, {238, 239}});
}
int TypeIsPolledContactInput(int kind) {
    return kind_in(kind, {{221, 222}, {224, 225}, {227, 228}, {231, 234}, {236, 237}});
}
int TypeIsContactPollingDevice(int kind) {
    return kind_in(kind, {{216, 218}, {221, 229}, {231, 234}, {236, 237}});
}
int TypeIsMoxaInput(int kind) { return kind_in(kind, {{233, 234}, {236, 237}}); }
int TypeIsMoxaRelay(int kind) { return kind_in(kind, {{236, 238}}); }
int TypeIsDataprobeOutput(int kind) {
    return kind_in(kind, {{220, 220}, {223, 223}, {226, 226}, {229, 229}});
}
int TypeIsNetworkContactUnit(int kind) { return kind_in(kind, {{220, 229}, {231, 238}}); }
int TypeIsLumicasterPlayer(int kind) { return kind_in(kind, {{145, 145}, {147, 149}}); }
int TypeIsLumicasterMachine(int kind) { return kind_in(kind, {{145, 145}, {147, 148}}); }
int TypeIsPictureCallKind(int kind) {
    return kind_in(kind, {{6, 6}, {9, 23}, {157, 157}, {338, 338}});
}
int TypeIsVirtualOrNetworkDisplay(int kind) {
    return kind_in(kind, {{117, 129}, {136, 136}, {145, 148}, {150, 150}, {153, 156}, {253, 253},
                          {314, 314}});
}
// clang-format on

int TypeIsAdaptiveSign(int kind) {
    return TypeIsAlphaSign(kind) || TypeIsBetaBrite(kind) ? 1 : 0;
}

int TypeIsClockSetSkipped(int kind) {
    return kind_in(kind, {{41, 41}, {117, 120}, {122, 128}, {253, 253}}) ||
                   TypeIsRapidResponse(kind)
               ? 1
               : 0;
}

int TypeIsWirelessTransmitter(int kind) {
    return kind_sets::wireless_transmitters.has(kind);
}

// clang-format off
int TypeIsNumberedWirelessButton(int kind) { return kind_in(kind, {{327, 330}}); }
int TypeIsAndIpContactUnit(int kind) { return kind_in(kind, {{49, 51}}); }
int TypeIsWiredContactUnit(int kind) { return kind_in(kind, {{216, 219}}); }
int TypeIsDataprobeUnit(int kind) { return kind_in(kind, {{220, 229}}); }
int TypeIsIpioUnit(int kind) { return kind_in(kind, {{221, 229}}); }
int TypeIsAvigilonOrMoxaUnit(int kind) { return kind_in(kind, {{231, 238}}); }
int TypeIsContactPassUnit(int kind) { return kind_in(kind, {{218, 237}}); }
int TypeIsAlertIntervalOnly(int kind) {
    return kind_in(kind, {{49, 51}, {143, 143}, {216, 219}, {221, 229}, {231, 238}, {263, 264}});
}
int TypeIsAlphaEclipseOrASeries(int kind) { return kind_in(kind, {{21, 23}}); }
int TypeIsAlphaSmallPicture(int kind) { return kind_in(kind, {{9, 11}}); }
int TypeIsAlphaMediumPicture(int kind) { return kind_in(kind, {{12, 16}}); }
int TypeIsAlphaLargePicture(int kind) { return kind_in(kind, {{17, 20}}); }
int TypeIsTickerOrPlayerDisplay(int kind) {
    return kind_in(kind, {{121, 121}, {136, 136}, {145, 148}, {155, 155}});
}
int TypeIsServerAddressClient(int kind) {
    return kind_in(kind, {{34, 34}, {136, 136}, {139, 140}, {143, 143}, {145, 148}});
}
int TypeIsDisplayControlPortN81(int kind) {
    return kind_in(kind, {{341, 352}, {355, 364}, {369, 374}, {377, 380}});
}
int TypeIsConnectedWithoutPort(int kind) { return kind_in(kind, {{53, 53}, {117, 128}}); }
int TypeIsPortlessDevice(int kind) {
    return kind_in(kind, {{137, 138}, {150, 150}, {162, 162}, {241, 241}, {253, 254}, {280, 280},
                          {289, 289}, {315, 315}});
}
// clang-format on

int TypeIsNoticeTextSign(int kind) {
    return TypeIsTextSign(kind) || TypeIsRcdSign(kind) ? 1 : 0;
}

namespace {

constexpr KindPredicate kLostNoticeClasses[kLostNoticeClassCount] = {
    TypeIsBetaBrite, TypeIsAlphaSign,   TypeIsTickerDisplay,
    TypeIsPhoenix,   TypeIsPhoenix5010, TypeIsNoticeTextSign,
};

}  // namespace

KindPredicate LostNoticeClass(int index) {
    return index >= 0 && index < kLostNoticeClassCount ? kLostNoticeClasses[index] : nullptr;
}

int LostNoticeClassOf(int kind) {
    for (int c = 0; c < kLostNoticeClassCount; ++c)
        if (kLostNoticeClasses[c](kind)) return c;
    return -1;
}

namespace {

struct AlertSpans {
    KindAlert alert;
    std::initializer_list<kind_span> kinds;
};

// The classes by kind; the sign spans are the sign kinds of the table.
const AlertSpans kAlertSpans[] = {
    {KindAlert::sign, {{2, 24}, {26, 41}, {44, 44}, {52, 53}, {117, 128}, {130, 136}, {153, 156}}},
    {KindAlert::pa_ip, {{42, 43}, {45, 46}, {48, 48}, {115, 116}}},
    {KindAlert::digital_relay, {{49, 51}, {214, 215}, {218, 219}, {221, 229}, {231, 238}}},
    {KindAlert::projector, {{54, 54}}},
    {KindAlert::camera, {{56, 113}}},
    {KindAlert::audio_visual_pa, {{139, 139}}},
    {KindAlert::two_way_radio, {{140, 140}}},
    {KindAlert::fire_panel_control, {{141, 143}}},
    {KindAlert::contact_closure, {{144, 144}, {216, 217}, {239, 239}}},
    {KindAlert::lumicaster, {{145, 148}}},
    {KindAlert::lumicast_control_pad, {{150, 150}}},
    {KindAlert::audio_streaming, {{151, 152}}},
    {KindAlert::acu_or_ccu, {{157, 158}}},
    {KindAlert::school_messenger, {{161, 161}}},
    {KindAlert::alcatraz, {{162, 162}}},
    {KindAlert::eagl_detector, {{196, 196}}},
    {KindAlert::iboot, {{220, 220}}},
    {KindAlert::sound_meter, {{240, 241}}},
    {KindAlert::mutualink, {{253, 253}}},
    {KindAlert::rapid_response, {{254, 254}}},
    {KindAlert::xml_input, {{259, 259}}},
    {KindAlert::rs232_input, {{260, 262}}},
    {KindAlert::fire_panel_input, {{263, 264}}},
    {KindAlert::line_printer, {{267, 268}}},
    {KindAlert::smdr, {{274, 274}}},
    {KindAlert::shooter_detect, {{279, 279}}},
    {KindAlert::sonitor, {{280, 280}}},
    {KindAlert::trinity_sound, {{286, 286}}},
    {KindAlert::omnilert, {{288, 288}}},
    {KindAlert::transmitter, {{292, 296}}},
    {KindAlert::button_receiver, {{321, 325}}},
    {KindAlert::lumicaster_lcd, {{341, 356}, {363, 366}, {369, 372}}},
};

}  // namespace

KindAlert KindAlertOf(int kind) {
    for (const AlertSpans& a : kAlertSpans)
        if (kind_in(kind, a.kinds)) return a.alert;
    return KindAlert::none;
}
