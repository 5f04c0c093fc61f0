// The kind sets that both predicate families name: the index predicate
// (devices/type_predicates.h) and the code predicate (kind_predicates.h) of one
// name. The rows are the lists each family wrote for itself before both were
// read from one set (database/tables/devices/kind_sets.h); for every kind
// index, and for every searchable row's code, each predicate must answer as
// its old list did. Where the two lists differed the sets are named apart,
// and each predicate keeps its own.
#include <gtest/gtest.h>

#include <set>

#include "database/tables/devices/device_kinds.h"
#include "devices/kind_predicates.h"
#include "devices/type_predicates.h"
#include "tests/devices/kind_rows.h"

namespace {

using devicetest::rows_of;

struct Pair {
    const char* name;
    int (*by_index)(int);
    const char* index_rows;  // the index predicate's old list
    int (*by_code)(const char*);
    const char* code_rows;  // the code predicate's old list
};

const Pair kPairs[] = {
    {"WirelessTransmitter", TypeIsWirelessTransmitter, "327-335", HardwareIsWirelessTransmitter,
     "327-335"},
    {"ACU", TypeIsACU, "157", HardwareIsACU, "157"},
    {"Alcatraz", TypeIsAlcatraz, "162", HardwareIsAlcatraz, "162"},
    {"AlgoSignSpeaker", TypeIsAlgoSignSpeaker, "44", HardwareIsAlgoSignSpeaker, "44"},
    {"AsciiSign", TypeIsAsciiSign, "265-266", HardwareIsAsciiSign, "265-266"},
    {"Brightsign", TypeIsBrightsign, "117", HardwareIsBrightsign, "117"},
    {"BrowserSign", TypeIsBrowserSign, "154-156", HardwareIsBrowserSign, "154-155"},
    {"DigitalSignage", TypeIsDigitalSignage, "118", HardwareIsDigitalSignage, "118"},
    {"EpsonProjector", TypeIsEpsonProjector, "54", HardwareIsEpsonProjector, "54"},
    {"IPdisplays", TypeIsIPdisplays, "37-40", HardwareIsIPdisplays, "37-40"},
    {"ANDIPSpeakerSign", TypeIsANDIPSpeakerSign, "41", HardwareIsANDIPSpeakerSign, "41"},
    {"Inova", TypeIsInova, "34", HardwareIsInova, "34"},
    {"WirelessReceiver", TypeIsWirelessReceiver, "321,323-325", HardwareIsWirelessReceiver,
     "321,323-325"},
    {"QRVDigitalSign", TypeIsQRVDigitalSign, "119", HardwareIsQRVDigitalSign, "119"},
    {"MagicInfo", TypeIsMagicInfo, "120", HardwareIsMagicInfo, "120"},
    {"LumicasterKeypad", TypeIsLumicasterKeypad, "150", HardwareIsLumicasterKeypad, "150"},
    {"Navori", TypeIsNavori, "122", HardwareIsNavori, "122"},
    {"Onelan", TypeIsOnelan, "123", HardwareIsOnelan, "123"},
    {"RapidResponse", TypeIsRapidResponse, "254", HardwareIsRapidResponse, "254"},
    {"Ryarc", TypeIsRyarc, "124", HardwareIsRyarc, "124"},
    {"SmdrInput", TypeIsSmdrInput, "274", HardwareIsSmdrInput, "274"},
    {"SchoolMessenger", TypeIsSchoolMessenger, "161", HardwareIsSchoolMessenger, "161"},
    {"ScreenCloud", TypeIsScreenCloud, "125", HardwareIsScreenCloud, "125"},
    {"Signagelive", TypeIsSignagelive, "126", HardwareIsSignagelive, "126"},
    {"Spinetix", TypeIsSpinetix, "127", HardwareIsSpinetix, "127"},
    {"PagingTransmitter", TypeIsPagingTransmitter, "292-296", HardwareIsPagingTransmitter,
     "292-296,317"},
    {"TickerDisplay", TypeIsTickerDisplay, "121,136,146", HardwareIsTickerDisplay, "121,136,146"},
    {"VirtualPager", TypeIsVirtualPager, "314", HardwareIsVirtualPager, "314"},
    {"ContactDevice", TypeIsContactDevice, "49-51,214-229,231-239", HardwareIsContactDevice,
     "49-51,144,214-229,231-239"},
    {"XMLInput", TypeIsXMLInput, "259", HardwareIsXMLInput, "259"},
    {"SerialInput", TypeIsSerialInput, "260-264,279-280,289", HardwareIsSerialInput,
     "260-264,279-280,289"},
    {"Omnilert", TypeIsOmnilert, "287", HardwareIsOmnilert, "287"},
    {"TrinitySoundReceiver", TypeIsTrinitySoundReceiver, "285", HardwareIsTrinitySoundReceiver,
     "285"},
    {"AllowQuenat", TypeIsAllowQuenat, "271", HardwareIsAllowQuenat, "271"},
    {"EaglDetector", TypeIsEaglDetector, "196", HardwareIsEaglDetector, "196"},
    {"TapInput", TypeIsTapInput, "316-317", HardwareIsTapInput, "316-317"},
    {"RemoteAppliance", TypeIsRemoteAppliance, "290", HardwareIsRemoteAppliance, "290"},
    {"Sonitor", TypeIsSonitor, "280", HardwareIsSonitor, "280"},
    {"SoundMeter", TypeIsSoundMeter, "240-241", HardwareIsSoundMeter, "240-241"},
    {"Camera", TypeIsCamera, "56-113", HardwareIsCamera, "56-113"},
};

TEST(KindSets, EachPredicateAnswersAsItsOldListForEveryKind) {
    for (const Pair& p : kPairs) {
        const std::set<int> index_rows = rows_of(p.index_rows);
        const std::set<int> code_rows = rows_of(p.code_rows);
        for (int k = -5; k < DEVICE_KIND_COUNT + 5; ++k)
            EXPECT_EQ(p.by_index(k), index_rows.count(k) ? 1 : 0) << p.name << " " << k;
        for (int k = 0; k < DEVICE_KIND_SEARCH_END; ++k)
            EXPECT_EQ(p.by_code(device_kind_table[k].code), code_rows.count(k) ? 1 : 0)
                << p.name << " " << k;
        for (int k : {-2147483647 - 1, 2147483647, 100000}) EXPECT_EQ(p.by_index(k), 0) << p.name;
        EXPECT_EQ(p.by_code(nullptr), 0) << p.name;
        EXPECT_EQ(p.by_code(""), 0) << p.name;
    }
}

}  // namespace
