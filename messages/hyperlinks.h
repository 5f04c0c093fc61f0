// Links back to the server and HTML styling for browser-type signs and web
// pages: the server address and URL scheme, "localhost" in a URL replaced by
// the server's DNS name, blanks encoded as "%20", the HTML colour of a sign
// colour letter with its SPAN tag, the clamped font size and the alignment word.
//
// Threads: the one thread of a process that runs its node or server work (the
// banner thread in tgsign, the thread of tgserver-engine, the main thread of a
// tgserver command). The URL scheme is cached in a plain global without a lock;
// the server address source is atomic, set by tgserver-engine at its start.
#pragma once

#include <cstdio>

// The address under which clients reach the server: its DNS name when one is
// known, else this machine's local address, else the configuration keys
// REDUNDANTPAIRMASTERIP and TGBANNER_HYPERLINK_ADDRESS, else the server's own
// address where a server program registered it (below), else "UNKNOWN_IP"
// (logged). Bounded by the size; returns the buffer.
char* BannerHyperlinkServerAddress(char* buffer, int size);
// The same for the links a device of the node is sent: the server's own
// address is then the one that node reached.
char* BannerHyperlinkServerAddressForNode(const char* node, char* buffer, int size);

// The server's own address, as a server program knows it: for a node (null or
// empty: none), the address that node's connection reached, else the
// address the server listens on. True with the address in the buffer, false
// when it knows none. Registered once at the program's start (null: none);
// the desktop client registers none (it has its link's own address).
using HyperlinkServerAddressSource = bool (*)(const char* node, char* buffer, int size);
void BannerHyperlinkSetServerAddressSource(HyperlinkServerAddressSource source);
// "https:" when the marker file "/home/tollgar/bin/.server.https" holds
// anything, else "http:"; decided on the first call and kept.
const char* BannerHyperlinkScheme();
// Forgets the kept scheme, so that the next call looks again (tests).
void BannerHyperlinkSchemeReset();
// Replaces the first "localhost" (any case) by the server's DNS name (removes
// it when none is known). 0 done or absent, -1 when the name does not fit the
// buffer (the URL is then unchanged).
int BannerReplaceLocalhost(char* url, int size);
// Replaces blanks by "%20" while the encoded text still fits the buffer; 0.
int BannerEncodeSpacesInURL(char* url, int size);
// The HTML colour name of a sign colour letter ("red" for any other); with a
// file, also writes the SPAN start tag of that colour and the clamped size.
const char* BannerHTMLColorSpan(std::FILE* file, int letter, int font_size);
// The size limited to 10..300.
int BannerClampFontSize(int size);
// "right" for 1, "center" for 2, "left" for any other value.
const char* BannerHTMLAlignment(int alignment);
