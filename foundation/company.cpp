// The company name and its derived forms, the program-type names and the
// yes/no test of option bytes (see company.h).
//
// The derived forms are rebuilt whenever the name is set, so the getters only
// hand out texts; an empty name means no time-share tenant.
#include "foundation/company.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/strings.h"
#include "platform/paths.h"

int program_type = 4;

namespace {

struct CompanyForms {
    char name[30] = "";
    char dot_name[30] = "";
    char url_option[43] = "";
    char name_blank[30] = "";
    char name_dot[30] = "";
    char name_dot2[30] = "";
    char dash_name[30] = "";
    char company_option[50] = "";
    char name_slash[30] = "";
    char slash_name[30] = "";
};

CompanyForms g_company;
int g_insert_disabled = 0;
int g_support_flag = 1;

void form(char* out, int size, const char* before, const char* name, const char* after) {
    string_copy_max(out, before, size);
    string_append_max(out, name, size);
    string_append_max(out, after, size);
}

// The suite's programs, one per program-type bit.
struct ProgramName {
    long bit;
    const char* name;
};
constexpr ProgramName kPrograms[] = {
    {1, "TGSERVER"},     {2, "TGDIALER"},    {4, "TGUTILITY"},   {8, "TGMODEM"},
    {16, "TGPAGER"},     {32, "TGEMAIL"},    {64, "TGWEB"},      {128, "TGVOICE"},
    {256, "TGSCHEDULE"}, {512, "TGCOMMAND"}, {1024, "TGBANNER"}, {2048, "TGSMS"},
    {4096, "TGFAX"},     {8192, "TGSNMP"},   {16384, "TGRSS"},   {32768, "TGTAP"},
    {65536, "TGMON"},    {131072, "TGAPI"},  {262144, "TGSIP"},  {524288, "TGREPORT"},
};

}  // namespace

void TimeShareSetName(const char* name) {
    g_company = CompanyForms{};
    if (!name || !name[0] || name[0] == ' ' || name[0] == '\r' || name[0] == '\n') return;
    CompanyForms& c = g_company;
    // The derived forms take the name as given, trailing blanks included.
    form(c.dot_name, sizeof c.dot_name, ".", name, "");
    form(c.url_option, sizeof c.url_option, "&qrv-company=", name, "");
    form(c.name_blank, sizeof c.name_blank, "", name, " ");
    form(c.name_dot, sizeof c.name_dot, "", name, ".");
    form(c.name_dot2, sizeof c.name_dot2, "", name, ".");
    form(c.dash_name, sizeof c.dash_name, "-", name, "");
    form(c.company_option, sizeof c.company_option, "-company ", name, " ");
    form(c.name_slash, sizeof c.name_slash, "", name, "/");
    form(c.slash_name, sizeof c.slash_name, "/", name, "");
    string_copy_max(c.name, name, sizeof c.name);
    string_trim_blanks(c.name);
}

int TimeShareActive() {
    return string_has_text(g_company.name, sizeof g_company.name);
}
const char* TimeShareGetName() {
    return g_company.name;
}
const char* TimeShareGetDotName() {
    return g_company.dot_name;
}
const char* TimeShareGetUrlOption() {
    return g_company.url_option;
}
const char* TimeShareGetNameBlank() {
    return g_company.name_blank;
}
const char* TimeShareGetNameDot() {
    return g_company.name_dot;
}
const char* TimeShareGetNameDot2() {
    return g_company.name_dot2;
}
const char* TimeShareGetDashName() {
    return g_company.dash_name;
}
const char* TimeShareGetNameSlash() {
    return g_company.name_slash;
}
const char* TimeShareGetSlashName() {
    return g_company.slash_name;
}
const char* TimeShareGetCompanyOption() {
    return g_company.company_option;
}

void TimeShareAppendDotName(char* text, int size) {
    if (!TimeShareActive()) return;
    string_append_max(text, ".", size);
    string_append_max(text, g_company.name, size);
}

void TimeShareInsertName(char* path, int size, char separator) {
    if (g_insert_disabled || !TimeShareActive() || !path) return;
    char copy[200];
    string_copy_max(copy, path, sizeof copy);
    char* last = std::strrchr(copy, separator);
    if (!last) {
        if (std::strncmp(copy, "/etc/tollgar/use_", 17) != 0)
            std::printf("TimeShareInsertName error for %s", path);
        return;
    }
    if (std::strstr(copy, g_company.dot_name) || std::strstr(copy, g_company.slash_name)) return;
    const char* tail = std::strrchr(path, separator);  // the last element with its separator
    last[1] = '\0';
    string_append_max(copy, g_company.name, sizeof copy);
    string_append_max(copy, tail, sizeof copy);
    string_copy_max(path, copy, size);
}

int TimeShareSetDisabled(int disabled) {
    g_insert_disabled = disabled ? 1 : 0;
    return disabled;
}

int flag_is_yes(int byte) {
    byte &= 0xFF;
    return byte == 1 || byte == '1' || byte == 'Y' || byte == 'y' ? 1 : 0;
}

char* program_type_name(long program_type_bit, char* output, int size, int prefix) {
    const char* name = "UNKNOWN";
    for (const ProgramName& p : kPrograms)
        if (p.bit == program_type_bit) name = p.name;
    if (output && size > 0) output[0] = '\0';
    if (prefix) string_append_max(output, " product=", size);
    string_append_max(output, name, size);
    return output;
}

int cepstral_read_setting(const char* voice, const char* item, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = '\0';
    // Voice and item are joined into a file name: refuse anything that could leave the folder.
    if (!voice || !item || !platform::safe_file_name(voice) || !platform::safe_file_name(item))
        return 0;
    std::string path = platform::rooted("/etc/tollgar/cepstral." + std::string(voice) + "." + item);
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[1024];
    if (std::fgets(line, sizeof line, f)) {
        string_trim_white(line);
        string_copy_max(buffer, line, size);
    }
    std::fclose(f);
    return 1;
}

void support_flag_clear() {
    g_support_flag = 0;
}

int support_flag() {
    return g_support_flag;
}
