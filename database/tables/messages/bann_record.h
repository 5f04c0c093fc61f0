// The message record, shared by the message table (8, "BANN") and its
// archive (1, "BARC"). A stored and wire format: text fields are
// NUL-terminated inside their width, numbers 32-bit little-endian, times dtsec
// texts. Option codes the table layer does not interpret keep their offset in
// their name.
//
// The message text and the other three texts are 345 characters each, kept as
// five lines of 69 characters and a NUL: lines 1 to 3 in the first area
// (dbn_text and its kin), lines 4 and 5 in the second (dbn_text_more ...).
//
// The 12-byte status at 75 runs over offset 80; the status is the field kept
// here, and no member overlays a number on it.
#pragma once

#include <cstddef>
#include <cstdint>

struct _bann {
    char res_id[4];           // system code of the writing system
    char dbn_flag_letter[2];  // one letter
    char dbn_kind[3];         // 2-letter code of message_kind_table
    char dbn_name[31];        // message name
    char dbn_sign_group[31];  // list name; "#" first: a message variable
    char dbn_state[2];        // "1" or "2"
    uint8_t dbn_opt_73[2];
    char dbn_status[12];         // "ACTIVE     " or "NOTACTIVE  "
    char dbn_launch_dtsec[12];   // launch time (dtsec)
    char dbn_add_key[12];        // add time as a descending sort key
    char dbn_number[7];          // message number
    char dbn_pin[11];            // owner or recipient PIN, or a placeholder
    char dbn_created_dtsec[12];  // creation time (dtsec)
    char dbn_directory[31];
    char dbn_label[31];  // "#" first: a message variable
    char dbn_label2[31];
    char dbn_dial[31];
    uint8_t dbn_opt_265[4];
    uint8_t reserved_269[3];
    int32_t dbn_duration;  // seconds
    char dbn_code_276[3];
    uint8_t reserved_279[1];
    uint8_t dbn_opt_280[8];
    char dbn_text[210];   // message text, lines 1 to 3 (3 x 70)
    char dbn_text2[210];  // second text, lines 1 to 3
    char dbn_attr1[210];  // first attribute text, lines 1 to 3
    char dbn_attr2[210];  // second attribute text, lines 1 to 3
    int32_t dbn_num_1128;
    char dbn_activation_control[20];  // variable name ("#" or "?" first) or any text
    uint8_t dbn_opt_1152[8];
    char dbn_code_1160[2];
    uint8_t dbn_opt_1162;
    uint8_t reserved_1163[1];
    int32_t dbn_num_1164;
    uint8_t dbn_opt_1168[3];
    uint8_t dbn_visible;  // the cursor filter may hide a record whose flag is 0
    char dbn_code_1172[2];
    uint8_t dbn_opt_1174;
    char dbn_forward_pin[11];  // user who passed the message on
    uint8_t reserved_1186[2];
    int32_t dbn_num_1188;
    int32_t dbn_num_1192;
    int32_t dbn_limit_1196;
    int32_t dbn_limit_1200;
    int32_t dbn_num_1204;
    char dbn_reply_dtsec[12];  // answered, cancelled or ended; 0 or blank while open
    uint8_t dbn_opt_1220[2];
    char dbn_voice_text[31];  // handed to voice launches
    char dbn_voice_pin[11];   // handed to voice launches
    uint8_t reserved_1264[4];
    char dbn_launched_by[11];  // launching PIN
    uint8_t reserved_1279[4];
    char dbn_pin_1283[11];
    uint8_t reserved_1294[4];
    char dbn_pin_1298[11];
    uint8_t reserved_1309[3];
    int32_t dbn_stream;      // stream number
    int32_t dbn_voice_flag;  // non-zero: a recorded voice file exists
    int32_t dbn_num_1320;
    int32_t dbn_num_1324;
    int32_t dbn_voice_record;   // voice-message record number
    int32_t dbn_source_record;  // definition of an instance
    char dbn_sound_options[8];
    int32_t dbn_num_1344;
    uint8_t dbn_opt_1348[8];
    char dbn_text_1356[80];
    uint8_t dbn_opt_1436[8];
    int32_t dbn_list_record;
    uint8_t dbn_opt_1448[4];
    int32_t dbn_num_1452;
    uint8_t dbn_opt_1456[4];  // 1457: use the alternate duration
    char dbn_activation_value[51];
    uint8_t dbn_opt_1511;
    int32_t dbn_alt_duration;    // seconds, while the flag at 1457 is set
    char dbn_restrict_list[31];  // restricting distribution list
    char dbn_list_1547[31];
    char dbn_name_1578[16];
    uint8_t dbn_opt_1594[11];
    char dbn_list_1605[31];
    char dbn_name_1636[16];
    char dbn_number_1652[11];
    uint8_t reserved_1663[11];
    uint8_t dbn_opt_1674;
    char dbn_audio_group[31];
    uint8_t dbn_opt_1706;
    char dbn_pin_1707[11];
    uint8_t dbn_opt_1718;
    char dbn_pin_1719[11];
    uint8_t dbn_opt_1730;
    char dbn_list_1731[31];
    uint8_t dbn_opt_1762;
    char dbn_expiry_dtsec[12];  // written by add
    char dbn_stream_tag[24];
    char dbn_text_1799[20];
    char dbn_text_more[140];  // message text, lines 4 and 5 (2 x 70)
    char dbn_text2_more[140];
    char dbn_attr1_more[140];
    char dbn_attr2_more[140];
    char dbn_list_2379[31];
    uint8_t dbn_opt_2410[5];
    char dbn_text_2415[20];
    char dbn_text_2435[20];
    uint8_t reserved_2455[1];
    int32_t dbn_num_2456;
    uint8_t dbn_opt_2460[12];  // digits; 2468 and 2470 "C" turned into "2" or "0" before a launch
    uint8_t reserved_2472[11];
    uint8_t dbn_opt_2483;
    char dbn_related_name[31];
    uint8_t dbn_opt_2515[5];
    int32_t dbn_num_2520;
    int32_t dbn_num_2524;
    int32_t dbn_num_2528;
    uint8_t dbn_opt_2532[4];
    int32_t dbn_num_2536;
    uint8_t dbn_audio_opt[3];
    uint8_t dbn_attempts;
    int32_t dbn_num_2544;
    int32_t dbn_tracking_record;
    char dbn_device_id[31];
    uint8_t dbn_opt_2583;
    char dbn_customer[11];
    uint8_t dbn_opt_2595[5];
    char dbn_number_2600[11];
    uint8_t dbn_display_code;
    char dbn_number_2612[11];
    uint8_t dbn_opt_2623;
    int32_t dbn_num_2624;
    uint8_t dbn_opt_2628[4];  // 2629: interval letter "A" to "P"
    int32_t dbn_num_2632;
    int32_t dbn_num_2636;
    uint8_t dbn_opt_2640[8];
    int32_t dbn_num_2648;
    int32_t dbn_num_2652;
    uint8_t dbn_opt_2656[8];
    uint8_t dbn_role;  // "T" or "O"
    uint8_t dbn_opt_2665[3];
    uint8_t dbn_digit_option;
    uint8_t dbn_opt_2669[3];
    int32_t dbn_num_2672;
    int32_t dbn_num_2676;
    int32_t dbn_archived_from;  // record number before archiving
    int32_t dbn_num_2684;
};
static_assert(sizeof(_bann) == 2688);
static_assert(offsetof(_bann, res_id) == 0);
static_assert(offsetof(_bann, dbn_flag_letter) == 4);
static_assert(offsetof(_bann, dbn_kind) == 6);
static_assert(offsetof(_bann, dbn_name) == 9);
static_assert(offsetof(_bann, dbn_sign_group) == 40);
static_assert(offsetof(_bann, dbn_state) == 71);
static_assert(offsetof(_bann, dbn_opt_73) == 73);
static_assert(offsetof(_bann, dbn_status) == 75);
static_assert(offsetof(_bann, dbn_launch_dtsec) == 87);
static_assert(offsetof(_bann, dbn_add_key) == 99);
static_assert(offsetof(_bann, dbn_number) == 111);
static_assert(offsetof(_bann, dbn_pin) == 118);
static_assert(offsetof(_bann, dbn_created_dtsec) == 129);
static_assert(offsetof(_bann, dbn_directory) == 141);
static_assert(offsetof(_bann, dbn_label) == 172);
static_assert(offsetof(_bann, dbn_label2) == 203);
static_assert(offsetof(_bann, dbn_dial) == 234);
static_assert(offsetof(_bann, dbn_opt_265) == 265);
static_assert(offsetof(_bann, dbn_duration) == 272);
static_assert(offsetof(_bann, dbn_code_276) == 276);
static_assert(offsetof(_bann, dbn_opt_280) == 280);
static_assert(offsetof(_bann, dbn_text) == 288);
static_assert(offsetof(_bann, dbn_text2) == 498);
static_assert(offsetof(_bann, dbn_attr1) == 708);
static_assert(offsetof(_bann, dbn_attr2) == 918);
static_assert(offsetof(_bann, dbn_num_1128) == 1128);
static_assert(offsetof(_bann, dbn_activation_control) == 1132);
static_assert(offsetof(_bann, dbn_opt_1152) == 1152);
static_assert(offsetof(_bann, dbn_code_1160) == 1160);
static_assert(offsetof(_bann, dbn_opt_1162) == 1162);
static_assert(offsetof(_bann, dbn_num_1164) == 1164);
static_assert(offsetof(_bann, dbn_opt_1168) == 1168);
static_assert(offsetof(_bann, dbn_visible) == 1171);
static_assert(offsetof(_bann, dbn_code_1172) == 1172);
static_assert(offsetof(_bann, dbn_opt_1174) == 1174);
static_assert(offsetof(_bann, dbn_forward_pin) == 1175);
static_assert(offsetof(_bann, dbn_num_1188) == 1188);
static_assert(offsetof(_bann, dbn_num_1192) == 1192);
static_assert(offsetof(_bann, dbn_limit_1196) == 1196);
static_assert(offsetof(_bann, dbn_limit_1200) == 1200);
static_assert(offsetof(_bann, dbn_num_1204) == 1204);
static_assert(offsetof(_bann, dbn_reply_dtsec) == 1208);
static_assert(offsetof(_bann, dbn_opt_1220) == 1220);
static_assert(offsetof(_bann, dbn_voice_text) == 1222);
static_assert(offsetof(_bann, dbn_voice_pin) == 1253);
static_assert(offsetof(_bann, dbn_launched_by) == 1268);
static_assert(offsetof(_bann, dbn_pin_1283) == 1283);
static_assert(offsetof(_bann, dbn_pin_1298) == 1298);
static_assert(offsetof(_bann, dbn_stream) == 1312);
static_assert(offsetof(_bann, dbn_voice_flag) == 1316);
static_assert(offsetof(_bann, dbn_num_1320) == 1320);
static_assert(offsetof(_bann, dbn_num_1324) == 1324);
static_assert(offsetof(_bann, dbn_voice_record) == 1328);
static_assert(offsetof(_bann, dbn_source_record) == 1332);
static_assert(offsetof(_bann, dbn_sound_options) == 1336);
static_assert(offsetof(_bann, dbn_num_1344) == 1344);
static_assert(offsetof(_bann, dbn_opt_1348) == 1348);
static_assert(offsetof(_bann, dbn_text_1356) == 1356);
static_assert(offsetof(_bann, dbn_opt_1436) == 1436);
static_assert(offsetof(_bann, dbn_list_record) == 1444);
static_assert(offsetof(_bann, dbn_opt_1448) == 1448);
static_assert(offsetof(_bann, dbn_num_1452) == 1452);
static_assert(offsetof(_bann, dbn_opt_1456) == 1456);
static_assert(offsetof(_bann, dbn_activation_value) == 1460);
static_assert(offsetof(_bann, dbn_opt_1511) == 1511);
static_assert(offsetof(_bann, dbn_alt_duration) == 1512);
static_assert(offsetof(_bann, dbn_restrict_list) == 1516);
static_assert(offsetof(_bann, dbn_list_1547) == 1547);
static_assert(offsetof(_bann, dbn_name_1578) == 1578);
static_assert(offsetof(_bann, dbn_opt_1594) == 1594);
static_assert(offsetof(_bann, dbn_list_1605) == 1605);
static_assert(offsetof(_bann, dbn_name_1636) == 1636);
static_assert(offsetof(_bann, dbn_number_1652) == 1652);
static_assert(offsetof(_bann, dbn_opt_1674) == 1674);
static_assert(offsetof(_bann, dbn_audio_group) == 1675);
static_assert(offsetof(_bann, dbn_opt_1706) == 1706);
static_assert(offsetof(_bann, dbn_pin_1707) == 1707);
static_assert(offsetof(_bann, dbn_opt_1718) == 1718);
static_assert(offsetof(_bann, dbn_pin_1719) == 1719);
static_assert(offsetof(_bann, dbn_opt_1730) == 1730);
static_assert(offsetof(_bann, dbn_list_1731) == 1731);
static_assert(offsetof(_bann, dbn_opt_1762) == 1762);
static_assert(offsetof(_bann, dbn_expiry_dtsec) == 1763);
static_assert(offsetof(_bann, dbn_stream_tag) == 1775);
static_assert(offsetof(_bann, dbn_text_1799) == 1799);
static_assert(offsetof(_bann, dbn_text_more) == 1819);
static_assert(offsetof(_bann, dbn_text2_more) == 1959);
static_assert(offsetof(_bann, dbn_attr1_more) == 2099);
static_assert(offsetof(_bann, dbn_attr2_more) == 2239);
static_assert(offsetof(_bann, dbn_list_2379) == 2379);
static_assert(offsetof(_bann, dbn_opt_2410) == 2410);
static_assert(offsetof(_bann, dbn_text_2415) == 2415);
static_assert(offsetof(_bann, dbn_text_2435) == 2435);
static_assert(offsetof(_bann, dbn_num_2456) == 2456);
static_assert(offsetof(_bann, dbn_opt_2460) == 2460);
static_assert(offsetof(_bann, dbn_opt_2483) == 2483);
static_assert(offsetof(_bann, dbn_related_name) == 2484);
static_assert(offsetof(_bann, dbn_opt_2515) == 2515);
static_assert(offsetof(_bann, dbn_num_2520) == 2520);
static_assert(offsetof(_bann, dbn_num_2524) == 2524);
static_assert(offsetof(_bann, dbn_num_2528) == 2528);
static_assert(offsetof(_bann, dbn_opt_2532) == 2532);
static_assert(offsetof(_bann, dbn_num_2536) == 2536);
static_assert(offsetof(_bann, dbn_audio_opt) == 2540);
static_assert(offsetof(_bann, dbn_attempts) == 2543);
static_assert(offsetof(_bann, dbn_num_2544) == 2544);
static_assert(offsetof(_bann, dbn_tracking_record) == 2548);
static_assert(offsetof(_bann, dbn_device_id) == 2552);
static_assert(offsetof(_bann, dbn_opt_2583) == 2583);
static_assert(offsetof(_bann, dbn_customer) == 2584);
static_assert(offsetof(_bann, dbn_opt_2595) == 2595);
static_assert(offsetof(_bann, dbn_number_2600) == 2600);
static_assert(offsetof(_bann, dbn_display_code) == 2611);
static_assert(offsetof(_bann, dbn_number_2612) == 2612);
static_assert(offsetof(_bann, dbn_opt_2623) == 2623);
static_assert(offsetof(_bann, dbn_num_2624) == 2624);
static_assert(offsetof(_bann, dbn_opt_2628) == 2628);
static_assert(offsetof(_bann, dbn_num_2632) == 2632);
static_assert(offsetof(_bann, dbn_num_2636) == 2636);
static_assert(offsetof(_bann, dbn_opt_2640) == 2640);
static_assert(offsetof(_bann, dbn_num_2648) == 2648);
static_assert(offsetof(_bann, dbn_num_2652) == 2652);
static_assert(offsetof(_bann, dbn_opt_2656) == 2656);
static_assert(offsetof(_bann, dbn_role) == 2664);
static_assert(offsetof(_bann, dbn_opt_2665) == 2665);
static_assert(offsetof(_bann, dbn_digit_option) == 2668);
static_assert(offsetof(_bann, dbn_opt_2669) == 2669);
static_assert(offsetof(_bann, dbn_num_2672) == 2672);
static_assert(offsetof(_bann, dbn_num_2676) == 2676);
static_assert(offsetof(_bann, dbn_archived_from) == 2680);
static_assert(offsetof(_bann, dbn_num_2684) == 2684);

constexpr int BANN_LINE_SIZE = 70;
constexpr int BANN_TEXT_SIZE = 345;
