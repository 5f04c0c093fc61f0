// Tests of lists and list kinds: creation, the look-ups by kind and name on
// seeded lists, the derived look-ups, the small operations, the address
// text, the audio state file and the group numbers of a message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/tables/messages/bann.h"
#include "foundation/company.h"
#include "foundation/system.h"
#include "tests/messages/lists_fixture.h"

namespace {

using listtest::list_seed;
using listtest::ListsTest;
using listtest::logged;
using listtest::user_seed;

constexpr char k30[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";

TEST_F(ListsTest, CreateListTypeFillsTheRecordAndTakesTheClassOfItsIndex) {
    const int dir = CreateListType(LIST_DIRECTORY, "FIRE DRILL", "ACME", 31, "Drills", 40);
    ASSERT_GT(dir, 0);
    ASSERT_EQ(db_list_setcur(db_list_getcur()), db_list_getcur());
    const _list& l = *db_list_record();
    EXPECT_STREQ(l.dls_class, "MGR");  // an index past the class table
    EXPECT_EQ(std::string(l.dls_name), std::string("FIRE DRILL") + std::string(20, ' '));
    EXPECT_EQ(std::string(l.dls_name2), std::string(l.dls_name));
    EXPECT_EQ(std::string(l.dls_owner), std::string("ACME") + std::string(26, ' '));
    EXPECT_EQ(std::string(l.dls_owner_list), std::string("SYS ADMIN LIST") + std::string(16, ' '));
    EXPECT_STREQ(l.dls_text_90, "Drills");
    EXPECT_STREQ(l.dls_description, "Drills");
    EXPECT_STREQ(l.dls_address, "450");
    EXPECT_EQ(l.dls_opt_524[0], 2);
    EXPECT_EQ(l.dls_opt_189[0], 14);
    EXPECT_EQ(l.dls_opt_189[1], 2);
    EXPECT_EQ(l.dls_opt_189[2], 2);
    EXPECT_EQ(std::string(l.dls_key16), std::string(15, ' '));
    EXPECT_TRUE(logged("CreateListType 'FIRE DRILL"));

    ASSERT_GT(CreateListType(LIST_SIGN_GROUP, "LOBBY", "", 31, "", 32), 0);
    EXPECT_STREQ(db_list_record()->dls_class, "DIR");
    EXPECT_STREQ(db_list_record()->dls_address, "");  // directory defaults only for directories
    ASSERT_GT(CreateListType(LIST_SIGN_GROUP, "HALL", "", 31, "", -1), 0);
    EXPECT_STREQ(db_list_record()->dls_class, "MGR");
}

TEST_F(ListsTest, CreateListTypeOfABlankNameAddsNothing) {
    EXPECT_EQ(CreateListType(LIST_GROUP, "   ", "", 31, "", 3), 0);
    EXPECT_EQ(CreateListType(LIST_GROUP, "ABC", "", 1, "", 3), 0);  // nothing within length
    EXPECT_EQ(db_list_start_raw(), 0);
    // The name is cut to length - 1 characters.
    ASSERT_GT(CreateListType(LIST_GROUP, "ABCDEFG", "", 4, "", 3), 0);
    EXPECT_EQ(ListFindGroup("ABC"), db_list_getcur());
}

TEST_F(ListsTest, UpdateListTypeRewritesDescriptionAndStamp) {
    ASSERT_GT(CreateListType(LIST_GROUP, "NURSES", "", 31, "old", 3), 0);
    const int r = db_list_getcur();
    std::memcpy(db_list_record()->dls_changed_dtsec, "          1", 12);
    EXPECT_GT(UpdateListType(99, "NURSES", "", 0, "new text"), 0);
    ASSERT_EQ(db_list_setcur(r), r);
    EXPECT_STREQ(db_list_record()->dls_text_90, "new text");
    EXPECT_STREQ(db_list_record()->dls_description, "new text");
    EXPECT_STRNE(db_list_record()->dls_changed_dtsec, "          1");
    EXPECT_TRUE(logged("UpdateListType 'NURSES' '' new text."));
}

TEST_F(ListsTest, AudioAndSignGroupsGetTheirDefaults) {
    const struct {
        int index;
        char type;
    } cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {11, 'B'}, {12, '4'}, {-3, '4'}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "AUDIO " + std::to_string(n++);
        ASSERT_GT(ListCreateAudioGroup(name.c_str(), c.index, ""), 0);
        EXPECT_EQ(db_list_record()->dls_code_656[0], c.type) << c.index;
        EXPECT_EQ(db_list_record()->dls_code_656[1], 0);
        EXPECT_STREQ(db_list_record()->dls_description, "Automatically defined.");
        EXPECT_STREQ(db_list_record()->dls_class, "DIR");
    }
    ASSERT_GT(ListCreateSignGroup("LOBBY", "Front signs"), 0);
    EXPECT_EQ(db_list_record()->dls_kind, LIST_SIGN_GROUP);
    EXPECT_STREQ(db_list_record()->dls_description, "Front signs");
    EXPECT_EQ(ListFindAudioGroup("AUDIO 3"), ListFindKindName(LIST_AUDIO_GROUP, "AUDIO 3", 30, 0));
}

// One look-up of the table: the seeded lists, the name asked and whether it
// is found (the record number of the seed, or none).
struct lookup_case {
    const char* what;
    int (*look)(const char* name);
    const char* asked;
    int seed;  // index into the seeded lists, -1 for not found
};

TEST_F(ListsTest, LookUpsByKindAndName) {
    const list_seed seeds[] = {
        {LIST_SIGN_GROUP, "LOBBY"},                             // 0
        {LIST_DIRECTORY, "FIRE DRILL"},                         // 1
        {LIST_DEPARTMENT, "ENGINEERING DEP"},                   // 2: 15 characters
        {LIST_ORGANISATION, k30},                               // 3: 30 characters
        {LIST_SITE, "NORTH CAMPUS"},                            // 4
        {LIST_GROUP, "NURSES"},                                 // 5
        {LIST_AUDIO_GROUP, "PAGING ZONE 1"},                    // 6
        {LIST_ARCHIVE_DIRECTORY, "OLD DRILLS"},                 // 7
        {LIST_NAMED, "PLAIN"},                                  // 8
        {LIST_EXTENSION, "EXT 100"},                            // 9
        {LIST_USER_LIST, "MY BOARD"},                           // 10
        {LIST_BUILDING_GROUP, "EAST WING"},                     // 11
        {LIST_SIGN_GROUP, "SCHOOL", "DIR", "", "", "", "XYZ"},  // 12: another system
        {LIST_ROOM, "101"},                                     // 13
    };
    std::vector<int> rec;
    for (const list_seed& s : seeds) rec.push_back(add_list(s));
    const lookup_case cases[] = {
        {"sign group", ListFindSignGroup, "LOBBY", 0},
        {"sign group kept as typed", ListFindSignGroup, "lobby", -1},
        {"sign group of another system", ListFindSignGroup, "SCHOOL", -1},
        {"directory upper-cased", ListFindDirectory, "fire drill", 1},
        {"directory unfiltered", ListFindDirectoryUnfiltered, "Fire Drill", 1},
        {"department by 15 characters", ListFindDepartment, "ENGINEERING DEPARTMENT", 2},
        {"organisation of 30 characters", ListFindOwnerGroup, k30, 3},
        {"organisation by its first 30 of 31", ListFindOwnerGroup,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345", 3},
        {"site", ListFindSite, "NORTH CAMPUS", 4},
        {"group", ListFindGroup, "NURSES", 5},
        {"group of a shorter name", ListFindGroup, "NURSE", -1},
        {"audio group", ListFindAudioGroup, "PAGING ZONE 1", 6},
        {"archive directory upper-cased", ListFindArchiveDirectory, "old drills", 7},
        {"kind 21", ListFindKind21, "PLAIN", 8},
        {"extension upper-cased", ListFindExtension, "ext 100", 9},
        {"user list by name", ListFindUserListByName, "MY BOARD", 10},
        {"building group", ListFindBuildingGroup, "EAST WING", 11},
        {"room number", ListFindRoomNumber, "101", 13},
        {"room record", ListRoomRecord, "101", 13},
        {"room number cut to 10", ListFindRoomNumber, "101", 13},
    };
    for (const lookup_case& c : cases) {
        const int want = c.seed < 0 ? 0 : rec[c.seed];
        EXPECT_EQ(c.look(c.asked), want) << c.what;
        if (want) {
            EXPECT_EQ(db_list_getcur(), want) << c.what;
        }
    }
    EXPECT_EQ(ListFindNameUnfiltered(LIST_DIRECTORY, "fire drill"), rec[1]);
    EXPECT_EQ(ListFindNameUnfiltered(LIST_SIGN_GROUP, "lobby"), rec[0]);  // upper-cased too
}

TEST_F(ListsTest, BlankNamesAskNothingOfTheTable) {
    add_list({LIST_SIGN_GROUP, "LOBBY"});
    int (*const blank_refused[])(const char*) = {
        ListFindSignGroup,      ListFindAudioGroup,    ListFindFloorPlanGroup, ListFindExtension,
        ListFindUserListByName, ListFindBuildingGroup, ListFindSite,
    };
    for (auto look : blank_refused) {
        // A look-up that asks puts the system code and kind into the buffer
        // first: a sentinel that stays shows that nothing was asked.
        std::memset(db_list_record(), 'Q', sizeof(_list));
        EXPECT_EQ(look("      "), 0);
        EXPECT_EQ(db_list_record()->res_id[0], 'Q');
    }
    std::memset(db_list_record(), 'Q', sizeof(_list));
    EXPECT_EQ(ListFindSite(" NORTH"), 0);  // a leading blank
    EXPECT_EQ(ListFindSite(nullptr), 0);
    EXPECT_EQ(db_list_record()->res_id[0], 'Q');
}

TEST_F(ListsTest, LookUpsSelectTheCallersKeyAgain) {
    add_list({LIST_ROOM, "101", "DIR", "", "ACME"});
    add_list({LIST_SIGN_GROUP, "LOBBY"});
    db_list_setkey(8);
    EXPECT_GT(ListFindRoom("101", "ACME"), 0);
    EXPECT_EQ(db_list_getkey(), 8);
    EXPECT_GT(ListFindSignGroup("LOBBY"), 0);
    EXPECT_EQ(db_list_getkey(), 8);
    EXPECT_EQ(ListFindRoomNumber("999"), 0);
    EXPECT_EQ(db_list_getkey(), 8);
}

TEST_F(ListsTest, OwnerKeyTextAndSecondListLookUps) {
    const int acme = add_list({LIST_ROOM, "101", "DIR", "", "ACME"});
    const int beta = add_list({LIST_ROOM, "101", "DIR", "", "BETA"});
    EXPECT_EQ(ListFindRoom("101", "BETA"), beta);
    EXPECT_EQ(ListFindRoom("101", "ACME"), acme);
    EXPECT_EQ(ListFindRoom("101", "GAMMA"), 0);
    const int k19 = add_list({LIST_OWNED, "TEAM", "DIR", "", "ACME"});
    EXPECT_EQ(ListFindKind19("TEAM", "ACME"), k19);
    EXPECT_EQ(ListFindKind19("TEAM", "BETA"), 0);

    const int board = add_list({LIST_USER_LIST, "BOARD OF JO", "DIR", "", "", "", "ABC", "1234"});
    add_list({LIST_USER_LIST, "BOARD OF AL", "DIR", "", "", "", "ABC", "5678"});
    EXPECT_EQ(ListFindUserList("1234"), board);
    EXPECT_EQ(ListFindUserList("12"), 0);

    const int plan = add_list({LIST_FLOOR_PLAN_GROUP, "FLOOR 2"});
    EXPECT_EQ(ListFindFloorPlanGroup("FLOOR 2"), plan);

    add_list({LIST_MULTI_AUDIO_SIGN, "AAA", "DIR", "", "", "OTHER"});
    add_list({LIST_SIGN_GROUP, "NOT MULTI", "DIR", "", "", "LOBBY"});
    const int multi = add_list({LIST_MULTI_AUDIO_SIGN, "ZZZ", "DIR", "", "", "LOBBY"});
    EXPECT_EQ(ListFindBySecondList("LOBBY"), multi);  // walks past the sign group
    EXPECT_EQ(ListFindBySecondList("NOWHERE"), 0);
}

TEST_F(ListsTest, DerivedLookUps) {
    add_list({LIST_SIGN_GROUP, "LOBBY", "CL2"});
    add_list({LIST_AUDIO_GROUP, "ZONE", "CL2"});
    EXPECT_GT(ListFindSignGroupForClass("LOBBY", "CL1"), 0);  // CL1 ranks higher
    EXPECT_GT(ListFindSignGroupForClass("LOBBY", "CL2"), 0);
    EXPECT_EQ(ListFindSignGroupForClass("LOBBY", "CL3"), 0);
    EXPECT_GT(ListFindAudioGroupForClass("ZONE", "MGR"), 0);
    EXPECT_EQ(ListFindAudioGroupForClass("ZONE", "GUC"), 0);

    // Directory option byte 525 and an extension's.
    add_list({LIST_DIRECTORY, "YES DIR"});
    db_list_record()->dls_opt_524[1] = 'Y';
    db_list_write();
    add_list({LIST_DIRECTORY, "NO DIR"});
    EXPECT_EQ(ListDirectoryOptionIsYes("yes dir"), 1);
    EXPECT_EQ(ListDirectoryOptionIsYes("NO DIR"), 0);
    EXPECT_EQ(ListDirectoryOptionIsYes("MISSING"), 0);
    const int ext = add_list({LIST_EXTENSION, "EXT 7"});
    db_list_record()->dls_opt_524[1] = 1;
    db_list_write();
    EXPECT_EQ(ListExtensionWithOption("ext 7"), ext);

    // A user's site (the staff record's site field).
    const int site = add_list({LIST_SITE, "NORTH CAMPUS"});
    add_user({"1001", "DOE", "JO"});
    string_copy_pad(db_staff_record()->dsf_connection, "NORTH CAMPUS", 16);
    db_staff_write();
    EXPECT_EQ(ListFindUserSite("1001"), site);
    EXPECT_EQ(ListFindUserSite("9999"), 0);

    EXPECT_EQ(ListCountOrganisations(), 0);
    add_list({LIST_ORGANISATION, "ACME"});
    add_list({LIST_ORGANISATION, "BETA"});
    add_list({LIST_ORGANISATION, "OTHER", "DIR", "", "", "", "XYZ"});
    EXPECT_EQ(ListCountOrganisations(), 2);
}

TEST_F(ListsTest, DirectoryForUserAndUsableListsFollowTheRestrictingList) {
    add_user({"1001", "DOE", "JO"});
    add_header({"INNER CIRCLE", 8});
    add_person("INNER CIRCLE", "1001", 1);
    add_list({LIST_DIRECTORY, "OPEN", "CL2"});
    add_list({LIST_DIRECTORY, "CLOSED", "CL2", "INNER CIRCLE"});
    add_list({LIST_DIRECTORY, "NO SUCH LIST", "CL2", "GHOST LIST"});

    EXPECT_GT(ListFindDirectoryForUser("OPEN", "CL2"), 0);
    EXPECT_EQ(ListFindDirectoryForUser("OPEN", "GUC"), 0);    // class too low
    EXPECT_EQ(ListFindDirectoryForUser("CLOSED", "CL2"), 0);  // no acting user
    EXPECT_GT(ListFindDirectoryForUser("NO SUCH LIST", "CL2"), 0);
    string_copy_pad(acting_user.pin, "1001", sizeof acting_user.pin);
    EXPECT_GT(ListFindDirectoryForUser("CLOSED", "CL2"), 0);

    // A restricting list whose header cannot be read refuses the directory,
    // at each read of the distribution table in turn, to the member too.
    const int met = listtest::each_failed_read(
        "DIST", [] { return ListFindDirectoryForUser("CLOSED", "CL2"); },
        [](bool failed, int found) {
            if (failed)
                EXPECT_EQ(found, 0) << "a failed read opened a restricted directory";
            else
                EXPECT_GT(found, 0);
        });
    EXPECT_GT(met, 0);
    std::memset(&acting_user, 0, sizeof acting_user);
    listtest::each_failed_read(
        "DIST", [] { return ListFindDirectoryForUser("CLOSED", "CL2"); },
        [](bool, int found) { EXPECT_EQ(found, 0) << "a failed read opened a restricted directory"; });
    string_copy_pad(acting_user.pin, "1001", sizeof acting_user.pin);

    // ListFindUsable: the first list of the kind from the name on that the
    // acting user may use.
    add_list({LIST_GROUP, "G1", "DIR", "INNER CIRCLE"});
    EXPECT_EQ(ListFindUsable(LIST_GROUP, "G1", ""), 1);  // the acting user is a member
    std::memset(&acting_user, 0, sizeof acting_user);
    EXPECT_EQ(ListFindUsable(LIST_GROUP, "G1", ""), 0);
    add_list({LIST_GROUP, "G2"});
    EXPECT_EQ(ListFindUsable(LIST_GROUP, "G1", ""), 1);  // the walk goes on to G2
    EXPECT_EQ(ListFindUsable(LIST_SITE, "G1", ""), 0);
}

TEST_F(ListsTest, RecordExistsWorksOnACopy) {
    add_list({LIST_ROOM, "101", "DIR", "", "ACME"});
    add_list({LIST_DIALLING_RULE, "RULE", "DIR", "", "", "", "ABC", "NODE1"});
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    std::memcpy(l->res_id, "ABC", 4);
    l->dls_kind = LIST_ROOM;
    listtest::fill(l->dls_name, "101");
    listtest::fill(l->dls_owner, "ACME");
    std::memset(ListCompanionBlock(), 7, LIST_COMPANION_SIZE);
    const _list before = *l;
    EXPECT_EQ(ListRecordExists(), 1);
    EXPECT_EQ(std::memcmp(l, &before, sizeof before), 0);
    EXPECT_EQ(ListCompanionBlock()[10], 7);
    listtest::fill(l->dls_owner, "BETA");
    EXPECT_EQ(ListRecordExists(), 0);

    l->dls_kind = LIST_DIALLING_RULE;
    listtest::fill(l->dls_name, "RULE");
    listtest::fill(l->dls_key16, "NODE1");
    EXPECT_EQ(ListRecordExists(), 1);
    listtest::fill(l->dls_key16, "NODE2");
    EXPECT_EQ(ListRecordExists(), 0);  // a dialling rule is one per node

    add_list({LIST_BUILDING_GROUP, "EAST"});
    std::memset(ListCompanionBlock(), 0, LIST_COMPANION_SIZE);
    EXPECT_EQ(ListRecordExists(), 0);  // kind 33 never exists
}

TEST_F(ListsTest, NameLengthsOfTheKinds) {
    const struct {
        int kind;
        const char* name;
        const char* cut;
        int answer;
    } cases[] = {
        {12, "ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNO", 16},
        {1, "SHORT", "SHORT", 31},
        {11, "ROOM 123456789", "ROOM 12345", 11},
        {13, "NODE", "NODE", 11},
        {7, "XY", "X", 2},
        {6, "#name    ", "#name", 6},
        {99, "ANY", "", 1},
    };
    for (const auto& c : cases) {
        char name[64];
        string_copy_max(name, c.name, sizeof name);
        EXPECT_EQ(ListNameLength(c.kind, name), c.answer) << c.kind;
        EXPECT_STREQ(name, c.cut) << c.kind;
    }
}

TEST_F(ListsTest, LocationChoicesAndRoomsInText) {
    EXPECT_EQ(ListIsLocationChoiceName("STAFF PC"), 1);
    EXPECT_EQ(ListIsLocationChoiceName("LOCATION OF PERSON SENDING TO"), 1);
    EXPECT_EQ(ListIsLocationChoiceName("LOCATION OF PERSON VANTREL"), 0);
    EXPECT_EQ(ListIsLocationChoiceName("LOBBY"), 0);

    add_list({LIST_ROOM, "204"});
    char out[11] = "junk";
    EXPECT_EQ(ListFindRoomInText("Fire in Room:204 now", out, sizeof out), 1);
    EXPECT_STREQ(out, "204");
    EXPECT_EQ(ListFindRoomInText("go to 204", out, sizeof out), 1);
    EXPECT_EQ(ListFindRoomInText("nothing here", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST_F(ListsTest, AddressTextSplitsAndJoins) {
    const std::string address = "rtp://239.1.2.3:5004/stream/with/a/long/path/that/goes/on";
    ListSetAddressText(address.c_str());
    add_list({LIST_AUDIO_GROUP, "ZONE"});
    ListSetStreamAddress();
    EXPECT_EQ(std::string(db_list_record()->dls_address), address.substr(0, 11));
    EXPECT_EQ(std::string(db_list_record()->dls_description2), address.substr(11));
    ListSetAddressText("");
    EXPECT_EQ(std::string(ListStreamAddress()), address);

    // Load and store carry the address of an audio group through the module.
    _list rec = *db_list_record();
    ListSetAddressText("udp://10.0.0.1");
    ListLoadRecord(&rec, nullptr);
    EXPECT_STREQ(db_list_record()->dls_address, "udp://10.0.");
    EXPECT_STREQ(db_list_record()->dls_description2, "0.1");
    _list out{};
    EXPECT_STREQ(ListStoreRecord(&out, nullptr), "udp://10.0.0.1");
    rec.dls_kind = LIST_GROUP;
    ListLoadRecord(&rec, nullptr);
    EXPECT_EQ(ListStoreRecord(&out, nullptr), nullptr);
}

TEST_F(ListsTest, AudioStateFileHoldsTheNumber) {
    add_list({LIST_AUDIO_GROUP, "ZONE 1"});
    listtest::make_dir("home/tollgar/public_html/audio_state/ACME");
    ListWriteAudioState(7);
    char text[32];
    const std::string plain =
        "/home/tollgar/public_html/audio_state/ZONE 1" + std::string(24, ' ') + ".txt";
    EXPECT_EQ(SystemReadFile(text, sizeof text, plain.c_str()), 1);
    EXPECT_STREQ(text, "7");
    TimeShareSetName("ACME");
    ListWriteAudioState(-12);
    const std::string company =
        "/home/tollgar/public_html/audio_state/ACME/ZONE 1" + std::string(24, ' ') + ".txt";
    EXPECT_EQ(SystemReadFile(text, sizeof text, company.c_str()), 3);
    EXPECT_STREQ(text, "-12");
}

TEST_F(ListsTest, AudioStateFileRefusesANameThatCannotNameAFile) {
    listtest::make_dir("home/tollgar/public_html/audio_state");
    add_list({LIST_AUDIO_GROUP, "../../etc/x"});
    ListWriteAudioState(1);
    EXPECT_TRUE(logged("ListWriteAudioState() no file for list name"));
    add_list({LIST_AUDIO_GROUP, "SHORT"});
    db_list_record()->dls_name[10] = 0;  // not padded to its width
    ListWriteAudioState(1);
    EXPECT_EQ(SystemFileSize("/home/tollgar/public_html/audio_state/SHORT", ""), -1);
}

std::vector<std::string>& sunk() {
    static std::vector<std::string> v;
    return v;
}

TEST_F(ListsTest, GroupNumbersOfAMessagePassOverItsOwnGroups) {
    const int lobby = add_list({LIST_SIGN_GROUP, "LOBBY"});
    const int hall = add_list({LIST_SIGN_GROUP, "HALL"});
    const int choose = add_list({LIST_SIGN_GROUP, "CHOOSE"});
    const int zone = add_list({LIST_AUDIO_GROUP, "ZONE"});
    const int group = add_list({LIST_GROUP, "NURSES"});
    add_message({"DIR", "LF", "MSG"});
    listtest::fill(db_bann_record()->dbn_sign_group, "LOBBY");
    list_group_number_sinks sinks{};
    sinks.stream_entry = [](int r) { sunk().push_back("stream " + std::to_string(r)); };
    sinks.append_sign_group = [](const char* t) { sunk().push_back(std::string("sign") + t); };
    sinks.append_audio_group = [](const char* t) { sunk().push_back(std::string("audio") + t); };
    ListSetGroupNumberSinks(&sinks);
    char text[200];
    std::snprintf(text, sizeof text, " %d, %d, %d, %d, %d,", lobby, hall, choose, zone, group);
    sunk().clear();
    EXPECT_EQ(ListApplyGroupNumbers(text, 0), 5);
    EXPECT_EQ(sunk(), (std::vector<std::string>{"stream " + std::to_string(hall),
                                                "stream " + std::to_string(zone),
                                                "stream " + std::to_string(group)}));
    sunk().clear();
    EXPECT_EQ(ListApplyGroupNumbers(text, 1), 5);
    EXPECT_EQ(sunk(), (std::vector<std::string>{"sign " + std::to_string(hall) + ",",
                                                "audio " + std::to_string(zone) + ","}));
    // An unreadable number ends the walk unless a further item follows.
    sunk().clear();
    std::snprintf(text, sizeof text, " 999, %d, 0,", hall);
    EXPECT_EQ(ListApplyGroupNumbers(text, 0), 3);
    EXPECT_EQ(sunk().size(), 1u);
    EXPECT_EQ(ListApplyGroupNumbers("          , 5,", 0), 0);
    ListSetGroupNumberSinks(nullptr);
}

TEST_F(ListsTest, RenameSecondListTouchesOnlyMultiAudioSignLists) {
    const int a = add_list({LIST_MULTI_AUDIO_SIGN, "A", "DIR", "", "", "LOBBY"});
    const int b = add_list({LIST_MULTI_AUDIO_SIGN, "B", "DIR", "", "", "HALL"});
    const int c = add_list({LIST_SIGN_GROUP, "C", "DIR", "", "", "LOBBY"});
    ListRenameSecondList("LOBBY", "FOYER");
    const auto second = [](int r) {
        db_list_setcur(r);
        std::string s(db_list_record()->dls_list2);
        return s.substr(0, s.find(' '));
    };
    EXPECT_EQ(second(a), "FOYER");
    EXPECT_EQ(second(b), "HALL");
    EXPECT_EQ(second(c), "LOBBY");
}

TEST_F(ListsTest, SmallOperations) {
    add_list({LIST_VARIABLE, "#x"});
    EXPECT_EQ(ListDescriptionField(), db_list_record()->dls_text_90);
    EXPECT_EQ(ListDefaultTextField(), db_list_record()->dls_description2);
    ListSwitchClear();
    EXPECT_EQ(ListSwitchValue(), 0);
    ListSwitchSet();
    EXPECT_EQ(ListSwitchValue(), 1);
    ListSetTag("ABCDEFGHIJ");
    EXPECT_STREQ(ListTag(), "ABCDEFG");
    // Opening the table switches the list rights filter on again.
    ListRightsFilterSuspend();
    EXPECT_EQ(list_filter_off, 1);
    db_list_close();
    ASSERT_EQ(db_list_init(), 0);
    EXPECT_EQ(list_filter_off, 0);
}

}  // namespace
