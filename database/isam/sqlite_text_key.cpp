// The SQLite engine's key function (see sqlite_text_key.h).
#include "database/isam/sqlite_text_key.h"

#include <cstdint>
#include <cstring>

void tg_text_key_part(unsigned char* out, const unsigned char* rec, int size, int offset,
                      int width) {
    bool ended = false;
    for (int j = 0; j < width; ++j) {
        const int at = offset + j;
        const unsigned char c = rec && at >= 0 && at < size ? rec[at] : 0;
        ended = ended || c == 0;
        out[j] = ended ? 0 : c;
    }
}

int tg_record_stored_size(const void* rec, int size) {
    const auto* bytes = static_cast<const unsigned char*>(rec);
    int n = size;
    // Eight bytes a step while whole words are zero, then byte by byte.
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, bytes + n - 8, 8);
        if (word != 0) break;
        n -= 8;
    }
    while (n > 0 && bytes[n - 1] == 0) --n;
    // One byte at least: a blob of none reads back as no blob at all.
    return n > 0 ? n : (size > 0 ? 1 : 0);
}

namespace {

// tg_text_key(rec, offset, width, ...): the key's text fields of the record
// joined into one blob.
void tg_text_key(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* rec = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    unsigned char out[1024];
    int len = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int room = static_cast<int>(sizeof out) - len;
        const int asked = sqlite3_value_int(argv[i + 1]);
        const int width = asked < room ? asked : room;
        if (width <= 0) break;
        tg_text_key_part(out + len, rec, n, sqlite3_value_int(argv[i]), width);
        len += width;
    }
    sqlite3_result_blob(ctx, out, len, SQLITE_TRANSIENT);
}

}  // namespace

int tg_sqlite_register_text_key(sqlite3* db) {
    return sqlite3_create_function(db, "tg_text_key", -1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   tg_text_key, nullptr, nullptr);
}
