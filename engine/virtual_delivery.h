// The node's sync request; the lost-connection display (through the sign
// families' writers of the driver table); message numbers; the flags the
// sign writers take.
#pragma once

struct _hardware;

// Flags of the sign writers (device_drivers.h: send_to_banb, send_to_phoenix,
// send_to_virtual).
inline constexpr int kDeliverMessage = 4;        // text whose first character is a kind letter
inline constexpr int kDeliverSequence = 8;       // run-sequence text
inline constexpr int kDeliverDirect = 16;        // camera or direct text
inline constexpr int kDeliverPhoenixSlots = 32;  // Phoenix sequence with slot letters
inline constexpr int kDeliverLostTicker = 260;   // lost-connection text of a ticker display

// The node's sync request "SY" to the server: its address, user name and
// node name, the server's ids and the clock difference. 0.
int banner_client_sync(long sync_record, int flag);
// Forgets the time of the last sync, as a new process starts (tests).
void banner_client_sync_forget();
// Shows the lost-connection texts on this node's signs (the link is lost).
void banner_show_lost_connection();

// Lost-connection texts, one per sign family; null until the server sets one.
enum LostConnectionFamily {
    kLostBetaBrite,
    kLostAlpha,
    kLostProliteHX,
    kLostRcd,
    kLostPhoenix,
    kLostPhoenix5010,
    kLostColorCell,
    kLostTicker,
    kLostUnused,
    kLostFamilyCount
};
// Keeps a copy of the text for the family (null or empty forgets it).
void banner_set_lost_connection_text(int family, const char* text);
const char* banner_lost_connection_text(int family);
// Frees them all (with the device list).
void banner_free_lost_connection_texts();
// The node command "CS": keeps `text` as the lost-connection text of the sign
// family of device kind `kind` (BetaBrite, Alpha, ticker display, Phoenix,
// Phoenix 5010 or Color Cell, tested in that order). A family that already
// has a text keeps it. The family, or -1 for a kind of no such family.
int banner_keep_lost_connection_text(int kind, const char* text);

// Message numbers 1 to 999. Allocating (free_flag 0) writes "%d" into
// `number` and "%6d" into `padded` (7 bytes); freeing (free_flag non-zero)
// takes the number from `number`. All numbers in use: both texts empty
// (padded: six blanks) and an error line.
void find_message_number(char* number, char* padded, int free_flag);
// Marks a number (1 to 999) in use: a message that keeps its number.
void banner_message_number_take(int number);
// Every number free again (each engine start).
void banner_message_numbers_reset();
// Frees the current message record's number, when it has one, and marks the
// record's number as released.
void banner_release_message_number();

// The Color Cell sign's prepared text (up to 6000 bytes and a NUL).
char* banner_color_cell_text();

// 1 for a device without message slots or of the autonomous-control-unit
// kind; 0 for null and display devices.
int BannerIsInputDevice(const _hardware* device);
// The voice dispatcher's query of the server; always 0 here.
int BannerVoiceDispatchQuery();
// The query with its arguments: mode 10 asks whether every line is busy, 9
// chooses a dispatcher process (its id; the port, trunk and hardware record
// of the line go into the outputs), 8 hands over the call just queued for
// `pid` (negative: delivery error), 18 the periodic check. With no dispatcher
// registered the answer is 0 and the outputs are left as they are.
using VoiceDispatcher = int (*)(long pid, int mode, const _hardware* device, char* port,
                                int port_size, char* trunk, int trunk_size, int quiet,
                                long* hardware_record);
int BannerVoiceDispatchQuery(long pid, int mode, const _hardware* device, char* port,
                             int port_size, char* trunk, int trunk_size, int quiet,
                             long* hardware_record);
// Installs the dispatcher (tests: a fake one); null removes it.
void BannerRegisterVoiceDispatcher(VoiceDispatcher dispatcher);
