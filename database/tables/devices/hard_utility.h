// Small utilities of the hardware layer that need no table: addresses between
// text and number, MAC addresses (format, strip, resolve through the MAC
// table), kind descriptions and kind tests, text extractions from JSON
// replies, and a few fixed answers the server's steps call.
//
// They sit with the table layer because its IP-range look-up and the engine
// (port opening, IP-range groups, wake-on-LAN) both use them.
//
// Threads: any, with one exception: they work on their arguments and the MAC
// table file and keep no state, but HardwareFormatMacAddress answers in one
// static buffer, so its caller is the one thread of a process that runs its
// node or server work.
#pragma once

#include <cstdint>

// Dotted address text as a 32-bit number: blanks skipped, "." shifts the
// value a byte up, a letter restarts the part at 0. Unsigned, so ranges that
// cross 128.0.0.0 compare in address order.
std::uint32_t HardwareIPToNumber(const char* text);
// "%03ld.%03ld.%03ld.%03ld" of the number's four bytes, highest first.
void HardwareNumberToIP(std::uint32_t number, char* buffer, int size);

// The text (at most 99 characters, trailing blanks removed) in pairs with ":"
// after each of the first five pairs; a shared 50-character text.
const char* HardwareFormatMacAddress(const char* text);
// Removes every ":" and "-" in place.
void HardwareStripMacSeparators(char* text);
// An address with three or more ":" or "-" is a MAC address: output gets the
// IP address the MAC table ("/etc/tollgar/mac_table.txt", lines of an IP, a
// blank and a MAC) gives for it, or is emptied when the table lacks it. Any
// other address leaves output alone. Always 0.
int HardwareResolveMacAddress(const char* address, char* output, int size);

// When the text holds "#", it is cut there and the three texts appended.
void HardwareReplaceFromHash(char* text, int size, const char* first, const char* second,
                             const char* third);
// Text after a JSON key, cut at the first backslash and then double quote.
void HardwareOmnilertDeviceId(const char* text, char* output, int size);
void HardwareJsonSerialNumber(const char* text, char* output, int size);
void HardwareJsonDescription(const char* text, char* output, int size);

// Description of the kind whose code equals the text exactly, else "".
const char* HardwareKindDescription(const char* code);
// Code of the first kind whose description equals the text (trailing blanks
// of both removed), else "".
const char* HardwareKindCodeForDescription(const char* description);
// 1 when the current hardware record's kind is the code of a row first <= row < end.
int HardwareKindInRange(int first, int end);
int HardwareIsSonitorTransmitter(const char* code);
int HardwareIsMutualink(const char* code);
int HardwareIsDigitalDisplaySign(const char* code);
// The BACnet object type name of a BACnet kind, else "".
const char* HardwareBACnetObjectType(const char* code);

// The result code of a device's last-error byte.
int HardwareDeviceErrorCode(int last_error);
// n, or 4 for 0.
int HardwareDefaultFour(int n);
// Empties the buffer.
void HardwareEmptyText(char* buffer, int size);
// Empty steps of the server's fire-panel alert and door sender: 0. The door
// sender step takes the door's device id, a flag (0) and the column's value.
int HardwareFindExtensionDevice(const char* extension);
int HardwareDoorSenderVariables(const char* device_id, int flag, const char* value);
