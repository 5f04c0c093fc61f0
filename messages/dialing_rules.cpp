// The dialling-rule check: the candidate patterns of a number from the most
// specific to the catch-all, the first matching rule of this node (or of
// any node), and the shortening of a ten-digit number to the rule's digits.
#include "messages/dialing_rules.h"

#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_support.h"
#include "database/tables/people/list.h"
#include "foundation/log.h"
#include "foundation/strings.h"

namespace {

constexpr int kDialingRuleKind = 13;
constexpr int kPatternWidth = 31;
constexpr int kNodeWidth = 16;
constexpr int kKeyAnyNode = 0;
constexpr int kKeyByNode = 2;

bool flag_yes(uint8_t flag) {
    return flag == 1 || flag == '1' || flag == 'Y' || flag == 'y';
}

// Finds the rule of a pattern; true when the record read is that rule.
bool find_rule(const std::string& pattern, const char* node, bool any_node) {
    _list* l = db_list_record();
    char padded_pattern[kPatternWidth];
    char padded_node[kNodeWidth];
    string_copy_pad(padded_pattern, pattern.c_str(), kPatternWidth);
    string_copy_pad(padded_node, node ? node : "", kNodeWidth);
    std::memset(l, 0, sizeof *l);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = kDialingRuleKind;
    std::memcpy(l->dls_name, padded_pattern, kPatternWidth);
    std::memcpy(l->dls_key16, padded_node, kNodeWidth);
    db_list_setkey(any_node ? kKeyAnyNode : kKeyByNode);
    if (db_list_find() <= 0) return false;
    return std::strncmp(l->res_id, db_system_code, 4) == 0 && l->dls_kind == kDialingRuleKind &&
           std::strncmp(l->dls_name, padded_pattern, kPatternWidth) == 0 &&
           (any_node || std::strncmp(l->dls_key16, padded_node, kNodeWidth) == 0);
}

}  // namespace

int ListCheckDialingRule(char* number, int size, const char* node, int any_node) {
    if (!number) return -1;
    char work[50];
    string_copy_max(work, number, sizeof work);
    char plain[11];
    string_copy_max(plain, work, sizeof plain);
    for (size_t n = std::strlen(plain); n > 0 && plain[n - 1] == ' ';) plain[--n] = 0;
    const char* digits = work;
    while (*digits && std::strchr("!#,~", *digits)) ++digits;
    const std::string text(digits);
    const size_t plain_length = std::strlen(plain);

    // The length test counts the marks in front: "#1234567" is a long number.
    std::vector<std::string> candidates;
    int answer;
    if (plain_length > 7) {
        answer = -1;
        candidates = {text.substr(0, 10), text.substr(0, 6) + "XXXX", text.substr(0, 3) + "XXXXXXX",
                      "XXXXXXXXXX"};
    } else {
        answer = 0;
        candidates = {plain, text.substr(0, 3) + "XXXX"};
    }
    const _list* rule = nullptr;
    for (const std::string& c : candidates) {
        if (find_rule(c, node, any_node != 0)) {
            rule = db_list_record();
            break;
        }
    }
    if (!rule) return answer;
    if (!flag_yes(rule->dls_opt_539)) return -1;
    if (flag_yes(rule->dls_opt_186)) return 1;
    const int kept = rule->dls_kept_digits;
    if (plain_length == 10 && kept >= 2 && kept <= 9) {
        const size_t cut = static_cast<size_t>(10 - kept);
        const std::string shortened = cut < text.size() ? text.substr(cut) : "";
        log_printf(3, 2, "", "Truncating number from '%s' to '%s'", plain, shortened.c_str());
        if (size > 0) string_copy_max(number, shortened.c_str(), size);
    }
    return 0;
}
