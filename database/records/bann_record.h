// The message record, shared by the message table (8, "BANN") and its
// archive (1, "BARC"). A stored and wire format: text fields are
// NUL-terminated inside their width, numbers 32-bit little-endian, times dtsec
// texts. Option bytes that nothing here interprets keep their offset in their
// name; "letter" below means an option letter read with BannerFlagLetter
// ('Y', 'C', 'D', 'E' or 'N'; 1 and '1' read as 'Y').
//
// The message text and the other three texts (one colour, font and mode
// letter for each character of the message text) are 345 characters each,
// kept as five lines of 69 characters and a NUL: lines 1 to 3 in the first
// area (dbn_text and its kin), lines 4 and 5 in the second (dbn_text_more
// ...); bann_text_line (bann.h) gives line n of a text.
//
// The 12-byte status at 75 runs over offset 80; the status is the field kept
// here, and no member overlays a number on it.
//
// A few fields had only an offset for a name while readers used that name or
// indexed the option array that holds them. Such a field now has its own
// name, and an anonymous union keeps the old spelling over the same bytes
// until the last reader has moved to the name; the names are the ones to use.
// Every name carries a static_assert of its offset below.
//
// Threads: any; a record layout and its constants, no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct _bann {
    char res_id[4];           // system code of the writing system
    char dbn_flag_letter[2];  // one letter: "N" as the form stores it, "D" a launched instance
    char dbn_kind[3];         // message kind: 2-letter code of message_kind_table
    char dbn_name[31];        // message name
    char dbn_sign_group[31];  // list name; "#" first: a message variable
    // Response state: "2" while a sent instance awaits an answer, "1" once
    // answered or closed.
    char dbn_state[2];
    uint8_t dbn_opt_73[2];       // 73, 74: letters kept from the editing form
    char dbn_status[12];         // "ACTIVE     ", "NOTACTIVE  ", "DELAYED    " ...
    char dbn_launch_dtsec[12];   // launch time (dtsec)
    char dbn_add_key[12];        // add time as a descending sort key
    char dbn_number[7];          // message number; blank in a new instance
    char dbn_pin[11];            // owner or recipient PIN, or a placeholder
    char dbn_created_dtsec[12];  // creation time (dtsec); now when an instance is launched
    char dbn_directory[31];      // message directory
    char dbn_label[31];          // archive directory; "#" first: a message variable
    char dbn_label2[31];         // label; a leading "-" is tested
    char dbn_dial[31];           // the name as keypad digits (message code digits)
    uint8_t dbn_loop_break;      // 1: breaks the running command list's loop; 0 reset
    uint8_t dbn_opt_266;         // option byte kept from the editing form
    uint8_t dbn_opt_267;         // option digit, '2' by default ('C' made '2' or '0')
    uint8_t dbn_audio_source;    // '0' none, '1' public address, '2' recorded voice, 'F'
    uint8_t reserved_269[3];  // zero
    int32_t dbn_duration;     // seconds; 0 for the schedule kinds
    char dbn_code_276[3];     // display mode: two letters of sign_mode_table ("RT" by default)
    uint8_t reserved_279[1];  // zero
    // 280 to 287 (old spelling: dbn_opt_280[0..7]).
    union {
        uint8_t dbn_opt_280[8];
        struct {
            uint8_t dbn_speed;        // sign speed (1 when out of range)
            uint8_t dbn_opt_281;      // option byte kept from the editing form
            uint8_t dbn_opt_282;      // letter kept from the editing form
            uint8_t dbn_media_byte;   // handed to a media display as a media request's baud rate
            uint8_t dbn_opt_284;      // letter; 'N' in a response
            char dbn_code_285[2];     // "Y" after the option reset
            uint8_t dbn_room_option;  // letter; 'Y' once launched to a user of the "ROM" class
        };
    };
    char dbn_text[210];               // message text, lines 1 to 3 (3 x 70)
    char dbn_text2[210];              // colour letters, one per character of the text, lines 1 to 3
    char dbn_attr1[210];              // font letters, lines 1 to 3
    char dbn_attr2[210];              // mode letters, lines 1 to 3
    int32_t dbn_num_1128;             // linked message record number; 0 after the option reset
    char dbn_activation_control[20];  // variable name ("#" or "?" first) or any text
    // 1152 to 1159 (old spelling: dbn_opt_1152[0..7]).
    union {
        uint8_t dbn_opt_1152[8];
        struct {
            uint8_t dbn_launch_origin;   // 6: launched automatically; 0 after the option reset
            uint8_t dbn_answered;        // 1 once answered; 0 after the option reset
            uint8_t dbn_font_size;       // font size ('2' by default; a browser page's size)
            uint8_t dbn_opt_1155;        // option byte kept from the editing form
            uint8_t dbn_request_zone;    // handed to a media display as its request's zone
            uint8_t dbn_voice_to_phone;  // letter: the message also calls by telephone
            uint8_t dbn_launch_yes;      // letter: 'Y' when the launch-yes option at 1162 is
            uint8_t dbn_opt_1159;        // letter kept from the editing form
        };
    };
    char dbn_code_1160[2];     // one-letter text: "1" when the message is restarted or updated
    uint8_t dbn_opt_1162;      // letter: the launch-yes option
    uint8_t reserved_1163[1];  // zero
    int32_t dbn_num_1164;      // font code: its low byte is a font letter (57, 32 written)
    uint8_t dbn_opt_1168[3];   // 1168 record option letter; 1169, 1170 kept from the form
    uint8_t dbn_visible;       // the cursor filter may hide a record whose flag is 0
    char dbn_code_1172[2];     // one-letter field, "A" after the option reset (part of key 0)
    uint8_t dbn_opt_1174;      // letter copied into a display slot (its option letter)
    char dbn_forward_pin[11];  // user who passed the message on
    uint8_t reserved_1186[2];  // zero
    int32_t dbn_num_1188;      // further time in seconds (copied into the normal-stop event)
    int32_t dbn_num_1192;      // response display time in seconds
    // 1196: the priority (999 by default; old spelling dbn_limit_1196).
    union {
        int32_t dbn_priority;
        int32_t dbn_limit_1196;
    };
    // 1200: the later priority, which applies once the hold time has passed
    // (old spelling dbn_limit_1200).
    union {
        int32_t dbn_later_priority;
        int32_t dbn_limit_1200;
    };
    // 1204: seconds after the launch until the later priority applies (old
    // spelling dbn_num_1204).
    union {
        int32_t dbn_priority_hold;
        int32_t dbn_num_1204;
    };
    char dbn_reply_dtsec[12];  // answered, cancelled or ended; 0 or blank while open
    uint8_t dbn_opt_1220[2];   // 1220: 1 once the message number was freed; 1221 response code
    char dbn_voice_text[31];   // handed to voice launches
    char dbn_voice_pin[11];    // handed to voice launches
    uint8_t reserved_1264[4];  // zero
    char dbn_launched_by[11];  // launching PIN
    uint8_t reserved_1279[4];  // zero
    char dbn_pin_1283[11];     // responder PIN; blank after the option reset
    uint8_t reserved_1294[4];  // zero
    char dbn_pin_1298[11];     // a further PIN
    uint8_t reserved_1309[3];  // zero
    int32_t dbn_stream;        // stream number
    int32_t dbn_voice_flag;    // non-zero: a recorded voice file exists
    // Stop time of a launched message (dtsec), set when it stops. The option
    // reset clears it with a new instance.
    int32_t dbn_stop_time;
    int32_t dbn_num_1324;       // number cleared by the option reset
    int32_t dbn_voice_record;   // voice-message record number
    int32_t dbn_source_record;  // definition of an instance
    char dbn_sound_options[8];  // sound-option text; "NONE" when it holds nothing
    int32_t dbn_num_1344;       // 1, or 2 for a new instance
    uint8_t dbn_supervisor;     // letter: forward to the supervisor or forward-to PIN
    uint8_t dbn_opt_1349;       // option byte
    uint8_t dbn_test_override;  // letter: 'Y' shows it on no device found by address
    uint8_t dbn_email_option;   // letter: the message is also e-mailed
    uint8_t dbn_call_mode;      // call and recording mode; bit 0x20 stop recording
    uint8_t dbn_personal_option;  // letter: a personal message (owner's displays)
    uint8_t dbn_opt_1354;         // option byte kept from the editing form
    uint8_t dbn_opt_1355;         // letter kept from the editing form
    char dbn_text_1356[80];  // second text: an RSS item's description, the sort summary
    // 1436 to 1443 (old spelling: dbn_opt_1436[0..7]).
    union {
        uint8_t dbn_opt_1436[8];
        struct {
            uint8_t dbn_delivery_option;  // letter: delivery by the user's own devices ('Y' or 1)
            uint8_t dbn_position;         // text position: 1 middle, 2 bottom, 3 top
            uint8_t dbn_opt_1438;         // letter kept from the editing form
            uint8_t dbn_page_priority;    // priority of a JTech page
            uint8_t dbn_background;       // background colour letter ('K' by default)
            uint8_t dbn_zone;             // display zone of the message
            uint8_t dbn_display_option;   // display option byte
            uint8_t dbn_display_limit;    // most messages shown beside this one
        };
    };
    int32_t dbn_list_record;  // list stream number (the linked record of a list message)
    uint8_t dbn_opt_1448[4];  // 1448 page-on-reply letter ('Y' or 'O'); 1449 to 1451 kept
    int32_t dbn_start_time;   // start time of the running message, which a restart tests
    // 1456 letter; 1457 flag that selects the alternate value at 1512; 1458.
    uint8_t dbn_opt_1456[3];
    uint8_t dbn_flash;  // 'Y': the message flashes on a sign; a media player's request port
    char dbn_activation_value[51];  // trailing blanks removed
    uint8_t dbn_opt_1511;           // yes: the message is taken into the sort table
    // Used while the flag at 1457 is set: the duration in seconds in place of
    // 272, and the priority with which the message's requests are queued.
    int32_t dbn_alt_duration;
    char dbn_restrict_list[31];  // restricting distribution list
    char dbn_list_1547[31];      // list name, upper case
    char dbn_name_1578[16];      // department
    // 1594 to 1604 (old spelling: dbn_opt_1594[0..10]).
    union {
        uint8_t dbn_opt_1594[11];
        struct {
            uint8_t dbn_player_byte;   // handed to a media player in its request's pid field
            uint8_t dbn_opt_1595[7];   // letters and bytes kept from the editing form
            uint8_t dbn_display_flag;  // 0: the message goes to no device by group; 1 reset
            uint8_t dbn_opt_1603[2];   // option bytes kept from the editing form
        };
    };
    char dbn_list_1605[31];     // group
    char dbn_name_1636[16];     // site
    char dbn_number_1652[11];   // room
    uint8_t reserved_1663[11];  // zero
    uint8_t dbn_opt_1674;       // letter ('Y')
    char dbn_audio_group[31];   // audio (intercom) group
    uint8_t dbn_opt_1706;       // schedule option letter ('C')
    char dbn_pin_1707[11];      // telephone number to record at launch
    uint8_t dbn_opt_1718;       // record-at-launch option; 0 after the option reset
    char dbn_pin_1719[11];      // copy-to PIN
    uint8_t dbn_opt_1730;       // option byte kept from the editing form
    char dbn_subject[31];       // subject
    uint8_t dbn_opt_1762;       // list mode
    char dbn_expiry_dtsec[12];  // written by add
    char dbn_stream_tag[24];    // tag of the message's stream
    char dbn_duration_variable[20];  // name of the variable that gives the duration
    char dbn_text_more[140];      // message text, lines 4 and 5 (2 x 70)
    char dbn_text2_more[140];     // colour letters, lines 4 and 5
    char dbn_attr1_more[140];     // font letters, lines 4 and 5
    char dbn_attr2_more[140];     // mode letters, lines 4 and 5
    char dbn_list_2379[31];       // organisation
    uint8_t dbn_opt_2410[2];      // option bytes kept from the editing form
    uint8_t dbn_priority_letter;  // priority letter handed to the push of lower-priority messages
    uint8_t dbn_opt_2413[2];      // 2413 option byte (1 by default); 2414 letter
    char dbn_text_2415[20];       // text kept from the editing form
    char dbn_text_2435[20];       // text kept from the editing form
    uint8_t reserved_2455[1];     // zero
    int32_t dbn_acu_reference;    // reference number for an ACU; 0 after the option reset
    // 2460 to 2471 (old spelling: dbn_opt_2460[0..11]).
    union {
        uint8_t dbn_opt_2460[12];
        struct {
            uint8_t dbn_cap_options[7];  // CAP alert options: all above '0' offer CAP variables
            uint8_t dbn_opt_2467;        // option byte kept from the editing form
            // Retry option: 'N' does not retry a failed voice call or fax; also
            // handed to the intercom busy mark. '2' by default ('C' made '2' or '0').
            uint8_t dbn_retry_option;
            uint8_t dbn_opt_2469;  // letter kept from the editing form
            uint8_t dbn_opt_2470;  // option digit ('C' made '2' or '0')
            uint8_t dbn_opt_2471;  // letter kept from the editing form
        };
    };
    uint8_t reserved_2472[11];  // zero
    // Letter: the camera option, and for a ticker or media display a personal
    // video.
    uint8_t dbn_camera_option;
    char dbn_related_name[31];  // preamble message name (upper case)
    uint8_t dbn_opt_2515;       // option byte kept from the editing form
    uint8_t dbn_note_state;     // note state: 1, 2 or 3 while notes exist
    uint8_t dbn_opt_2517[2];    // option bytes kept from the editing form
    uint8_t dbn_opt_2519;       // letter kept from the editing form
    int32_t dbn_num_2520;       // send-note voice record; 0 after the option reset
    int32_t dbn_num_2524;       // number used by the stream list update; 0 after the reset
    int32_t dbn_num_2528;       // comment-note voice record; 0 after the option reset
    // 1: launched by an input device's button. The editing form keeps a letter
    // in the same byte.
    uint8_t dbn_button_number;
    uint8_t dbn_opt_2533[3];      // letters kept from the editing form
    int32_t dbn_num_2536;         // interval value
    uint8_t dbn_audio_opt[3];     // audio option codes
    uint8_t dbn_attempts;         // attempt count digit ('1' by default)
    int32_t dbn_num_2544;         // number cleared by the option reset
    int32_t dbn_tracking_record;  // tracking record of the message
    char dbn_device_id[31];       // device id
    uint8_t dbn_opt_2583;         // letter kept from the editing form
    char dbn_customer[11];        // customer number
    uint8_t dbn_opt_2595[4];      // 2595 letter (0 in a response); 2596, 2597; 2598 letter
    uint8_t dbn_second_video;     // letter: the second video option
    char dbn_number_2600[11];     // number (PIN field)
    uint8_t dbn_display_code;     // media kind (4, 7, 16, 23, 26, '"' are tested)
    char dbn_number_2612[11];     // number (PIN field)
    uint8_t dbn_opt_2623;         // content-wait byte: 1 waits for multimedia content
    int32_t dbn_num_2624;         // second display time (play time) in seconds
    // 2628 code A, 2629 expiry interval letter 'A' to 'P', 2630 code B,
    // 2631 option in the I encoding.
    uint8_t dbn_opt_2628[4];
    int32_t dbn_num_2632;     // interval value
    int32_t dbn_num_2636;     // interval value
    uint8_t dbn_updateable;   // letter: a launch replaces the earlier instance
    uint8_t dbn_opt_2641[7];  // letters and digits kept from the editing form
    int32_t dbn_num_2648;     // number cleared by the option reset
    int32_t dbn_num_2652;     // number cleared by the option reset
    uint8_t dbn_ticker_option;          // letter: ticker displays are also told
    uint8_t dbn_opt_2657;               // option byte kept from the editing form
    uint8_t dbn_all_devices;            // F/G option letter: copied into dwc_all_devices
    uint8_t dbn_track;                  // DVD track (11: the disc's own choice); 1 by default
    uint8_t dbn_opt_2660;               // option byte kept from the editing form
    uint8_t dbn_user_list_option;       // letter: notify the owners of user lists
    uint8_t dbn_response_instructions;  // letter: 'N' the voice program keeps the tracking
    uint8_t dbn_opt_2663;               // option byte (1 by default)
    uint8_t dbn_role;          // "T" a definition or "O" a record marked active
    uint8_t dbn_opt_2665[3];   // option bytes kept from the editing form
    uint8_t dbn_digit_option;  // digit option ('0' after the option reset)
    // 2: a stop does not make the given record current. The editing form
    // keeps a letter in the same byte.
    uint8_t dbn_stop_currency;
    uint8_t dbn_opt_2670[2];    // letters kept from the editing form
    int32_t dbn_num_2672;       // origin (parent) record number
    int32_t dbn_num_2676;       // number cleared by the option reset
    int32_t dbn_archived_from;  // record number before archiving
    // 2684: hardware record the message is meant for, 0 any (old spelling
    // dbn_num_2684).
    union {
        int32_t dbn_target_device;
        int32_t dbn_num_2684;
    };
};
static_assert(std::is_standard_layout_v<_bann> && std::is_trivially_copyable_v<_bann>);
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
static_assert(offsetof(_bann, dbn_loop_break) == 265);
static_assert(offsetof(_bann, dbn_opt_266) == 266);
static_assert(offsetof(_bann, dbn_opt_267) == 267);
static_assert(offsetof(_bann, dbn_audio_source) == 268);
static_assert(offsetof(_bann, reserved_269) == 269);
static_assert(offsetof(_bann, dbn_duration) == 272);
static_assert(offsetof(_bann, dbn_code_276) == 276);
static_assert(offsetof(_bann, reserved_279) == 279);
static_assert(offsetof(_bann, dbn_opt_280) == 280);
static_assert(offsetof(_bann, dbn_speed) == 280);
static_assert(offsetof(_bann, dbn_opt_281) == 281);
static_assert(offsetof(_bann, dbn_opt_282) == 282);
static_assert(offsetof(_bann, dbn_media_byte) == 283);
static_assert(offsetof(_bann, dbn_opt_284) == 284);
static_assert(offsetof(_bann, dbn_code_285) == 285);
static_assert(offsetof(_bann, dbn_room_option) == 287);
static_assert(offsetof(_bann, dbn_text) == 288);
static_assert(offsetof(_bann, dbn_text2) == 498);
static_assert(offsetof(_bann, dbn_attr1) == 708);
static_assert(offsetof(_bann, dbn_attr2) == 918);
static_assert(offsetof(_bann, dbn_num_1128) == 1128);
static_assert(offsetof(_bann, dbn_activation_control) == 1132);
static_assert(offsetof(_bann, dbn_opt_1152) == 1152);
static_assert(offsetof(_bann, dbn_launch_origin) == 1152);
static_assert(offsetof(_bann, dbn_answered) == 1153);
static_assert(offsetof(_bann, dbn_font_size) == 1154);
static_assert(offsetof(_bann, dbn_opt_1155) == 1155);
static_assert(offsetof(_bann, dbn_request_zone) == 1156);
static_assert(offsetof(_bann, dbn_voice_to_phone) == 1157);
static_assert(offsetof(_bann, dbn_launch_yes) == 1158);
static_assert(offsetof(_bann, dbn_opt_1159) == 1159);
static_assert(offsetof(_bann, dbn_code_1160) == 1160);
static_assert(offsetof(_bann, dbn_opt_1162) == 1162);
static_assert(offsetof(_bann, reserved_1163) == 1163);
static_assert(offsetof(_bann, dbn_num_1164) == 1164);
static_assert(offsetof(_bann, dbn_opt_1168) == 1168);
static_assert(offsetof(_bann, dbn_visible) == 1171);
static_assert(offsetof(_bann, dbn_code_1172) == 1172);
static_assert(offsetof(_bann, dbn_opt_1174) == 1174);
static_assert(offsetof(_bann, dbn_forward_pin) == 1175);
static_assert(offsetof(_bann, reserved_1186) == 1186);
static_assert(offsetof(_bann, dbn_num_1188) == 1188);
static_assert(offsetof(_bann, dbn_num_1192) == 1192);
static_assert(offsetof(_bann, dbn_priority) == 1196);
static_assert(offsetof(_bann, dbn_limit_1196) == 1196);
static_assert(offsetof(_bann, dbn_later_priority) == 1200);
static_assert(offsetof(_bann, dbn_limit_1200) == 1200);
static_assert(offsetof(_bann, dbn_priority_hold) == 1204);
static_assert(offsetof(_bann, dbn_num_1204) == 1204);
static_assert(offsetof(_bann, dbn_reply_dtsec) == 1208);
static_assert(offsetof(_bann, dbn_opt_1220) == 1220);
static_assert(offsetof(_bann, dbn_voice_text) == 1222);
static_assert(offsetof(_bann, dbn_voice_pin) == 1253);
static_assert(offsetof(_bann, reserved_1264) == 1264);
static_assert(offsetof(_bann, dbn_launched_by) == 1268);
static_assert(offsetof(_bann, reserved_1279) == 1279);
static_assert(offsetof(_bann, dbn_pin_1283) == 1283);
static_assert(offsetof(_bann, reserved_1294) == 1294);
static_assert(offsetof(_bann, dbn_pin_1298) == 1298);
static_assert(offsetof(_bann, reserved_1309) == 1309);
static_assert(offsetof(_bann, dbn_stream) == 1312);
static_assert(offsetof(_bann, dbn_voice_flag) == 1316);
static_assert(offsetof(_bann, dbn_stop_time) == 1320);
static_assert(offsetof(_bann, dbn_num_1324) == 1324);
static_assert(offsetof(_bann, dbn_voice_record) == 1328);
static_assert(offsetof(_bann, dbn_source_record) == 1332);
static_assert(offsetof(_bann, dbn_sound_options) == 1336);
static_assert(offsetof(_bann, dbn_num_1344) == 1344);
static_assert(offsetof(_bann, dbn_supervisor) == 1348);
static_assert(offsetof(_bann, dbn_opt_1349) == 1349);
static_assert(offsetof(_bann, dbn_test_override) == 1350);
static_assert(offsetof(_bann, dbn_email_option) == 1351);
static_assert(offsetof(_bann, dbn_call_mode) == 1352);
static_assert(offsetof(_bann, dbn_personal_option) == 1353);
static_assert(offsetof(_bann, dbn_opt_1354) == 1354);
static_assert(offsetof(_bann, dbn_opt_1355) == 1355);
static_assert(offsetof(_bann, dbn_text_1356) == 1356);
static_assert(offsetof(_bann, dbn_opt_1436) == 1436);
static_assert(offsetof(_bann, dbn_delivery_option) == 1436);
static_assert(offsetof(_bann, dbn_position) == 1437);
static_assert(offsetof(_bann, dbn_opt_1438) == 1438);
static_assert(offsetof(_bann, dbn_page_priority) == 1439);
static_assert(offsetof(_bann, dbn_background) == 1440);
static_assert(offsetof(_bann, dbn_zone) == 1441);
static_assert(offsetof(_bann, dbn_display_option) == 1442);
static_assert(offsetof(_bann, dbn_display_limit) == 1443);
static_assert(offsetof(_bann, dbn_list_record) == 1444);
static_assert(offsetof(_bann, dbn_opt_1448) == 1448);
static_assert(offsetof(_bann, dbn_start_time) == 1452);
static_assert(offsetof(_bann, dbn_opt_1456) == 1456);
static_assert(offsetof(_bann, dbn_flash) == 1459);
static_assert(offsetof(_bann, dbn_activation_value) == 1460);
static_assert(offsetof(_bann, dbn_opt_1511) == 1511);
static_assert(offsetof(_bann, dbn_alt_duration) == 1512);
static_assert(offsetof(_bann, dbn_restrict_list) == 1516);
static_assert(offsetof(_bann, dbn_list_1547) == 1547);
static_assert(offsetof(_bann, dbn_name_1578) == 1578);
static_assert(offsetof(_bann, dbn_opt_1594) == 1594);
static_assert(offsetof(_bann, dbn_player_byte) == 1594);
static_assert(offsetof(_bann, dbn_opt_1595) == 1595);
static_assert(offsetof(_bann, dbn_display_flag) == 1602);
static_assert(offsetof(_bann, dbn_opt_1603) == 1603);
static_assert(offsetof(_bann, dbn_list_1605) == 1605);
static_assert(offsetof(_bann, dbn_name_1636) == 1636);
static_assert(offsetof(_bann, dbn_number_1652) == 1652);
static_assert(offsetof(_bann, reserved_1663) == 1663);
static_assert(offsetof(_bann, dbn_opt_1674) == 1674);
static_assert(offsetof(_bann, dbn_audio_group) == 1675);
static_assert(offsetof(_bann, dbn_opt_1706) == 1706);
static_assert(offsetof(_bann, dbn_pin_1707) == 1707);
static_assert(offsetof(_bann, dbn_opt_1718) == 1718);
static_assert(offsetof(_bann, dbn_pin_1719) == 1719);
static_assert(offsetof(_bann, dbn_opt_1730) == 1730);
static_assert(offsetof(_bann, dbn_subject) == 1731);
static_assert(offsetof(_bann, dbn_opt_1762) == 1762);
static_assert(offsetof(_bann, dbn_expiry_dtsec) == 1763);
static_assert(offsetof(_bann, dbn_stream_tag) == 1775);
static_assert(offsetof(_bann, dbn_duration_variable) == 1799);
static_assert(offsetof(_bann, dbn_text_more) == 1819);
static_assert(offsetof(_bann, dbn_text2_more) == 1959);
static_assert(offsetof(_bann, dbn_attr1_more) == 2099);
static_assert(offsetof(_bann, dbn_attr2_more) == 2239);
static_assert(offsetof(_bann, dbn_list_2379) == 2379);
static_assert(offsetof(_bann, dbn_opt_2410) == 2410);
static_assert(offsetof(_bann, dbn_priority_letter) == 2412);
static_assert(offsetof(_bann, dbn_opt_2413) == 2413);
static_assert(offsetof(_bann, dbn_text_2415) == 2415);
static_assert(offsetof(_bann, dbn_text_2435) == 2435);
static_assert(offsetof(_bann, reserved_2455) == 2455);
static_assert(offsetof(_bann, dbn_acu_reference) == 2456);
static_assert(offsetof(_bann, dbn_opt_2460) == 2460);
static_assert(offsetof(_bann, dbn_cap_options) == 2460);
static_assert(offsetof(_bann, dbn_opt_2467) == 2467);
static_assert(offsetof(_bann, dbn_retry_option) == 2468);
static_assert(offsetof(_bann, dbn_opt_2469) == 2469);
static_assert(offsetof(_bann, dbn_opt_2470) == 2470);
static_assert(offsetof(_bann, dbn_opt_2471) == 2471);
static_assert(offsetof(_bann, reserved_2472) == 2472);
static_assert(offsetof(_bann, dbn_camera_option) == 2483);
static_assert(offsetof(_bann, dbn_related_name) == 2484);
static_assert(offsetof(_bann, dbn_opt_2515) == 2515);
static_assert(offsetof(_bann, dbn_note_state) == 2516);
static_assert(offsetof(_bann, dbn_opt_2517) == 2517);
static_assert(offsetof(_bann, dbn_opt_2519) == 2519);
static_assert(offsetof(_bann, dbn_num_2520) == 2520);
static_assert(offsetof(_bann, dbn_num_2524) == 2524);
static_assert(offsetof(_bann, dbn_num_2528) == 2528);
static_assert(offsetof(_bann, dbn_button_number) == 2532);
static_assert(offsetof(_bann, dbn_opt_2533) == 2533);
static_assert(offsetof(_bann, dbn_num_2536) == 2536);
static_assert(offsetof(_bann, dbn_audio_opt) == 2540);
static_assert(offsetof(_bann, dbn_attempts) == 2543);
static_assert(offsetof(_bann, dbn_num_2544) == 2544);
static_assert(offsetof(_bann, dbn_tracking_record) == 2548);
static_assert(offsetof(_bann, dbn_device_id) == 2552);
static_assert(offsetof(_bann, dbn_opt_2583) == 2583);
static_assert(offsetof(_bann, dbn_customer) == 2584);
static_assert(offsetof(_bann, dbn_opt_2595) == 2595);
static_assert(offsetof(_bann, dbn_second_video) == 2599);
static_assert(offsetof(_bann, dbn_number_2600) == 2600);
static_assert(offsetof(_bann, dbn_display_code) == 2611);
static_assert(offsetof(_bann, dbn_number_2612) == 2612);
static_assert(offsetof(_bann, dbn_opt_2623) == 2623);
static_assert(offsetof(_bann, dbn_num_2624) == 2624);
static_assert(offsetof(_bann, dbn_opt_2628) == 2628);
static_assert(offsetof(_bann, dbn_num_2632) == 2632);
static_assert(offsetof(_bann, dbn_num_2636) == 2636);
static_assert(offsetof(_bann, dbn_updateable) == 2640);
static_assert(offsetof(_bann, dbn_opt_2641) == 2641);
static_assert(offsetof(_bann, dbn_num_2648) == 2648);
static_assert(offsetof(_bann, dbn_num_2652) == 2652);
static_assert(offsetof(_bann, dbn_ticker_option) == 2656);
static_assert(offsetof(_bann, dbn_opt_2657) == 2657);
static_assert(offsetof(_bann, dbn_all_devices) == 2658);
static_assert(offsetof(_bann, dbn_track) == 2659);
static_assert(offsetof(_bann, dbn_opt_2660) == 2660);
static_assert(offsetof(_bann, dbn_user_list_option) == 2661);
static_assert(offsetof(_bann, dbn_response_instructions) == 2662);
static_assert(offsetof(_bann, dbn_opt_2663) == 2663);
static_assert(offsetof(_bann, dbn_role) == 2664);
static_assert(offsetof(_bann, dbn_opt_2665) == 2665);
static_assert(offsetof(_bann, dbn_digit_option) == 2668);
static_assert(offsetof(_bann, dbn_stop_currency) == 2669);
static_assert(offsetof(_bann, dbn_opt_2670) == 2670);
static_assert(offsetof(_bann, dbn_num_2672) == 2672);
static_assert(offsetof(_bann, dbn_num_2676) == 2676);
static_assert(offsetof(_bann, dbn_archived_from) == 2680);
static_assert(offsetof(_bann, dbn_target_device) == 2684);
static_assert(offsetof(_bann, dbn_num_2684) == 2684);

constexpr int BANN_LINE_SIZE = 70;
