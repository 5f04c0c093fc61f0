// Fuzz target: the text records of the server link. The input is a received
// text message; it is read with tio_text_result and tio_parse_text_record, and
// read into private records that are written out again: after one round the
// text written must read back and be written again unchanged. A record whose
// text would read back different is refused by the writer, and not sent.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "database/link/request.h"
#include "database/link/text_record.h"
#include "foundation/log.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

struct Records {
    unsigned char syspa[2392] = {};
    unsigned char hard[864] = {};
    unsigned char wtc[6332] = {};
    TioTextRecords view() {
        TioTextRecords r;
        r.syspa = syspa;
        r.hard = hard;
        r.wtc = wtc;
        return r;
    }
};

// The text written from the records; refused is set when the writer would
// not write them (their text would read back different), out then empty.
std::string format(Records& records, const TioParsedText& parsed, bool* refused) {
    TioRequestNumbers numbers;
    numbers.database = parsed.database;
    numbers.command = parsed.command;
    numbers.key = parsed.key;
    numbers.record = parsed.record;
    numbers.replay = parsed.replay;
    std::string out;
    *refused = !tio_format_text_into(out, 1 << 20, records.view(), numbers).empty();
    FUZZ_CHECK(!*refused || out.empty());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::private_root();
    log_set_suppressed(1);
    if (size > size_t(kTioTextMessageSize)) return 0;
    // As received: NUL-terminated after the message's bytes.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const int length = int(strnlen(text.data(), size));

    long result = 7, currency = 7;
    const int keys = tio_text_result(text.data(), length, &result, &currency);
    FUZZ_CHECK(keys >= -1 && keys <= length);
    if (keys < 0) FUZZ_CHECK(result == 0 && currency == 0);
    tio_parse_text_record(text.data(), length);

    // One round of reading and writing settles a message: the writer drops
    // the leading blanks of some texts and the reader pads them again, so the
    // text written from a received message may differ from it, but what is
    // written from that text again must be that text.
    static Records records;
    records = Records{};
    TioParsedText parsed;
    tio_parse_text_into(text.data(), length, records.view(), parsed);
    bool refused = false;
    const std::string once = format(records, parsed, &refused);
    // A record that would not read back as written is never sent.
    if (refused) return 0;

    records = Records{};
    TioParsedText again;
    tio_parse_text_into(once.c_str(), int(once.size()), records.view(), again);
    FUZZ_CHECK(again.database == parsed.database && again.command == parsed.command &&
               again.key == parsed.key && again.record == parsed.record);
    const std::string twice = format(records, again, &refused);
    FUZZ_CHECK(!refused);  // what read back as written writes again

    records = Records{};
    TioParsedText third;
    tio_parse_text_into(twice.c_str(), int(twice.size()), records.view(), third);
    const std::string thrice = format(records, third, &refused);
    FUZZ_CHECK(!refused);
    if (twice != thrice)
        std::fprintf(stderr, "second: [%s]\nthird:  [%s]\n", twice.c_str(), thrice.c_str());
    FUZZ_CHECK(twice == thrice);
    return 0;
}
