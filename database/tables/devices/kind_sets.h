// Sets of device kinds, each written once, by the rows of the kinds table
// (device_kinds.h) it holds. The kind-index predicates (devices/type_predicates.h)
// and the kind-code predicates (kind_predicates.h) of one name both read their
// set here, so the two families cannot drift apart; where the two families'
// predicates of one name cover different kinds, each reads a set of its own,
// named for what it covers. Two more pairs of one name are composed, not
// listed, and differ as their callers need: TypeIsSignagePlatform leaves out the
// digital signage and QRV sign (118, 119) that HardwareIsSignagePlatform takes,
// and the fixed kinds of TypeIsForkedDevice take Alcatraz (162) where
// HardwareIsForkedDevice takes the fire-panel voice evacuation (143).
//
// A set is a constant bit per row, built at compile time from spans of rows
// (first, last); a span outside the table does not compile.
//
// Threads: any; constants.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "database/tables/devices/device_kinds.h"

class kind_set {
  public:
    struct span {
        int first;
        int last;
    };

    constexpr kind_set(std::initializer_list<span> spans) : bits_{} {
        for (const span& s : spans) {
            // Not a constant expression, so a span outside the table fails to compile.
            if (s.first < 0 || s.last >= DEVICE_KIND_COUNT || s.first > s.last)
                throw "kind_set: a span outside the kinds table";
            for (int k = s.first; k <= s.last; ++k)
                bits_[std::size_t(k) / 64] |= std::uint64_t{1} << (k % 64);
        }
    }

    // 1 when the index is a row of the set, else 0; any integer is accepted.
    constexpr int has(int kind) const {
        if (kind < 0 || kind >= DEVICE_KIND_COUNT) return 0;
        return int((bits_[std::size_t(kind) / 64] >> (kind % 64)) & 1U);
    }

  private:
    std::array<std::uint64_t, (DEVICE_KIND_COUNT + 63) / 64> bits_;
};

namespace kind_sets {
// clang-format off
// 157 ACU
inline constexpr kind_set acu{{157, 157}};
// 162 ALCATRAZ
inline constexpr kind_set alcatraz{{162, 162}};
// 44 ALGO SNSP
inline constexpr kind_set algo_sign_speaker{{44, 44}};
// 265-266 S232 OUT .. S232 OUTH
inline constexpr kind_set ascii_signs{{265, 266}};
// 117 BRIGHTSIGN
inline constexpr kind_set brightsign{{117, 117}};
// The browser signs and the operator console (TypeIsBrowserSign):
// 154-156 BROWSSIGNF .. OPERATOR C
inline constexpr kind_set browser_signs_and_console{{154, 156}};
// The browser signs alone, without the console (HardwareIsBrowserSign):
// 154-155 BROWSSIGNF .. BROWSSIGNT
inline constexpr kind_set browser_signs{{154, 155}};
// 118 DIGITALS
inline constexpr kind_set digital_signage{{118, 118}};
// 54 EPSON PROJ
inline constexpr kind_set epson_projector{{54, 54}};
// 37-40 IPD16X60 .. IPD24X96
inline constexpr kind_set ip_displays{{37, 40}};
// 41 AND IP SGN
inline constexpr kind_set and_ip_speaker_sign{{41, 41}};
// 34 INOVA SIGN
inline constexpr kind_set inova{{34, 34}};
// 321 ECHOS RECV; 323-325 ECHOS 6040 .. FA403 RECV
inline constexpr kind_set wireless_receivers{{321, 321}, {323, 325}};
// 119 QRV DS GEN
inline constexpr kind_set qrv_digital_sign{{119, 119}};
// 120 MAGICINFO
inline constexpr kind_set magicinfo{{120, 120}};
// 150 MMKEYPAD
inline constexpr kind_set lumicaster_keypad{{150, 150}};
// 122 NAVORI
inline constexpr kind_set navori{{122, 122}};
// 123 ONELAN
inline constexpr kind_set onelan{{123, 123}};
// 254 RAPIDRESP
inline constexpr kind_set rapid_response{{254, 254}};
// 124 RYARC
inline constexpr kind_set ryarc{{124, 124}};
// 274 SMDR IN
inline constexpr kind_set smdr_input{{274, 274}};
// 161 SCHLM SFTP
inline constexpr kind_set school_messenger{{161, 161}};
// 125 SCREENCLD
inline constexpr kind_set screencloud{{125, 125}};
// 126 SIGN LIVE
inline constexpr kind_set signagelive{{126, 126}};
// 127 SPINETIX
inline constexpr kind_set spinetix{{127, 127}};
// The paging transmitters (TypeIsPagingTransmitter):
// 292-296 JTECH TRN .. TNPP
inline constexpr kind_set paging_transmitters{{292, 296}};
// The paging transmitters and the direct TAP input, 317 (HardwareIsPagingTransmitter):
// 292-296 JTECH TRN .. TNPP; 317 TAP DIRECT
inline constexpr kind_set paging_transmitters_and_tap_direct{{292, 296}, {317, 317}};
// 121 MAGICINFOT; 136 VIRTL SIGN; 146 MMVANTREL
inline constexpr kind_set ticker_displays{{121, 121}, {136, 136}, {146, 146}};
// 314 VIRTL PAGE
inline constexpr kind_set virtual_pager{{314, 314}};
// The contact and relay units, not the Avigilon door, 230 (TypeIsContactDevice):
// 49-51 AND IP BN .. AND IP OUT; 214-229 AIPHONECCI .. DR IPIO16O; 231-239 DD AVIIACM .. WIRED CC M
inline constexpr kind_set contact_units{{49, 51}, {214, 229}, {231, 239}};
// The contact and relay units and the fire-panel contact input, 144
// (HardwareIsContactDevice); not the Avigilon door, 230:
// 49-51 AND IP BN .. AND IP OUT; 144 MMFIRECCI; 214-229 AIPHONECCI .. DR IPIO16O; 231-239 DD AVIIACM .. WIRED CC M
inline constexpr kind_set contact_units_and_fire_contact{{49, 51}, {144, 144}, {214, 229}, {231, 239}};
// 259 XML
inline constexpr kind_set xml_input{{259, 259}};
// 260-264 RS232TOCSV .. FIREP IN H; 279-280 SHOOTER DT .. SONITOR; 289 SOUNDINTEL
inline constexpr kind_set serial_inputs{{260, 264}, {279, 280}, {289, 289}};
// 287 OMNILERTR
inline constexpr kind_set omnilert{{287, 287}};
// 285 TGSA
inline constexpr kind_set trinity_sound_receiver{{285, 285}};
// 271 ALW QUENAT
inline constexpr kind_set allow_quenat{{271, 271}};
// 196 EAGL DET
inline constexpr kind_set eagl_detector{{196, 196}};
// 316-317 TAP MODEM .. TAP DIRECT
inline constexpr kind_set tap_inputs{{316, 317}};
// 290 EMOTE APL
inline constexpr kind_set remote_appliance{{290, 290}};
// 280 SONITOR
inline constexpr kind_set sonitor{{280, 280}};
// 240-241 SOUND 6701 .. SOUND IPS
inline constexpr kind_set sound_meters{{240, 241}};
// 56-113 CAMERA .. CAM VIVO R
inline constexpr kind_set cameras{{56, 113}};
// 327-335 BUTTON 1 .. EN1752: the wireless buttons, locators and sensors
inline constexpr kind_set wireless_transmitters{{327, 335}};
// clang-format on
}  // namespace kind_sets
