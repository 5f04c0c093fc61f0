// Kind-index predicates: each accepts exactly the kinds listed for it, given
// here by index and by code; the codes are looked up in the kind table so the
// two spellings must agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "database/tables/devices/device_kinds.h"
#include "devices/kind_predicates.h"
#include "devices/type_predicates.h"
#include "tests/devices/kind_rows.h"
#include "tests/support/temp_root.h"

namespace {

using devicetest::rows_of;

std::set<int> kinds_of_codes(const std::string& codes) {
    std::set<int> out;
    size_t at = 0;
    while (at <= codes.size()) {
        size_t bar = codes.find('|', at);
        if (bar == std::string::npos) bar = codes.size();
        const std::string code = codes.substr(at, bar - at);
        const unsigned kind = HardwareKindIndex(code.c_str());
        EXPECT_NE(kind, 0u) << "unknown code '" << code << "'";
        out.insert(static_cast<int>(kind));
        at = bar + 1;
    }
    return out;
}

using IndexPredicate = int (*)(int);

struct Accepts {
    const char* name;
    IndexPredicate predicate;
    const char* rows;
    const char* codes;  // separated by "|"; leading blanks are part of the code
};

const Accepts kAccepts[] = {
    {"TypeIsACU", TypeIsACU, "157", "ACU"},
    {"TypeIsAlcatraz", TypeIsAlcatraz, "162", "ALCATRAZ"},
    {"TypeIsAlgoSignSpeaker", TypeIsAlgoSignSpeaker, "44", "ALGO SNSP"},
    {"TypeIsAlphaSign", TypeIsAlphaSign, "6,11-23",
     "ALPHA BIG|ALPHA PPD|ALPHA4080C|ALPHA4120C|ALPHA4160C|ALPHA4200C|ALPHA4240C|ALPHA7080C|"
     "ALPHA7120C|ALPHA7160C|ALPHA7200C|ALPHAECLIP|ASERIES|ASERIESRED"},
    {"TypeIsAsciiSign", TypeIsAsciiSign, "265-266", " S232 OUT| S232 OUTH"},
    {"TypeIsBetaBrite", TypeIsBetaBrite, "2-5,7-10,338",
     "BETA-BRITE|BETA-32K|BETADIRECT|BETA-W|ALPHA215C|ALPHA220C|ALPHA320C|ALPHA330C|BETA--TEST"},
    {"TypeIsBrightsign", TypeIsBrightsign, "117", "BRIGHTSIGN"},
    {"TypeIsBrowserSign", TypeIsBrowserSign, "154-156", "BROWSSIGNF|BROWSSIGNT|OPERATOR C"},
    {"TypeIsColorCell", TypeIsColorCell, "339", "COLOR-CELL"},
    {"TypeIsRcdSign", TypeIsRcdSign, "29-31", "RC880|RC8196|RC8200"},
    {"TypeIsDaktronics", TypeIsDaktronics, "33", " DAK GAL"},
    {"TypeIsDigitalDisplay", TypeIsDigitalDisplay, "35-36", "DDSBS15 SN|DDSBS20 SN"},
    {"TypeIsDigitalSignage", TypeIsDigitalSignage, "118", "DIGITALS"},
    {"TypeIsEaCapOutput", TypeIsEaCapOutput, "128", "EA-CAP OUT"},
    {"TypeIsEpsonProjector", TypeIsEpsonProjector, "54", "EPSON PROJ"},
    {"TypeIsExternalStrobe", TypeIsExternalStrobe, "270", "EXTN STROB"},
    {"TypeIsFireVoiceEvacSip", TypeIsFireVoiceEvacSip, "141-142", "MMFIRESIP|MMFIREAND"},
    {"TypeIsHX", TypeIsHX, "130", " HX"},
    {"TypeIsIPdisplays", TypeIsIPdisplays, "37-40", "IPD16X60|IPD16X96|IPD24X60|IPD24X96"},
    {"TypeIsANDIPSpeakerSign", TypeIsANDIPSpeakerSign, "41", "AND IP SGN"},
    {"TypeIsInova", TypeIsInova, "34", "INOVA SIGN"},
    {"TypeIsWirelessReceiver", TypeIsWirelessReceiver, "321,323-325",
     "ECHOS RECV|ECHOS 6040|ECHOS 6080|FA403 RECV"},
    {"TypeIsQRVDigitalSign", TypeIsQRVDigitalSign, "119", "QRV DS GEN"},
    {"TypeIsMagicInfo", TypeIsMagicInfo, "120", "MAGICINFO"},
    {"TypeIsLumicasterKeypad", TypeIsLumicasterKeypad, "150", "MMKEYPAD"},
    {"TypeIsLumicaster", TypeIsLumicaster, "119,145,147,148", "QRV DS GEN|MMPC|MMPCMOBILE| MPCTVC"},
    {"TypeIsMutualink", TypeIsMutualink, "253", "MUTUALINK"},
    {"TypeIsNavori", TypeIsNavori, "122", "NAVORI"},
    {"TypeIsOnelan", TypeIsOnelan, "123", "ONELAN"},
    {"TypeIsPhoenix", TypeIsPhoenix, "26-27", "PHOENX3035|PHOENX4045"},
    {"TypeIsPhoenix5010", TypeIsPhoenix5010, "28", "PHOENX5010"},
    {"TypeIsProlite", TypeIsProlite, "131-135",
     "PROL TCII|PRXP 2020|PRXP 3014|SUNBUSTER|PROL REACT"},
    {"TypeIsRssOutput", TypeIsRssOutput, "53", "RSS FEEDO"},
    {"TypeIsRapidResponse", TypeIsRapidResponse, "254", "RAPIDRESP"},
    {"TypeIsRyarc", TypeIsRyarc, "124", "RYARC"},
    {"TypeIsSmdrInput", TypeIsSmdrInput, "274", "SMDR IN"},
    {"TypeIsSchoolMessenger", TypeIsSchoolMessenger, "161", "SCHLM SFTP"},
    {"TypeIsScreenCloud", TypeIsScreenCloud, "125", "SCREENCLD"},
    {"TypeIsSignagelive", TypeIsSignagelive, "126", "SIGN LIVE"},
    {"TypeIsSpinetix", TypeIsSpinetix, "127", "SPINETIX"},
    {"TypeIsExl3000", TypeIsExl3000, "32", "EXL-3000"},
    {"TypeIsPagingTransmitter", TypeIsPagingTransmitter, "292-296",
     "JTECH TRN|MOTOR TRNS|MOTOR TRNM|POCSAG TRN|TNPP"},
    {"TypeIsTickerDisplay", TypeIsTickerDisplay, "121,136,146", "MAGICINFOT|VIRTL SIGN|MMVANTREL"},
    {"TypeIsLumicasterVirtual", TypeIsLumicasterVirtual, "149", " MPVIRTUAL"},
    {"TypeIsVirtualPager", TypeIsVirtualPager, "314", "VIRTL PAGE"},
    {"TypeIsContactDevice", TypeIsContactDevice, "49-51,214-229,231-239",
     "AND IP BN|AND IP IN|AND IP OUT|AIPHONECCI|AIPHONECCO|WIRED CC|WIRED CC O|WIRED DR I|"
     "WIRED DR|DR IBOOT|DR IPIO2 I|DR IPIO2 T|DR IPIO2 O|DR IPIO8 I|DR IPIO8 T|DR IPIO8 O|"
     "DR IPIO16I|DR IPIO16T|DR IPIO16O|DD AVIIACM|DD AVIOACM|DD MOXAIN|DD MOXAINT|DD MOXAOUT|"
     "DR MOXAIN|DR MOXAINT|DR MOXAOUT|WIRED CC M"},
    {"TypeIsTextSign", TypeIsTextSign, "130,53,34,35,36,37-40,131-135,154-156,44,41,33,32",
     " HX|RSS FEEDO|INOVA SIGN|DDSBS15 SN|DDSBS20 SN|IPD16X60|IPD16X96|IPD24X60|IPD24X96|"
     "PROL TCII|PRXP 2020|PRXP 3014|SUNBUSTER|PROL REACT|BROWSSIGNF|BROWSSIGNT|OPERATOR C|"
     "ALGO SNSP|AND IP SGN| DAK GAL|EXL-3000"},
    // The engine's input, receiver and device-class predicates.
    {"TypeIsXMLInput", TypeIsXMLInput, "259", "XML"},
    {"TypeIsSerialInput", TypeIsSerialInput, "260-264,279,280,289",
     "RS232TOCSV|RS232 IN|RS232 IN H|FIREP IN|FIREP IN H|SHOOTER DT|SONITOR|SOUNDINTEL"},
    {"TypeIsOmnilert", TypeIsOmnilert, "287", "OMNILERTR"},
    {"TypeIsTrinitySoundReceiver", TypeIsTrinitySoundReceiver, "285", "TGSA"},
    {"TypeIsAllowQuenat", TypeIsAllowQuenat, "271", "ALW QUENAT"},
    {"TypeIsEaglDetector", TypeIsEaglDetector, "196", "EAGL DET"},
    {"TypeIsTapInput", TypeIsTapInput, "316-317", "TAP MODEM|TAP DIRECT"},
    {"TypeIsEmailInput", TypeIsEmailInput, "257-258", "EMAIL IN B|EMAIL IN S"},
    {"TypeIsSignagePlatform", TypeIsSignagePlatform, "117,120,122-127",
     "BRIGHTSIGN|MAGICINFO|NAVORI|ONELAN|RYARC|SCREENCLD|SIGN LIVE|SPINETIX"},
    {"TypeIsRemoteAppliance", TypeIsRemoteAppliance, "290", " EMOTE APL"},
    {"TypeIsLinePrinter", TypeIsLinePrinter, "267-268", "PRINT OUT|PRINT OUTH"},
    {"TypeIsSonitor", TypeIsSonitor, "280", "SONITOR"},
    {"TypeIsSoundMeter", TypeIsSoundMeter, "240-241", "SOUND 6701|SOUND IPS"},
    {"TypeIsVoiceDevice", TypeIsVoiceDevice, "198-201,204,210-213",
     "SOUNDCARD|VOICE PORT|VOICEINOUT|VOICE SERV|DIRECTLINE|DAH TRUNK|SIP TRUNK|IAX2 TRUNK|"
     "H323 TRUNK"},
    {"TypeIsFileTransferDevice", TypeIsFileTransferDevice, "161", "SCHLM SFTP"},
};

std::set<int> accepted_by(IndexPredicate predicate) {
    std::set<int> out;
    for (int k = -5; k < DEVICE_KIND_COUNT + 5; ++k)
        if (predicate(k)) out.insert(k);
    return out;
}

TEST(TypePredicates, EachAcceptsExactlyItsKinds) {
    for (const Accepts& a : kAccepts) {
        EXPECT_EQ(accepted_by(a.predicate), rows_of(a.rows)) << a.name;
        EXPECT_EQ(kinds_of_codes(a.codes), rows_of(a.rows)) << a.name;
        for (int k : {0, -1, -2147483647 - 1, 2147483647, 340, 386, 100000})
            EXPECT_EQ(a.predicate(k), 0) << a.name << " " << k;
    }
}

// The engine's private kind sets, copied as they stood before their public
// predicates were made: each public predicate must answer as its copy does for
// every kind, so a caller can move to it without a change of behaviour.
namespace before {

bool BannerIsContactOutputKind(int kind) {  // engine/ports/contact_outputs.cpp
    switch (kind) {
        case 51:
        case 217:
        case 219:
        case 220:
        case 223:
        case 226:
        case 229:
        case 231:
        case 232:
        case 235:
        case 238:
        case 239:
            return true;
        default:
            return false;
    }
}
bool is_contact_input(int kind) {  // engine/node/input_polling.cpp
    switch (kind) {
        case 221:
        case 222:
        case 224:
        case 225:
        case 227:
        case 228:
        case 231:
        case 232:
        case 233:
        case 234:
        case 236:
        case 237:
            return true;
        default:
            return false;
    }
}
bool is_contact_kind(int kind) {  // engine/node/hardware_sync.cpp
    switch (kind) {
        case 216:
        case 217:
        case 218:
        case 221:
        case 222:
        case 223:
        case 224:
        case 225:
        case 226:
        case 227:
        case 228:
        case 229:
        case 231:
        case 232:
        case 233:
        case 234:
        case 236:
        case 237:
            return true;
        default:
            return false;
    }
}
bool is_moxa_input(int kind) {  // engine/node/input_polling.cpp
    return kind == 233 || kind == 234 || kind == 236 || kind == 237;
}
bool is_moxa_relay(int kind) {  // engine/ports/contact_modules.cpp
    return kind == 236 || kind == 237 || kind == 238;
}
bool is_dataprobe_output(int kind) {  // engine/ports/contact_outputs.cpp
    return kind == 220 || kind == 223 || kind == 226 || kind == 229;
}
bool network_contact_unit(int kind) {  // engine/inputs/monitor_command.cpp, server_monitors.cpp
    return (kind >= 220 && kind <= 229) || (kind >= 231 && kind <= 238);
}
bool is_media_player(int kind) {  // engine/sign/node_delivery.cpp
    return kind == 145 || kind == 147 || kind == 148 || kind == 149;
}
bool lumicaster_machine(int kind) {  // kiosk_browser, device_list_build, device_lookups
    return kind == 145 || kind == 147 || kind == 148;
}
bool picture_call_kind(int kind) {  // engine/text/sign_codes.cpp
    return kind == 6 || (kind >= 9 && kind <= 23) || kind == 157 || kind == 338;
}
bool adaptive_frame_kind(int kind) {  // engine/text/sign_buffers.cpp
    return (kind >= 2 && kind <= 23) || kind == 338;
}
bool virtual_or_network_display(int kind) {  // engine/hardware/hardware_list.cpp
    return (kind >= 117 && kind <= 129) || kind == 136 || (kind >= 145 && kind <= 148) ||
           kind == 150 || (kind >= 153 && kind <= 156) || kind == 253 || kind == 314;
}
bool clock_set_skipped(int kind) {  // commands/loop/server_housekeeping.cpp
    return (kind >= 117 && kind <= 120) || (kind >= 122 && kind <= 128) || kind == 253 ||
           TypeIsRapidResponse(kind) || kind == 41;
}
bool is_ticker(int kind) {  // engine/messaging/display_checks.cpp, engine/sign/node_delivery.cpp
    return kind == 121 || kind == 136 || kind == 146;
}
bool serial_mode_n81_port(int kind) {  // engine/ports/device_ports.cpp, serial_mode
    return (kind >= 341 && kind <= 352) || (kind >= 355 && kind <= 364) ||
           (kind >= 369 && kind <= 374) || (kind >= 377 && kind <= 380);
}
bool reported_connected(int kind) {  // engine/ports/device_ports.cpp, BannerOpenPort
    return (kind >= 117 && kind <= 120) || (kind >= 122 && kind <= 128) || kind == 53 ||
           kind == 121;
}
bool opens_no_port(int kind) {  // engine/ports/device_ports.cpp, BannerOpenPort
    return kind == 137 || kind == 138 || kind == 150 || kind == 162 || kind == 241 || kind == 253 ||
           kind == 254 || kind == 280 || kind == 289 || kind == 315;
}
bool digital_relay_read(int kind) {  // engine/ports/device_ports.cpp, network_setup
    return kind >= 216 && kind <= 219;
}
bool set_up_by_connect(int kind) {  // engine/ports/device_ports.cpp, network_setup
    return kind >= 220 && kind <= 238;
}
bool socket_per_request(int kind) {  // device_ports.cpp, contact_outputs.cpp
    return kind >= 231 && kind <= 238;
}
bool has_ticker_device(int k) {  // engine/hardware/device_list.cpp, BannerNodeHasTickerDevice
    return k == 121 || k == 136 || (k >= 145 && k <= 148) || k == 155;
}
bool camera_group(int k) {  // engine/hardware/device_list_build.cpp
    return k >= 56 && k <= 113;
}
bool ipio_between(int k) {  // engine/hardware/device_list_build.cpp, kind_between
    return k && k >= 221 && k <= 229;
}
bool escaping_wanted(int k) {  // drivers/paging/transmitter_paging.cpp
    return (k >= 2 && k <= 23) || k == 157 || k == 338;
}
bool alert_gate_exempt(int kind) {  // engine/hardware/device_status.cpp
    return (kind >= 49 && kind <= 51) || kind == 143 || (kind >= 216 && kind <= 219) ||
           (kind >= 221 && kind <= 229) || (kind >= 231 && kind <= 238) ||
           (kind >= 263 && kind <= 264);
}
bool and_ip_unit(int kind) {  // engine/inputs/monitor_command.cpp, server_monitors.cpp
    return kind >= 49 && kind <= 51;
}
bool numbered_button(int kind) {  // engine/inputs/server_monitors.cpp, supervise
    return kind >= 327 && kind <= 330;
}
bool supervised_transmitter(int kind) {  // engine/inputs/server_monitors.cpp
    return !(kind < 327 || kind > 335);
}
bool contact_pass(int kind) {  // engine/node/input_polling.cpp
    return !(kind < 218 || kind > 237);
}
bool dataprobe_unit(int kind) {  // engine/ports/contact_outputs.cpp
    return kind >= 220 && kind <= 229;
}
bool ipio_unit(int kind) {  // engine/ports/contact_outputs.cpp
    return kind >= 221 && kind <= 229;
}
bool eclipse_or_a_series(int kind) {  // engine/sign/message_slots.cpp, sign_clear.cpp
    return kind >= 21 && kind <= 23;
}
bool small_picture(int kind) {  // engine/text/sign_codes.cpp (with the ACU and 338 beside it)
    return kind >= 9 && kind <= 11;
}
bool medium_picture(int kind) {  // engine/text/sign_codes.cpp
    return kind >= 12 && kind <= 16;
}
bool large_picture(int kind) {  // engine/text/sign_codes.cpp
    return kind >= 17 && kind <= 20;
}
bool picture_written(int kind) {  // engine/text/sign_codes.cpp
    return (kind >= 9 && kind <= 20) || kind == 338;
}
bool takes_parameters(int kind) {  // commands/loop/server_inline_clients.cpp
    for (int k : {136, 146, 145, 147, 148, 140, 139, 34, 143})
        if (kind == k) return true;
    return false;
}

// The callers' sets written with the predicates that stand for them now.
int adaptive_or_acu(int k) {
    return TypeIsAdaptiveSign(k) || TypeIsACU(k) ? 1 : 0;
}
int network_unit_or_door(int k) {
    return TypeIsNetworkContactUnit(k) || k == kinds::avigilon_door ? 1 : 0;
}
int pictures_written_now(int k) {
    return TypeIsAlphaSmallPicture(k) || TypeIsAlphaMediumPicture(k) ||
                   TypeIsAlphaLargePicture(k) || k == kinds::beta_brite_test
               ? 1
               : 0;
}

}  // namespace before

TEST(TypePredicates, AnswerAsTheEnginesOwnCopiesDid) {
    const struct {
        const char* name;
        int (*now)(int);
        bool (*old)(int);
    } pairs[] = {
        {"TypeIsNodeContactOutput", TypeIsNodeContactOutput, before::BannerIsContactOutputKind},
        {"TypeIsPolledContactInput", TypeIsPolledContactInput, before::is_contact_input},
        {"TypeIsContactPollingDevice", TypeIsContactPollingDevice, before::is_contact_kind},
        {"TypeIsMoxaInput", TypeIsMoxaInput, before::is_moxa_input},
        {"TypeIsMoxaRelay", TypeIsMoxaRelay, before::is_moxa_relay},
        {"TypeIsDataprobeOutput", TypeIsDataprobeOutput, before::is_dataprobe_output},
        {"TypeIsNetworkContactUnit", TypeIsNetworkContactUnit, before::network_contact_unit},
        {"TypeIsLumicasterPlayer", TypeIsLumicasterPlayer, before::is_media_player},
        {"TypeIsLumicasterMachine", TypeIsLumicasterMachine, before::lumicaster_machine},
        {"TypeIsPictureCallKind", TypeIsPictureCallKind, before::picture_call_kind},
        {"TypeIsAdaptiveSign", TypeIsAdaptiveSign, before::adaptive_frame_kind},
        {"TypeIsVirtualOrNetworkDisplay", TypeIsVirtualOrNetworkDisplay,
         before::virtual_or_network_display},
        {"TypeIsClockSetSkipped", TypeIsClockSetSkipped, before::clock_set_skipped},
        {"TypeIsTickerDisplay", TypeIsTickerDisplay, before::is_ticker},
        {"TypeIsDisplayControlPortN81", TypeIsDisplayControlPortN81, before::serial_mode_n81_port},
        {"TypeIsConnectedWithoutPort", TypeIsConnectedWithoutPort, before::reported_connected},
        {"TypeIsPortlessDevice", TypeIsPortlessDevice, before::opens_no_port},
        {"TypeIsWiredContactUnit", TypeIsWiredContactUnit, before::digital_relay_read},
        {"network unit or door", before::network_unit_or_door, before::set_up_by_connect},
        {"TypeIsAvigilonOrMoxaUnit", TypeIsAvigilonOrMoxaUnit, before::socket_per_request},
        {"TypeIsTickerOrPlayerDisplay", TypeIsTickerOrPlayerDisplay, before::has_ticker_device},
        {"TypeIsCamera", TypeIsCamera, before::camera_group},
        {"TypeIsIpioUnit (build)", TypeIsIpioUnit, before::ipio_between},
        {"adaptive or ACU", before::adaptive_or_acu, before::escaping_wanted},
        {"TypeIsAlertIntervalOnly", TypeIsAlertIntervalOnly, before::alert_gate_exempt},
        {"TypeIsAndIpContactUnit", TypeIsAndIpContactUnit, before::and_ip_unit},
        {"TypeIsNumberedWirelessButton", TypeIsNumberedWirelessButton, before::numbered_button},
        {"TypeIsWirelessTransmitter", TypeIsWirelessTransmitter, before::supervised_transmitter},
        {"TypeIsContactPassUnit", TypeIsContactPassUnit, before::contact_pass},
        {"TypeIsDataprobeUnit", TypeIsDataprobeUnit, before::dataprobe_unit},
        {"TypeIsIpioUnit", TypeIsIpioUnit, before::ipio_unit},
        {"TypeIsAlphaEclipseOrASeries", TypeIsAlphaEclipseOrASeries, before::eclipse_or_a_series},
        {"TypeIsAlphaSmallPicture", TypeIsAlphaSmallPicture, before::small_picture},
        {"TypeIsAlphaMediumPicture", TypeIsAlphaMediumPicture, before::medium_picture},
        {"TypeIsAlphaLargePicture", TypeIsAlphaLargePicture, before::large_picture},
        {"pictures written", before::pictures_written_now, before::picture_written},
        {"TypeIsServerAddressClient", TypeIsServerAddressClient, before::takes_parameters},
    };
    for (const auto& p : pairs) {
        int accepted = 0;
        for (int k = -5; k < DEVICE_KIND_COUNT + 5; ++k) {
            EXPECT_EQ(p.now(k), p.old(k) ? 1 : 0) << p.name << " " << k;
            accepted += p.now(k);
        }
        EXPECT_GT(accepted, 0) << p.name;
        for (int k : {-2147483647 - 1, 2147483647, 100000})
            EXPECT_EQ(p.now(k), 0) << p.name << " " << k;
    }
}

TEST(TypePredicates, CamerasAreEveryCameraKind) {
    EXPECT_EQ(accepted_by(TypeIsCamera), rows_of("56-113"));
    for (int k = 56; k <= 113; ++k)
        EXPECT_EQ(std::string(device_kind_table[k].code).substr(0, 3), "CAM") << k;
}

TEST(TypePredicates, DisabledKindsAreAlwaysFalse) {
    EXPECT_TRUE(accepted_by(TypeIsDisabledKindA).empty());
    EXPECT_TRUE(accepted_by(TypeIsDisabledKindB).empty());
}

TEST(TypePredicates, OverlapsTheEngineReliesOn) {
    EXPECT_EQ(TypeIsQRVDigitalSign(119), 1);
    EXPECT_EQ(TypeIsLumicaster(119), 1);
    EXPECT_EQ(TypeIsTickerDisplay(146), 1);
    EXPECT_EQ(TypeIsLumicaster(146), 0);
    EXPECT_EQ(TypeIsWirelessReceiver(322), 0);
    EXPECT_EQ(TypeIsContactDevice(230), 0);
    EXPECT_EQ(TypeIsContactDevice(214), 1);
    EXPECT_EQ(TypeIsContactDevice(215), 1);
    EXPECT_EQ(TypeIsBetaBrite(338), 1);
}

// Where both families name a kind set, the index form and the code form agree.
TEST(TypePredicates, AgreeWithTheCodeFamily) {
    const struct {
        IndexPredicate by_index;
        int (*by_code)(const char*);
    } pairs[] = {
        {TypeIsACU, HardwareIsACU},
        {TypeIsAlcatraz, HardwareIsAlcatraz},
        {TypeIsAlgoSignSpeaker, HardwareIsAlgoSignSpeaker},
        {TypeIsAsciiSign, HardwareIsAsciiSign},
        {TypeIsBrightsign, HardwareIsBrightsign},
        {TypeIsEpsonProjector, HardwareIsEpsonProjector},
        {TypeIsIPdisplays, HardwareIsIPdisplays},
        {TypeIsInova, HardwareIsInova},
        {TypeIsWirelessReceiver, HardwareIsWirelessReceiver},
        {TypeIsTickerDisplay, HardwareIsTickerDisplay},
        {TypeIsVirtualPager, HardwareIsVirtualPager},
        {TypeIsXMLInput, HardwareIsXMLInput},
        {TypeIsSerialInput, HardwareIsSerialInput},
        {TypeIsOmnilert, HardwareIsOmnilert},
        {TypeIsTrinitySoundReceiver, HardwareIsTrinitySoundReceiver},
        {TypeIsAllowQuenat, HardwareIsAllowQuenat},
        {TypeIsEaglDetector, HardwareIsEaglDetector},
        {TypeIsTapInput, HardwareIsTapInput},
        {TypeIsRemoteAppliance, HardwareIsRemoteAppliance},
        {TypeIsSonitor, HardwareIsSonitor},
        {TypeIsSoundMeter, HardwareIsSoundMeter},
        {TypeIsCamera, HardwareIsCamera},
        {TypeIsSmdrInput, HardwareIsSmdrInput},
        {TypeIsSchoolMessenger, HardwareIsSchoolMessenger},
    };
    for (const auto& p : pairs)
        for (int k = 0; k < DEVICE_KIND_SEARCH_END; ++k)
            EXPECT_EQ(p.by_index(k), p.by_code(device_kind_table[k].code)) << k;
}

TEST(TypePredicates, ForkedDeviceWithDefaultSwitches) {
    testsupport::TempRoot root;
    std::set<int> want = rows_of(
        "259,260-264,279,280,289,162,54,52,157,220,240,241,292-296,321,"
        "323,324,325");
    for (int k = 0; k < DEVICE_KIND_SEARCH_END; ++k)
        if (HardwareIsSign(device_kind_table[k].code)) want.insert(k);
    EXPECT_EQ(accepted_by(TypeIsForkedDevice), want);
    EXPECT_EQ(TypeIsForkedDevice(322), 0);
    EXPECT_EQ(TypeIsForkedDevice(0), 0);
}

TEST(TypePredicatesDeathTest, ForkedDeviceFollowsTheSwitches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::DeathTestRoot root;
    EXPECT_EXIT(
        {
            root->write("home/tollgar/tollgar.cfg", "FORK_ALL_SIGNS 0\n");
            const bool ok = TypeIsForkedDevice(2) == 0 && TypeIsForkedDevice(157) == 1 &&
                            TypeIsForkedDevice(54) == 1 && TypeIsForkedDevice(136) == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            root->write("home/tollgar/tollgar.cfg", "FORK_DEVICES 1\n");
            bool ok = TypeIsForkedDevice(0) == 1 && TypeIsForkedDevice(-7) == 1;
            root->write("home/tollgar/tollgar.cfg", "FORK_DEVICES 0\n");
            ok = ok && TypeIsForkedDevice(1) == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
