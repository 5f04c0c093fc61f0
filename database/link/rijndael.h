// Rijndael block cipher with 128-, 192- and 256-bit keys and blocks.
// The text scrambler uses it with a 256-bit block, which the AES subset
// lacks, so the full cipher is carried here.
#pragma once

#include <cstdint>

// Expanded key for one key size and block size. Round keys are stored as
// the key schedule's words, one per state column: the column's byte of row r
// in bits 8r to 8r + 7.
struct rijndael_schedule {
    int key_columns;    // Nk: 4, 6 or 8
    int block_columns;  // Nb: 4, 6 or 8
    int rounds;         // the larger column count plus 6
    uint32_t round_keys[15 * 8];
};

// Expands a key of key_bits for blocks of block_bits. Gives 0, -1 when the
// key size is not 128, 192 or 256 bits, -2 when the block size is not.
int rijndael_key_setup(rijndael_schedule* schedule, const uint8_t* key, int key_bits,
                       int block_bits);

// Encrypts or decrypts one block of the schedule's size in place.
void rijndael_encrypt_block(const rijndael_schedule* schedule, uint8_t* block);
void rijndael_decrypt_block(const rijndael_schedule* schedule, uint8_t* block);

// Overwrites an expanded key so that no copy of it stays in memory.
void rijndael_wipe(rijndael_schedule* schedule);
