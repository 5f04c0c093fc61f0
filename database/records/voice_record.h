// The voice-message record (table 21, "VOIC"): one recorded or generated
// sound or media file of the suite (voice mail, greetings, recorded names,
// message recordings, notes, media clips) with its owner, its kind and where
// its file lies, as stored. Texts are NUL-terminated inside their width and
// blank-padded to width minus one; numbers are 32-bit little-endian. Bytes
// named reserved are not used by this library and are kept as they are.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int VOICE_DATABASE = 21;
constexpr int VOICE_RECORD_SIZE = 1384;

struct _voice {
    char res_id[4];                // system code
    std::uint8_t dvc_owner_kind;   // 1 voice mail, 3 greeting, 4 name, 5 distribution greeting ...
    std::uint8_t dvc_state;        // 1 for new records (voice mail: 1 and 2)
    std::uint8_t dvc_record_kind;  // 1 ".vox", 2 ".wav", 3 ".gsm", 4 entry, 5 media text, 6 ".mp3"
    char dvc_file_name[31];
    char dvc_owner_pin[11];  // keys 0 and 4
    char dvc_id[12];         // a dtsec time or a 12-character message id
    char dvc_sort[12];       // descending sort key of the time
    char dvc_related[12];    // related record number, "%11ld" (key 5)
    std::uint8_t reserved_85[1];
    char dvc_pin2[11];  // sender
    std::uint8_t reserved_97[11];
    char dvc_pin3[11];  // blank when added
    std::uint8_t reserved_119[1];
    std::int32_t dvc_references;  // 1 when added
    std::uint8_t reserved_124[12];
    std::int32_t dvc_shared;  // record number of the shared recording record
    std::uint8_t reserved_140[146];
    char dvc_description[70];
    std::uint8_t reserved_356[140];
    char dvc_directory[200];  // directory of the file
    std::uint8_t reserved_696[688];
};

static_assert(sizeof(_voice) == VOICE_RECORD_SIZE);
static_assert(offsetof(_voice, dvc_owner_kind) == 4);
static_assert(offsetof(_voice, dvc_state) == 5);
static_assert(offsetof(_voice, dvc_record_kind) == 6);
static_assert(offsetof(_voice, dvc_file_name) == 7);
static_assert(offsetof(_voice, dvc_owner_pin) == 38);
static_assert(offsetof(_voice, dvc_id) == 49);
static_assert(offsetof(_voice, dvc_sort) == 61);
static_assert(offsetof(_voice, dvc_related) == 73);
static_assert(offsetof(_voice, dvc_pin2) == 86);
static_assert(offsetof(_voice, dvc_pin3) == 108);
static_assert(offsetof(_voice, dvc_references) == 120);
static_assert(offsetof(_voice, dvc_shared) == 136);
static_assert(offsetof(_voice, dvc_description) == 286);
static_assert(offsetof(_voice, dvc_directory) == 496);
