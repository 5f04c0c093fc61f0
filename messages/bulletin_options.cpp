// The bulletin options file of a user list (see bulletin_options.h). The
// file's keys are a table of rows in the file's order, each with its field;
// the first seven lines are written only when their field holds text, the
// last two always. A value never carries a CR or LF into the file, where it
// would start a line of its own.
#include "messages/bulletin_options.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/company.h"
#include "foundation/strings.h"
#include "foundation/system.h"
#include "messages/message_options.h"
#include "platform/paths.h"

namespace {

constexpr int kUserList = 32;
constexpr int kFileLimit = 2000;

bulletin_options_record g_record{};
bulletin_options_record g_backup{};

struct key_row {
    const char* key;
    char* (*field)(bulletin_options_record&);
    int width;
    bool always;
};

#define TG_FIELD(name) \
    [](bulletin_options_record& r) { return r.name; }, int(sizeof(bulletin_options_record::name))
const key_row kKeys[] = {
    {"header_dir=", TG_FIELD(header_dir), false},
    {"header_msg=", TG_FIELD(header_msg), false},
    {"footer_dir=", TG_FIELD(footer_dir), false},
    {"footer_msg=", TG_FIELD(footer_msg), false},
    {"header_image=", TG_FIELD(header_image), false},
    {"footer_image=", TG_FIELD(footer_image), false},
    {"bg_image=", TG_FIELD(bg_image), false},
    {"bg_color=", TG_FIELD(bg_color), true},
    {"font_size=", TG_FIELD(font_size), true},
};
#undef TG_FIELD

std::string file_path(long list_record) {
    std::string company(TimeShareGetName());
    company = company.substr(0, 30);
    while (!company.empty() && company.back() == ' ') company.pop_back();
    std::string path = "/home/tollgar/record/bulletin_options.";
    if (!company.empty()) path += company + ".";
    return path + std::to_string(list_record);
}

void write_file(long list_record) {
    std::string content;
    for (const key_row& k : kKeys) {
        char* field = k.field(g_record);
        field[k.width - 1] = 0;
        string_trim_blanks(field);
        std::string value = field;
        std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
        if (!k.always && !string_has_text(value.c_str(), static_cast<int>(value.size()))) continue;
        content += k.key + value + "\n";
    }
    content.resize(std::min<size_t>(content.size(), kFileLimit));
    const std::string path = file_path(list_record);
    SystemWriteFile(content.data(), static_cast<int>(content.size()), path.c_str(), 0);
    SystemSetFileMode(path.c_str(), 0644);
}

void read_file(long list_record) {
    char text[kFileLimit] = "";
    const int n = SystemReadFile(text, sizeof text, file_path(list_record).c_str());
    g_record = bulletin_options_record{};
    if (n <= 0) return;
    text[std::min(n, kFileLimit - 1)] = 0;
    for (const key_row& k : kKeys)
        BannerOptionLineValue(1, text, k.key, k.field(g_record), k.width);
}

}  // namespace

bulletin_options_record& bulletin_options() {
    return g_record;
}

int BulletinOptionsFile(int list_kind, long list_record, int operation) {
    if (list_kind != kUserList) return -1;
    switch (operation) {
        case 0:
        case 2:
            write_file(list_record);
            break;
        case 1:
        case 8:
        case 9:
        case 10:
            read_file(list_record);
            break;
        case 3:
            ::unlink(platform::rooted(file_path(list_record)).c_str());
            break;
        default:
            break;
    }
    return 0;
}

void BulletinOptionsSave() {
    g_backup = g_record;
}

void BulletinOptionsRestore() {
    g_record = g_backup;
}
