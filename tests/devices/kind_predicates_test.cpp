// Kind-code predicates: each must accept exactly the codes of its listed rows,
// over every code of the table, and nothing that is not exactly a stored code.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "database/tables/devices/device_kinds.h"
#include "devices/kind_predicates.h"
#include "tests/devices/kind_rows.h"
#include "tests/support/temp_root.h"

namespace {

using devicetest::rows_of;

using CodePredicate = int (*)(const char*);

struct Accepts {
    const char* name;
    CodePredicate predicate;
    const char* rows;
};

// The rows each predicate accepts.
const Accepts kAccepts[] = {
    {"HardwareIsPager", HardwareIsPager, "300"},
    {"HardwareIsNumericPager", HardwareIsNumericPager, "301,303"},
    {"HardwareIsTextPager", HardwareIsTextPager, "302,304-312,314"},
    {"HardwareIsVirtualPager", HardwareIsVirtualPager, "314"},
    {"HardwareIsAvigilonDoor", HardwareIsAvigilonDoor, "230"},
    {"HardwareIsEaglDetector", HardwareIsEaglDetector, "196"},
    {"HardwareIsAvigilonContact", HardwareIsAvigilonContact, "231-232"},
    {"HardwareIsTOAN8000", HardwareIsTOAN8000, "47"},
    {"HardwareIsZeroEyes", HardwareIsZeroEyes, "193-194"},
    {"HardwareIsHotKey", HardwareIsHotKey, "138"},
    {"HardwareIsIdenticard", HardwareIsIdenticard, "255-256"},
    {"HardwareIsSonitor", HardwareIsSonitor, "280"},
    {"HardwareIsOmnilert", HardwareIsOmnilert, "287"},
    {"HardwareIsHallbeckReceiver", HardwareIsHallbeckReceiver, "283"},
    {"HardwareIsTrinitySoundReceiver", HardwareIsTrinitySoundReceiver, "285"},
    {"HardwareIsDoorController", HardwareIsDoorController, "160"},
    {"HardwareIsBACnet", HardwareIsBACnet, "242-252"},
    {"HardwareIsSecondaryServer", HardwareIsSecondaryServer, "159"},
    {"HardwareIsAlcatraz", HardwareIsAlcatraz, "162"},
    {"HardwareIsSchoolMessenger", HardwareIsSchoolMessenger, "161"},
    {"HardwareIsAllowQuenat", HardwareIsAllowQuenat, "271"},
    {"HardwareIsSignagePlatform", HardwareIsSignagePlatform, "117-120,122-127"},
    {"HardwareIsRapidResponse", HardwareIsRapidResponse, "254"},
    {"HardwareIsRemoteAppliance", HardwareIsRemoteAppliance, "290"},
    {"HardwareIsFileMonitor", HardwareIsFileMonitor, "137"},
    {"HardwareIsIPRangeGroup", HardwareIsIPRangeGroup, "275"},
    {"HardwareIsTextMatchGroup", HardwareIsTextMatchGroup, "276"},
    {"HardwareIsDoorMatchGroup", HardwareIsDoorMatchGroup, "277"},
    {"HardwareIsContactDevice", HardwareIsContactDevice, "49-51,144,214-229,231-239"},
    {"HardwareIsSoundMeter", HardwareIsSoundMeter, "240-241"},
    {"HardwareIsSoundCard", HardwareIsSoundCard, "198"},
    {"HardwareIsTwitter", HardwareIsTwitter, "313"},
    {"HardwareIsSNPPInput", HardwareIsSNPPInput, "318"},
    {"HardwareIsEpsonProjector", HardwareIsEpsonProjector, "54"},
    {"HardwareIsTAPModem", HardwareIsTAPModem, "316"},
    {"HardwareIsFireExtinguisher", HardwareIsFireExtinguisher, "186"},
    {"HardwareIsIPPhone", HardwareIsIPPhone, "205-208"},
    {"HardwareIsCamera", HardwareIsCamera, "56-113"},
    {"HardwareIsRTSPCamera", HardwareIsRTSPCamera,
     "57,60,67,71,73,75,77,79,83,85,87,89,91,93,97,99,101,103,105,107,109,111,113"},
    {"HardwareIsCameraGroup", HardwareIsCameraGroup, "114"},
    {"HardwareIsPhoneGroup", HardwareIsPhoneGroup, "209"},
    {"HardwareIsMobileApp", HardwareIsMobileApp, "299"},
    {"HardwareIsAudioStreamer", HardwareIsAudioStreamer, "151-152"},
    {"HardwareIsEmailInputBody", HardwareIsEmailInputBody, "257"},
    {"HardwareIsEmailInputSubject", HardwareIsEmailInputSubject, "258"},
    {"HardwareIsRSSFeed", HardwareIsRSSFeed, "52-53"},
    {"HardwareIsIPSpeaker", HardwareIsIPSpeaker, "42-43,45-46,48,115-116"},
    {"HardwareIsInova", HardwareIsInova, "34"},
    {"HardwareIsIPdisplays", HardwareIsIPdisplays, "37-40"},
    {"HardwareIsANDIPSpeakerSign", HardwareIsANDIPSpeakerSign, "41"},
    {"HardwareIsAlgoSpeaker", HardwareIsAlgoSpeaker, "43-44"},
    {"HardwareIsAlgoSignSpeaker", HardwareIsAlgoSignSpeaker, "44"},
    {"HardwareIsVoiceLine", HardwareIsVoiceLine, "198-201,204,210-213"},
    {"HardwareIsTAPDevice", HardwareIsTAPDevice, "293-294,315-317"},
    {"HardwareIsTapInput", HardwareIsTapInput, "316-317"},
    {"HardwareIsXMLInput", HardwareIsXMLInput, "259"},
    {"HardwareIsSerialInput", HardwareIsSerialInput, "260-264,279-280,289"},
    {"HardwareIsEACAP", HardwareIsEACAP, "128-129"},
    {"HardwareIsBrightsign", HardwareIsBrightsign, "117"},
    {"HardwareIsDigitalSignage", HardwareIsDigitalSignage, "118"},
    {"HardwareIsQRVDigitalSign", HardwareIsQRVDigitalSign, "119"},
    {"HardwareIsMagicInfo", HardwareIsMagicInfo, "120"},
    {"HardwareIsNavori", HardwareIsNavori, "122"},
    {"HardwareIsOnelan", HardwareIsOnelan, "123"},
    {"HardwareIsRyarc", HardwareIsRyarc, "124"},
    {"HardwareIsSignagelive", HardwareIsSignagelive, "126"},
    {"HardwareIsSpinetix", HardwareIsSpinetix, "127"},
    {"HardwareIsScreenCloud", HardwareIsScreenCloud, "125"},
    {"HardwareIsContactInput", HardwareIsContactInput,
     "49-50,144,214,216,218,221-222,224-225,227-228,231-234,236-237"},
    {"HardwareIsContactOutput", HardwareIsContactOutput,
     "51,215,217,219-220,223,226,229,231-232,235,238"},
    {"HardwareIsAsciiSign", HardwareIsAsciiSign, "265-266"},
    {"HardwareIsSmdrInput", HardwareIsSmdrInput, "274"},
    {"HardwareIsSign", HardwareIsSign,
     "2-23,26-41,44,53,117-128,130-136,145-149,154-155,157,253-254,265-268,338-339"},
    {"HardwareIsNonDisplayKind", HardwareIsNonDisplayKind,
     "24-25,42-43,45-52,54,56-113,115-116,129,137-144,150-153,156,158-160,162-192,195-202,204-208,"
     "210-229,231-241,253,255-264,269-277,279-280,283-288,290,299"},
    {"HardwareIsBrowserSign", HardwareIsBrowserSign, "154-155"},
    {"HardwareIsVirtualDisplay", HardwareIsVirtualDisplay, "136,145-149"},
    {"HardwareIsTickerDisplay", HardwareIsTickerDisplay, "121,136,146"},
    {"HardwareIsMediaPlayer", HardwareIsMediaPlayer, "117-120,122-127,145,147-149"},
    {"HardwareIsLumicasterMobile", HardwareIsLumicasterMobile, "147"},
    {"HardwareIsFixedMediaPlayer", HardwareIsFixedMediaPlayer, "117-120,122-127,145,149"},
    {"HardwareIsLumicasterKeypad", HardwareIsLumicasterKeypad, "150"},
    {"HardwareIsAlarmPoint", HardwareIsAlarmPoint, "163-196,283-284,286,288"},
    {"HardwareIsPagingTransmitter", HardwareIsPagingTransmitter, "292-296,317"},
    {"HardwareIsTAPTerminal", HardwareIsTAPTerminal, "293-294"},
    {"HardwareIsTNPP", HardwareIsTNPP, "296"},
    {"HardwareIsPOCSAGTransmitter", HardwareIsPOCSAGTransmitter, "295"},
    {"HardwareIsWirelessReceiver", HardwareIsWirelessReceiver, "321,323-325"},
    {"HardwareIsWirelessDevice", HardwareIsWirelessDevice, "321-335"},
    {"HardwareIsWirelessTransmitter", HardwareIsWirelessTransmitter, "327-335"},
    {"HardwareIsFirePanelEvac", HardwareIsFirePanelEvac, "143"},
    {"HardwareIsFirePanelEvacSIP", HardwareIsFirePanelEvacSIP, "141-142"},
    {"HardwareIsAudioVisualPA", HardwareIsAudioVisualPA, "139"},
    {"HardwareIsTwoWayRadio", HardwareIsTwoWayRadio, "140"},
    {"HardwareIsACU", HardwareIsACU, "157"},
    {"HardwareIsControlUnit", HardwareIsControlUnit, "157-158"},
    {"HardwareIsWirelessButtonOrLocator", HardwareIsWirelessButtonOrLocator, "326-335"},
};

std::set<int> accepted_by(CodePredicate predicate) {
    std::set<int> out;
    for (int k = 0; k < DEVICE_KIND_COUNT; ++k)
        if (predicate(device_kind_table[k].code)) out.insert(k);
    return out;
}

TEST(KindPredicates, EachAcceptsExactlyItsRows) {
    for (const Accepts& a : kAccepts) {
        EXPECT_EQ(accepted_by(a.predicate), rows_of(a.rows)) << a.name;
    }
}

TEST(KindPredicates, OnlyTheExactStoredCodeMatches) {
    for (const Accepts& a : kAccepts) {
        for (int k : rows_of(a.rows)) {
            std::string code = device_kind_table[k].code;
            EXPECT_EQ(a.predicate(code.c_str()), 1) << a.name << " " << k;
            std::string trimmed = code;
            while (trimmed.back() == ' ') trimmed.pop_back();
            if (trimmed != code) {
                EXPECT_EQ(a.predicate(trimmed.c_str()), 0) << a.name << " " << k;
            }
            std::string lower = code;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower != code) {
                EXPECT_EQ(a.predicate(lower.c_str()), 0) << a.name << " " << k;
            }
            EXPECT_EQ(a.predicate((code + " ").c_str()), 0) << a.name << " " << k;
        }
        EXPECT_EQ(a.predicate(nullptr), 0) << a.name;
        EXPECT_EQ(a.predicate(""), 0) << a.name;
        EXPECT_EQ(a.predicate("          "), 0) << a.name;
    }
}

// Where the codes of a predicate are named one by one, they must be the codes of
// its rows (blanks stripped): this ties the predicates to the table's codes.
struct Named {
    CodePredicate predicate;
    const char* codes;  // separated by "|"
};

const Named kNamed[] = {
    {HardwareIsPager, "PAGER"},
    {HardwareIsNumericPager, "DPAGER|DSKYPAGE"},
    {HardwareIsTextPager,
     "APAGER|ASKYPAGE|SPRTPCSPAG|MEMOEXPRES|TEXT PHONE|SMS MSG|SHORETEL|SORENSON|VOCERA BDG|CELL "
     "TEXT|VIRTL PAGE"},
    {HardwareIsVirtualPager, "VIRTL PAGE"},
    {HardwareIsAvigilonDoor, "DD AVIDACM"},
    {HardwareIsEaglDetector, "EAGL DET"},
    {HardwareIsAvigilonContact, "DD AVIIACM|DD AVIOACM"},
    {HardwareIsTOAN8000, "TOA N8000"},
    {HardwareIsZeroEyes, "ZEROEYESL|ZEROEYES"},
    {HardwareIsHotKey, "WHOTKEY"},
    {HardwareIsIdenticard, "IDCARD IN|IDCARD OUT"},
    {HardwareIsSonitor, "SONITOR"},
    {HardwareIsOmnilert, "OMNILERTR"},
    {HardwareIsHallbeckReceiver, "HBRECEIVER"},
    {HardwareIsTrinitySoundReceiver, "TGSA"},
    {HardwareIsDoorController, "ADC"},
    {HardwareIsSecondaryServer, "SECONDARY"},
    {HardwareIsAlcatraz, "ALCATRAZ"},
    {HardwareIsSchoolMessenger, "SCHLM SFTP"},
    {HardwareIsAllowQuenat, "ALW QUENAT"},
    {HardwareIsSignagePlatform,
     "BRIGHTSIGN|DIGITALS|QRV DS GEN|MAGICINFO|NAVORI|ONELAN|RYARC|SCREENCLD|SIGN LIVE|SPINETIX"},
    {HardwareIsRapidResponse, "RAPIDRESP"},
    {HardwareIsRemoteAppliance, "EMOTE APL"},
    {HardwareIsFileMonitor, "FILE MONTR"},
    {HardwareIsIPRangeGroup, "IP RANGE"},
    {HardwareIsTextMatchGroup, "TEXT MATCH"},
    {HardwareIsDoorMatchGroup, "DOOR MATCH"},
    {HardwareIsSoundMeter, "SOUND 6701|SOUND IPS"},
    {HardwareIsSoundCard, "SOUNDCARD"},
    {HardwareIsTwitter, "TWITTER"},
    {HardwareIsSNPPInput, "SNPP IN"},
    {HardwareIsEpsonProjector, "EPSON PROJ"},
    {HardwareIsTAPModem, "TAP MODEM"},
    {HardwareIsFireExtinguisher, "FIRE EXTIN"},
    {HardwareIsIPPhone, "IAXY IP|CISCO IP|SIP IP|VSIP IP"},
    {HardwareIsCameraGroup, "CAM GROUP"},
    {HardwareIsPhoneGroup, "PHO GROUP"},
    {HardwareIsMobileApp, "MOBILE APP"},
    {HardwareIsAudioStreamer, "STREAMAUDS|STREAMAUD"},
    {HardwareIsEmailInputBody, "EMAIL IN B"},
    {HardwareIsEmailInputSubject, "EMAIL IN S"},
    {HardwareIsRSSFeed, "RSS FEEDI|RSS FEEDO"},
    {HardwareIsIPSpeaker,
     "AND IP SPK|ALGO SPKR|SNOM PA1|PA IP SIP|TOA IP SIP|AXIS SPEAK|CYBERD SPK"},
    {HardwareIsInova, "INOVA SIGN"},
    {HardwareIsIPdisplays, "IPD16X60|IPD16X96|IPD24X60|IPD24X96"},
    {HardwareIsANDIPSpeakerSign, "AND IP SGN"},
    {HardwareIsAlgoSpeaker, "ALGO SPKR|ALGO SNSP"},
    {HardwareIsAlgoSignSpeaker, "ALGO SNSP"},
    {HardwareIsVoiceLine,
     "SOUNDCARD|VOICE PORT|VOICEINOUT|VOICE SERV|DIRECTLINE|DAH TRUNK|SIP TRUNK|IAX2 TRUNK|H323 "
     "TRUNK"},
    {HardwareIsTAPDevice, "MOTOR TRNS|MOTOR TRNM|DIAL OUT|TAP MODEM|TAP DIRECT"},
    {HardwareIsTapInput, "TAP MODEM|TAP DIRECT"},
    {HardwareIsXMLInput, "XML"},
    {HardwareIsSerialInput,
     "RS232TOCSV|RS232 IN|RS232 IN H|FIREP IN|FIREP IN H|SHOOTER DT|SONITOR|SOUNDINTEL"},
    {HardwareIsEACAP, "EA-CAP OUT|EA-CAP IN"},
    {HardwareIsBrightsign, "BRIGHTSIGN"},
    {HardwareIsDigitalSignage, "DIGITALS"},
    {HardwareIsQRVDigitalSign, "QRV DS GEN"},
    {HardwareIsMagicInfo, "MAGICINFO"},
    {HardwareIsNavori, "NAVORI"},
    {HardwareIsOnelan, "ONELAN"},
    {HardwareIsRyarc, "RYARC"},
    {HardwareIsSignagelive, "SIGN LIVE"},
    {HardwareIsSpinetix, "SPINETIX"},
    {HardwareIsScreenCloud, "SCREENCLD"},
    {HardwareIsContactOutput,
     "AND IP OUT|AIPHONECCO|WIRED CC O|WIRED DR|DR IBOOT|DR IPIO2 O|DR IPIO8 O|DR IPIO16O|DD "
     "AVIIACM|DD AVIOACM|DD MOXAOUT|DR MOXAOUT"},
    {HardwareIsAsciiSign, "S232 OUT|S232 OUTH"},
    {HardwareIsSmdrInput, "SMDR IN"},
    {HardwareIsBrowserSign, "BROWSSIGNF|BROWSSIGNT"},
    {HardwareIsVirtualDisplay, "VIRTL SIGN|MMPC|MMVANTREL|MMPCMOBILE|MPCTVC|MPVIRTUAL"},
    {HardwareIsTickerDisplay, "MAGICINFOT|VIRTL SIGN|MMVANTREL"},
    {HardwareIsLumicasterMobile, "MMPCMOBILE"},
    {HardwareIsLumicasterKeypad, "MMKEYPAD"},
    {HardwareIsPagingTransmitter, "JTECH TRN|MOTOR TRNS|MOTOR TRNM|POCSAG TRN|TNPP|TAP DIRECT"},
    {HardwareIsTAPTerminal, "MOTOR TRNS|MOTOR TRNM"},
    {HardwareIsTNPP, "TNPP"},
    {HardwareIsPOCSAGTransmitter, "POCSAG TRN"},
    {HardwareIsWirelessReceiver, "ECHOS RECV|ECHOS 6040|ECHOS 6080|FA403 RECV"},
    {HardwareIsFirePanelEvac, "MMFIRE"},
    {HardwareIsFirePanelEvacSIP, "MMFIRESIP|MMFIREAND"},
    {HardwareIsAudioVisualPA, "MMAUDIO"},
    {HardwareIsTwoWayRadio, "MMRADIO"},
    {HardwareIsACU, "ACU"},
    {HardwareIsControlUnit, "ACU|CCU"},
};

TEST(KindPredicates, NamedCodesAreTheAcceptedCodes) {
    for (const Named& n : kNamed) {
        std::set<std::string> want;
        std::string list = n.codes;
        size_t at = 0;
        while (at <= list.size()) {
            size_t bar = list.find('|', at);
            if (bar == std::string::npos) bar = list.size();
            want.insert(list.substr(at, bar - at));
            at = bar + 1;
        }
        std::set<std::string> got;
        for (int k : accepted_by(n.predicate)) {
            std::string code = device_kind_table[k].code;
            while (code.back() == ' ') code.pop_back();
            while (code.front() == ' ') code.erase(0, 1);
            got.insert(code);
        }
        EXPECT_EQ(got, want) << n.codes;
    }
}

TEST(KindPredicates, ConnectionStatusIsItsRowsAndTheListedFamilies) {
    std::set<int> want = rows_of("24,49-51,54,129,151-153,156,159-160,214-229,231-241,265-268,274");
    for (CodePredicate p :
         {HardwareIsSign, HardwareIsIPSpeaker, HardwareIsCamera, HardwareIsSonitor,
          HardwareIsXMLInput, HardwareIsAlcatraz, HardwareIsVirtualPager,
          HardwareIsPagingTransmitter, HardwareIsSerialInput, HardwareIsTwoWayRadio,
          HardwareIsWirelessReceiver, HardwareIsAudioVisualPA, HardwareIsFirePanelEvac,
          HardwareIsFirePanelEvacSIP})
        for (int k : accepted_by(p)) want.insert(k);
    EXPECT_EQ(accepted_by(HardwareHasConnectionStatus), want);
    EXPECT_EQ(HardwareHasConnectionStatus("DIAL OUT  "), 0);
    EXPECT_EQ(HardwareHasConnectionStatus("TAP MODEM "), 0);
    EXPECT_EQ(HardwareHasConnectionStatus("VIRTL PAGE"), 1);
    EXPECT_EQ(HardwareHasConnectionStatus("VIRTL SIGN"), 1);
}

TEST(KindPredicates, PagingDeviceIncludesTheMobileApp) {
    EXPECT_EQ(accepted_by(HardwareIsPagingDevice), rows_of("299,300-312,314"));
}

TEST(KindPredicates, PagerEdgeCases) {
    EXPECT_EQ(HardwareIsPager("PAGER"), 0);
    EXPECT_EQ(HardwareIsPager("PAGER     "), 1);
    EXPECT_EQ(HardwareIsWirelessReceiver("ECHOS 4080"), 0);
    EXPECT_EQ(HardwareIsWirelessDevice("ECHOS 4080"), 1);
    EXPECT_EQ(static_cast<int>(rows_of("24-25,42-43,45-52,54,56-113,115-116,129,137-144,150-153,"
                                       "156,158-160,162-192,195-202,204-208,210-229,231-241,253,"
                                       "255-264,269-277,279-280,283-288,290,299")
                                   .size()),
              195);
}

// With the default switches (FORK_DEVICES 0, FORK_ALL_SIGNS 1).
TEST(KindPredicates, ForkedDeviceWithDefaultSwitches) {
    testsupport::TempRoot root;
    std::set<int> want = rows_of("52,157,220,240-241,292-296,321,323-325");
    for (int k : rows_of("54,259,260-264,279-280,289,143")) want.insert(k);
    for (int k : accepted_by(HardwareIsSign)) want.insert(k);
    EXPECT_EQ(accepted_by(HardwareIsForkedDevice), want);
    EXPECT_EQ(HardwareIsForkedDevice("BETA-BRITE"), 1);
    EXPECT_EQ(HardwareIsForkedDevice(""), 0);
}

// The switches are read once per process, so each setting runs in a child process.
TEST(KindPredicatesDeathTest, ForkedDeviceFollowsTheSwitches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::DeathTestRoot root;
    EXPECT_EXIT(
        {
            root->write("home/tollgar/tollgar.cfg", "FORK_ALL_SIGNS 0\n");
            const bool ok = HardwareIsForkedDevice("BETA-BRITE") == 0 &&
                            HardwareIsForkedDevice("ACU       ") == 1 &&
                            HardwareIsForkedDevice("EPSON PROJ") == 1 &&
                            HardwareIsForkedDevice("MMFIRE    ") == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            root->write("home/tollgar/tollgar.cfg", "FORK_DEVICES 1\n");
            bool ok = HardwareIsForkedDevice("") == 1 && HardwareIsForkedDevice(nullptr) == 1;
            for (int k = 0; k < DEVICE_KIND_COUNT; ++k)
                ok = ok && HardwareIsForkedDevice(device_kind_table[k].code) == 1;
            // Read once: a later change of the file is not seen.
            root->write("home/tollgar/tollgar.cfg", "FORK_DEVICES 0\n");
            ok = ok && HardwareIsForkedDevice("XYZ") == 1;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KindPredicates, AlphaSignNameAndWirelessButtonCount) {
    EXPECT_EQ(HardwareIsAlphaSignName("Beta Brite SN"), 1);
    EXPECT_EQ(HardwareIsAlphaSignName("AMS 215C SN"), 1);
    EXPECT_EQ(HardwareIsAlphaSignName("BetaBrite Test"), 0);
    EXPECT_EQ(HardwareIsAlphaSignName("RAMS"), 0);
    EXPECT_EQ(HardwareIsAlphaSignName(nullptr), 0);

    struct Count {
        const char* code;
        int inputs;
    };
    const Count counts[] = {
        {"BUTTON 1  ", 1}, {"FA536 LOC ", 1}, {"BUTTON 2  ", 2}, {"BUTTON CC ", 2},
        {"BUTTON DS ", 2}, {"BUTTON GB ", 2}, {"EN1752    ", 2}, {"BUTTON 3  ", 3},
        {"BUTTON 4  ", 4}, {"EN1722    ", 4}, {"BUTTON 1", 0},   {"ECHOS RECV", 0},
        {"", 0},
    };
    for (const Count& c : counts)
        EXPECT_EQ(HardwareWirelessButtonCount(c.code), c.inputs) << c.code;
    EXPECT_EQ(HardwareWirelessButtonCount(nullptr), 0);
    // The button count is its own rule, not the kind table's capacity column:
    // the two disagree for the temperature sensor and the button locator.
    EXPECT_EQ(device_kind_table[335].capacity, 4);
    EXPECT_EQ(device_kind_table[326].capacity, 0);
}

}  // namespace
