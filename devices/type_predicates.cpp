// Kind-index predicates of the engine: integer comparisons only, no state apart
// from the two fork switches, which are read once per process.
#include "devices/type_predicates.h"

#include <initializer_list>

#include "database/system_switches.h"
#include "database/tables/devices/device_kinds.h"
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
int TypeIsACU(int kind) { return kind_in(kind, {{157, 157}}); }
int TypeIsAlcatraz(int kind) { return kind_in(kind, {{162, 162}}); }
int TypeIsAlgoSignSpeaker(int kind) { return kind_in(kind, {{44, 44}}); }
int TypeIsAlphaSign(int kind) { return kind_in(kind, {{6, 6}, {11, 23}}); }
int TypeIsAsciiSign(int kind) { return kind_in(kind, {{265, 266}}); }
int TypeIsBetaBrite(int kind) { return kind_in(kind, {{2, 5}, {7, 10}, {338, 338}}); }
int TypeIsBrightsign(int kind) { return kind_in(kind, {{117, 117}}); }
int TypeIsBrowserSign(int kind) { return kind_in(kind, {{154, 156}}); }
int TypeIsColorCell(int kind) { return kind_in(kind, {{339, 339}}); }
int TypeIsRcdSign(int kind) { return kind_in(kind, {{29, 31}}); }
int TypeIsDaktronics(int kind) { return kind_in(kind, {{33, 33}}); }
int TypeIsDigitalDisplay(int kind) { return kind_in(kind, {{35, 36}}); }
int TypeIsDigitalSignage(int kind) { return kind_in(kind, {{118, 118}}); }
int TypeIsEaCapOutput(int kind) { return kind_in(kind, {{128, 128}}); }
int TypeIsEpsonProjector(int kind) { return kind_in(kind, {{54, 54}}); }
int TypeIsExternalStrobe(int kind) { return kind_in(kind, {{270, 270}}); }
int TypeIsFireVoiceEvacSip(int kind) { return kind_in(kind, {{141, 142}}); }
int TypeIsHX(int kind) { return kind_in(kind, {{130, 130}}); }
int TypeIsIPdisplays(int kind) { return kind_in(kind, {{37, 40}}); }
int TypeIsANDIPSpeakerSign(int kind) { return kind_in(kind, {{41, 41}}); }
int TypeIsInova(int kind) { return kind_in(kind, {{34, 34}}); }
int TypeIsWirelessReceiver(int kind) { return kind_in(kind, {{321, 321}, {323, 325}}); }
int TypeIsQRVDigitalSign(int kind) { return kind_in(kind, {{119, 119}}); }
int TypeIsMagicInfo(int kind) { return kind_in(kind, {{120, 120}}); }
int TypeIsLumicasterKeypad(int kind) { return kind_in(kind, {{150, 150}}); }
int TypeIsLumicaster(int kind) { return kind_in(kind, {{119, 119}, {145, 145}, {147, 148}}); }
int TypeIsMutualink(int kind) { return kind_in(kind, {{253, 253}}); }
int TypeIsNavori(int kind) { return kind_in(kind, {{122, 122}}); }
int TypeIsOnelan(int kind) { return kind_in(kind, {{123, 123}}); }
int TypeIsPhoenix(int kind) { return kind_in(kind, {{26, 27}}); }
int TypeIsPhoenix5010(int kind) { return kind_in(kind, {{28, 28}}); }
int TypeIsProlite(int kind) { return kind_in(kind, {{131, 135}}); }
int TypeIsRssOutput(int kind) { return kind_in(kind, {{53, 53}}); }
int TypeIsRapidResponse(int kind) { return kind_in(kind, {{254, 254}}); }
int TypeIsRyarc(int kind) { return kind_in(kind, {{124, 124}}); }
int TypeIsSmdrInput(int kind) { return kind_in(kind, {{274, 274}}); }
int TypeIsSchoolMessenger(int kind) { return kind_in(kind, {{161, 161}}); }
int TypeIsScreenCloud(int kind) { return kind_in(kind, {{125, 125}}); }
int TypeIsSignagelive(int kind) { return kind_in(kind, {{126, 126}}); }
int TypeIsSpinetix(int kind) { return kind_in(kind, {{127, 127}}); }
int TypeIsExl3000(int kind) { return kind_in(kind, {{32, 32}}); }
int TypeIsPagingTransmitter(int kind) { return kind_in(kind, {{292, 296}}); }
int TypeIsTickerDisplay(int kind) { return kind_in(kind, {{121, 121}, {136, 136}, {146, 146}}); }
int TypeIsLumicasterVirtual(int kind) { return kind_in(kind, {{149, 149}}); }
int TypeIsVirtualPager(int kind) { return kind_in(kind, {{314, 314}}); }
int TypeIsContactDevice(int kind) { return kind_in(kind, {{49, 51}, {214, 229}, {231, 239}}); }
int TypeIsXMLInput(int kind) { return kind_in(kind, {{259, 259}}); }
int TypeIsSerialInput(int kind) { return kind_in(kind, {{260, 264}, {279, 280}, {289, 289}}); }
int TypeIsOmnilert(int kind) { return kind_in(kind, {{287, 287}}); }
int TypeIsTrinitySoundReceiver(int kind) { return kind_in(kind, {{285, 285}}); }
int TypeIsAllowQuenat(int kind) { return kind_in(kind, {{271, 271}}); }
int TypeIsEaglDetector(int kind) { return kind_in(kind, {{196, 196}}); }
int TypeIsTapInput(int kind) { return kind_in(kind, {{316, 317}}); }
int TypeIsEmailInput(int kind) { return kind_in(kind, {{257, 258}}); }
int TypeIsRemoteAppliance(int kind) { return kind_in(kind, {{290, 290}}); }
int TypeIsLinePrinter(int kind) { return kind_in(kind, {{267, 268}}); }
int TypeIsSonitor(int kind) { return kind_in(kind, {{280, 280}}); }
int TypeIsSoundMeter(int kind) { return kind_in(kind, {{240, 241}}); }
int TypeIsCamera(int kind) { return kind_in(kind, {{56, 113}}); }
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
