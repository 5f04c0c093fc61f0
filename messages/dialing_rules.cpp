// The dialling-rule check: the candidate patterns of a number from the most
// specific to the catch-all, the first matching rule of this node (or of
// any node), and the shortening of a ten-digit number to the rule's digits.
//
// The question for any node is whether some node may dial the number. The
// first rule read of a pattern belongs to one node only: when it refuses,
// each node that has rules is asked by its own rules as well, since a node
// whose rules allow the number dials it (a page request refused for every
// node is deleted).
#include "messages/dialing_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database/tables/core/field_util.h"
#include "database/tables/core/table_services.h"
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

// Finds the rule of a pattern: 1 when the record read is that rule, 0 when
// there is none, -1 when the table could not be read.
int find_rule(const std::string& pattern, const char* node, bool any_node) {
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
    const int found = db_list_find();
    if (found < 0) return -1;
    if (found == 0) return 0;
    return std::strncmp(l->res_id, db_system_code, 4) == 0 && l->dls_kind == kDialingRuleKind &&
                   std::strncmp(l->dls_name, padded_pattern, kPatternWidth) == 0 &&
                   (any_node || std::strncmp(l->dls_key16, padded_node, kNodeWidth) == 0)
               ? 1
               : 0;
}

// The node names of all dialling rules (as stored, blank-padded), each once;
// whole is false when a read failed and ended the walk early.
std::vector<std::string> rule_nodes(bool& whole) {
    std::vector<std::string> nodes;
    _list* l = db_list_record();
    std::memset(l, 0, sizeof *l);
    tables::put_raw(l->res_id, db_system_code);
    l->dls_kind = kDialingRuleKind;
    db_list_setkey(kKeyByNode);
    int r = db_list_find();
    for (; r > 0; r = db_list_next()) {
        if (std::strncmp(l->res_id, db_system_code, 4) != 0 || l->dls_kind != kDialingRuleKind)
            break;
        std::string name(l->dls_key16, strnlen(l->dls_key16, kNodeWidth));
        if (nodes.empty() || nodes.back() != name) nodes.push_back(std::move(name));
    }
    whole = r >= 0;
    return nodes;
}

int check(char* number, int size, const char* node, int any_node) {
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
        const int found = find_rule(c, node, any_node != 0);
        // A more specific rule not read may say otherwise than the ones after it.
        if (found < 0) return TABLE_DIALING_RULES_UNREAD;
        if (found > 0) {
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

}  // namespace

int ListCheckDialingRule(char* number, int size, const char* node, int any_node) {
    if (!number) return -1;
    const int answer = check(number, size, node, any_node);
    if (answer >= 0 || !any_node) return answer;
    // A node whose rules could not be read, or that a walk cut short left
    // out, may be the one that dials the number: no refusal then.
    bool unread = answer == TABLE_DIALING_RULES_UNREAD;
    bool whole = true;
    for (const std::string& other : rule_nodes(whole)) {
        // The node's own answer, on a copy: only an allowed number takes
        // the form that node dials.
        std::string copy(number, size > 0 ? strnlen(number, size_t(size)) : std::strlen(number));
        copy.resize(std::max(copy.size() + 1, size_t(std::max(size, 0))), '\0');
        const int own = check(copy.data(), size, other.c_str(), 0);
        if (own == TABLE_DIALING_RULES_UNREAD) unread = true;
        if (own < 0) continue;
        if (size > 0) string_copy_max(number, copy.c_str(), size);
        return own;
    }
    return unread || !whole ? TABLE_DIALING_RULES_UNREAD : answer;
}
