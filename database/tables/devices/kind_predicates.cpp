// Kind-code predicates. Each is written as the kind rows it accepts, or reads
// the set of the kinds table (kind_sets.h) that the index predicate of its name
// reads too; a text matches a row only when it equals the row's stored code
// exactly.
#include "database/tables/devices/kind_predicates.h"

#include <cstring>
#include <initializer_list>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
#include "database/tables/devices/kind_sets.h"

namespace {

struct kind_span {
    int first;
    int last;
};

// Row of the searchable table whose code equals the text exactly; 0 when none.
// Blank placeholder rows come back as 0 too, and no predicate accepts row 0.
int exact_kind(const char* code) {
    if (!code || std::strlen(code) != 10) return 0;
    for (int row = 1; row < DEVICE_KIND_SEARCH_END; ++row) {
        if (std::memcmp(code, device_kind_table[row].code, 10) == 0) return row;
    }
    return 0;
}

int kind_code_in(const char* code, std::initializer_list<kind_span> spans) {
    const int kind = exact_kind(code);
    if (kind <= 0) return 0;
    for (const kind_span& s : spans) {
        if (kind >= s.first && kind <= s.last) return 1;
    }
    return 0;
}

// A kind a family module added as a sign (device_kinds.h), by its exact code.
int added_sign(const char* code) {
    return code && std::strlen(code) == 10 && device_kind_added_sign(int(HardwareKindIndex(code)))
               ? 1
               : 0;
}

}  // namespace

// clang-format off
int HardwareIsPager(const char* code) { return kind_code_in(code, {{300, 300}}); }
int HardwareIsNumericPager(const char* code) { return kind_code_in(code, {{301, 301}, {303, 303}}); }
int HardwareIsTextPager(const char* code) { return kind_code_in(code, {{302, 302}, {304, 312}, {314, 314}}); }
int HardwareIsVirtualPager(const char* code) { return kind_sets::virtual_pager.has(exact_kind(code)); }
int HardwareIsAvigilonDoor(const char* code) { return kind_code_in(code, {{230, 230}}); }
int HardwareIsEaglDetector(const char* code) { return kind_sets::eagl_detector.has(exact_kind(code)); }
int HardwareIsAvigilonContact(const char* code) { return kind_code_in(code, {{231, 232}}); }
int HardwareIsTOAN8000(const char* code) { return kind_code_in(code, {{47, 47}}); }
int HardwareIsZeroEyes(const char* code) { return kind_code_in(code, {{193, 194}}); }
int HardwareIsHotKey(const char* code) { return kind_code_in(code, {{138, 138}}); }
int HardwareIsIdenticard(const char* code) { return kind_code_in(code, {{255, 256}}); }
int HardwareIsSonitor(const char* code) { return kind_sets::sonitor.has(exact_kind(code)); }
int HardwareIsOmnilert(const char* code) { return kind_sets::omnilert.has(exact_kind(code)); }
int HardwareIsHallbeckReceiver(const char* code) { return kind_code_in(code, {{283, 283}}); }
int HardwareIsTrinitySoundReceiver(const char* code) { return kind_sets::trinity_sound_receiver.has(exact_kind(code)); }
int HardwareIsDoorController(const char* code) { return kind_code_in(code, {{160, 160}}); }
int HardwareIsBACnet(const char* code) { return kind_code_in(code, {{242, 252}}); }
int HardwareIsSecondaryServer(const char* code) { return kind_code_in(code, {{159, 159}}); }
int HardwareIsAlcatraz(const char* code) { return kind_sets::alcatraz.has(exact_kind(code)); }
int HardwareIsSchoolMessenger(const char* code) { return kind_sets::school_messenger.has(exact_kind(code)); }
int HardwareIsAllowQuenat(const char* code) { return kind_sets::allow_quenat.has(exact_kind(code)); }
int HardwareIsSignagePlatform(const char* code) { return kind_code_in(code, {{117, 120}, {122, 127}}); }
int HardwareIsRapidResponse(const char* code) { return kind_sets::rapid_response.has(exact_kind(code)); }
int HardwareIsRemoteAppliance(const char* code) { return kind_sets::remote_appliance.has(exact_kind(code)); }
int HardwareIsFileMonitor(const char* code) { return kind_code_in(code, {{137, 137}}); }
int HardwareIsIPRangeGroup(const char* code) { return kind_code_in(code, {{275, 275}}); }
int HardwareIsTextMatchGroup(const char* code) { return kind_code_in(code, {{276, 276}}); }
int HardwareIsDoorMatchGroup(const char* code) { return kind_code_in(code, {{277, 277}}); }
int HardwareIsContactDevice(const char* code) { return kind_sets::contact_units_and_fire_contact.has(exact_kind(code)); }
int HardwareIsSoundMeter(const char* code) { return kind_sets::sound_meters.has(exact_kind(code)); }
int HardwareIsSoundCard(const char* code) { return kind_code_in(code, {{198, 198}}); }
int HardwareIsTwitter(const char* code) { return kind_code_in(code, {{313, 313}}); }
int HardwareIsSNPPInput(const char* code) { return kind_code_in(code, {{318, 318}}); }
int HardwareIsEpsonProjector(const char* code) { return kind_sets::epson_projector.has(exact_kind(code)); }
int HardwareIsTAPModem(const char* code) { return kind_code_in(code, {{316, 316}}); }
int HardwareIsFireExtinguisher(const char* code) { return kind_code_in(code, {{186, 186}}); }
int HardwareIsIPPhone(const char* code) { return kind_code_in(code, {{205, 208}}); }
int HardwareIsCamera(const char* code) { return kind_sets::cameras.has(exact_kind(code)); }
int HardwareIsRTSPCamera(const char* code) { return kind_code_in(code, {{57, 57}, {60, 60}, {67, 67}, {71, 71}, {73, 73}, {75, 75}, {77, 77}, {79, 79}, {83, 83}, {85, 85}, {87, 87}, {89, 89}, {91, 91}, {93, 93}, {97, 97}, {99, 99}, {101, 101}, {103, 103}, {105, 105}, {107, 107}, {109, 109}, {111, 111}, {113, 113}}); }
int HardwareIsCameraGroup(const char* code) { return kind_code_in(code, {{114, 114}}); }
int HardwareIsPhoneGroup(const char* code) { return kind_code_in(code, {{209, 209}}); }
int HardwareIsMobileApp(const char* code) { return kind_code_in(code, {{299, 299}}); }
int HardwareIsAudioStreamer(const char* code) { return kind_code_in(code, {{151, 152}}); }
int HardwareIsEmailInputBody(const char* code) { return kind_code_in(code, {{257, 257}}); }
int HardwareIsEmailInputSubject(const char* code) { return kind_code_in(code, {{258, 258}}); }
int HardwareIsRSSFeed(const char* code) { return kind_code_in(code, {{52, 53}}); }
int HardwareIsIPSpeaker(const char* code) { return kind_code_in(code, {{42, 43}, {45, 46}, {48, 48}, {115, 116}}); }
int HardwareIsInova(const char* code) { return kind_sets::inova.has(exact_kind(code)); }
int HardwareIsIPdisplays(const char* code) { return kind_sets::ip_displays.has(exact_kind(code)); }
int HardwareIsANDIPSpeakerSign(const char* code) { return kind_sets::and_ip_speaker_sign.has(exact_kind(code)); }
int HardwareIsAlgoSpeaker(const char* code) { return kind_code_in(code, {{43, 44}}); }
int HardwareIsAlgoSignSpeaker(const char* code) { return kind_sets::algo_sign_speaker.has(exact_kind(code)); }
int HardwareIsVoiceLine(const char* code) { return kind_code_in(code, {{198, 201}, {204, 204}, {210, 213}}); }
int HardwareIsTAPDevice(const char* code) { return kind_code_in(code, {{293, 294}, {315, 317}}); }
int HardwareIsTapInput(const char* code) { return kind_sets::tap_inputs.has(exact_kind(code)); }
int HardwareIsXMLInput(const char* code) { return kind_sets::xml_input.has(exact_kind(code)); }
int HardwareIsSerialInput(const char* code) { return kind_sets::serial_inputs.has(exact_kind(code)); }
int HardwareIsEACAP(const char* code) { return kind_code_in(code, {{128, 129}}); }
int HardwareIsBrightsign(const char* code) { return kind_sets::brightsign.has(exact_kind(code)); }
int HardwareIsDigitalSignage(const char* code) { return kind_sets::digital_signage.has(exact_kind(code)); }
int HardwareIsQRVDigitalSign(const char* code) { return kind_sets::qrv_digital_sign.has(exact_kind(code)); }
int HardwareIsMagicInfo(const char* code) { return kind_sets::magicinfo.has(exact_kind(code)); }
int HardwareIsNavori(const char* code) { return kind_sets::navori.has(exact_kind(code)); }
int HardwareIsOnelan(const char* code) { return kind_sets::onelan.has(exact_kind(code)); }
int HardwareIsRyarc(const char* code) { return kind_sets::ryarc.has(exact_kind(code)); }
int HardwareIsSignagelive(const char* code) { return kind_sets::signagelive.has(exact_kind(code)); }
int HardwareIsSpinetix(const char* code) { return kind_sets::spinetix.has(exact_kind(code)); }
int HardwareIsScreenCloud(const char* code) { return kind_sets::screencloud.has(exact_kind(code)); }
int HardwareIsContactInput(const char* code) { return kind_code_in(code, {{49, 50}, {144, 144}, {214, 214}, {216, 216}, {218, 218}, {221, 222}, {224, 225}, {227, 228}, {231, 234}, {236, 237}}); }
int HardwareIsContactOutput(const char* code) { return kind_code_in(code, {{51, 51}, {215, 215}, {217, 217}, {219, 220}, {223, 223}, {226, 226}, {229, 229}, {231, 232}, {235, 235}, {238, 238}}); }
int HardwareIsAsciiSign(const char* code) { return kind_sets::ascii_signs.has(exact_kind(code)); }
int HardwareIsSmdrInput(const char* code) { return kind_sets::smdr_input.has(exact_kind(code)); }
int HardwareIsSign(const char* code) { return kind_code_in(code, {{2, 23}, {26, 41}, {44, 44}, {53, 53}, {117, 128}, {130, 136}, {145, 149}, {154, 155}, {157, 157}, {253, 254}, {265, 268}, {338, 339}}) || added_sign(code); }
int HardwareIsNonDisplayKind(const char* code) { return kind_code_in(code, {{24, 25}, {42, 43}, {45, 52}, {54, 54}, {56, 113}, {115, 116}, {129, 129}, {137, 144}, {150, 153}, {156, 156}, {158, 160}, {162, 192}, {195, 202}, {204, 208}, {210, 229}, {231, 241}, {253, 253}, {255, 264}, {269, 277}, {279, 280}, {283, 288}, {290, 290}, {299, 299}}); }
int HardwareIsBrowserSign(const char* code) { return kind_sets::browser_signs.has(exact_kind(code)); }
int HardwareIsVirtualDisplay(const char* code) { return kind_code_in(code, {{136, 136}, {145, 149}}); }
int HardwareIsTickerDisplay(const char* code) { return kind_sets::ticker_displays.has(exact_kind(code)); }
int HardwareIsMediaPlayer(const char* code) { return kind_code_in(code, {{117, 120}, {122, 127}, {145, 145}, {147, 149}}); }
int HardwareIsLumicasterMobile(const char* code) { return kind_code_in(code, {{147, 147}}); }
int HardwareIsFixedMediaPlayer(const char* code) { return kind_code_in(code, {{117, 120}, {122, 127}, {145, 145}, {149, 149}}); }
int HardwareIsLumicasterKeypad(const char* code) { return kind_sets::lumicaster_keypad.has(exact_kind(code)); }
int HardwareIsAlarmPoint(const char* code) { return kind_code_in(code, {{163, 196}, {283, 284}, {286, 286}, {288, 288}}); }
int HardwareIsPagingTransmitter(const char* code) { return kind_sets::paging_transmitters_and_tap_direct.has(exact_kind(code)); }
int HardwareIsTAPTerminal(const char* code) { return kind_code_in(code, {{293, 294}}); }
int HardwareIsTNPP(const char* code) { return kind_code_in(code, {{296, 296}}); }
int HardwareIsPOCSAGTransmitter(const char* code) { return kind_code_in(code, {{295, 295}}); }
int HardwareIsWirelessReceiver(const char* code) { return kind_sets::wireless_receivers.has(exact_kind(code)); }
int HardwareIsWirelessDevice(const char* code) { return kind_code_in(code, {{321, 335}}); }
int HardwareIsWirelessTransmitter(const char* code) { return kind_sets::wireless_transmitters.has(exact_kind(code)); }
int HardwareIsFirePanelEvac(const char* code) { return kind_code_in(code, {{143, 143}}); }
int HardwareIsFirePanelEvacSIP(const char* code) { return kind_code_in(code, {{141, 142}}); }
int HardwareIsAudioVisualPA(const char* code) { return kind_code_in(code, {{139, 139}}); }
int HardwareIsTwoWayRadio(const char* code) { return kind_code_in(code, {{140, 140}}); }
int HardwareIsACU(const char* code) { return kind_sets::acu.has(exact_kind(code)); }
int HardwareIsControlUnit(const char* code) { return kind_code_in(code, {{157, 158}}); }
int HardwareIsWirelessButtonOrLocator(const char* code) { return kind_code_in(code, {{326, 335}}); }
// clang-format on

int HardwareHasConnectionStatus(const char* code) {
    if (kind_code_in(code, {{24, 24},
                            {49, 51},
                            {54, 54},
                            {129, 129},
                            {151, 153},
                            {156, 156},
                            {159, 160},
                            {214, 229},
                            {231, 241},
                            {265, 268},
                            {274, 274}}))
        return 1;
    return HardwareIsSign(code) || HardwareIsIPSpeaker(code) || HardwareIsCamera(code) ||
           HardwareIsSonitor(code) || HardwareIsXMLInput(code) || HardwareIsAlcatraz(code) ||
           HardwareIsVirtualPager(code) || HardwareIsPagingTransmitter(code) ||
           HardwareIsSerialInput(code) || HardwareIsTwoWayRadio(code) ||
           HardwareIsWirelessReceiver(code) || HardwareIsAudioVisualPA(code) ||
           HardwareIsFirePanelEvac(code) || HardwareIsFirePanelEvacSIP(code);
}

int HardwareIsPagingDevice(const char* code) {
    if (kind_code_in(code, {{300, 312}, {314, 314}})) return 1;
    return HardwareIsMobileApp(code);
}

int HardwareIsForkedDevice(const char* code) {
    if (system_fork_devices()) return 1;
    if (HardwareIsEpsonProjector(code) || HardwareIsXMLInput(code) || HardwareIsSerialInput(code) ||
        HardwareIsFirePanelEvac(code))
        return 1;
    // POCSAG TRN, TNPP, MOTOR TRNS, MOTOR TRNM, JTECH TRN, ACU, RSS FEEDI,
    // SOUND 6701, SOUND IPS, FA403 RECV, ECHOS RECV, ECHOS 6040, ECHOS 6080, DR IBOOT.
    if (kind_code_in(
            code,
            {{292, 296}, {157, 157}, {52, 52}, {240, 241}, {321, 321}, {323, 325}, {220, 220}}))
        return 1;
    return system_fork_all_signs() && HardwareIsSign(code) ? 1 : 0;
}

int HardwareIsAlphaSignName(const char* description) {
    if (!description) return 0;
    return std::strstr(description, "Beta ") || std::strstr(description, "AMS ") ? 1 : 0;
}

int HardwareWirelessButtonCount(const char* code) {
    // The input counts hold even where the table's capacity column says otherwise.
    static const struct {
        const char* code;
        int inputs;
    } counts[] = {
        {"BUTTON 1  ", 1}, {"FA536 LOC ", 1}, {"BUTTON 2  ", 2}, {"BUTTON CC ", 2},
        {"BUTTON DS ", 2}, {"BUTTON GB ", 2}, {"EN1752    ", 2}, {"BUTTON 3  ", 3},
        {"BUTTON 4  ", 4}, {"EN1722    ", 4},
    };
    if (!code) return 0;
    for (const auto& c : counts) {
        if (std::strcmp(code, c.code) == 0) return c.inputs;
    }
    return 0;
}
