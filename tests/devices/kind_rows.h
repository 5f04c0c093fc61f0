// Row lists as the kind tables write them: "24,49-51,54".
#pragma once

#include <set>
#include <string>

namespace devicetest {

inline std::set<int> rows_of(const std::string& list) {
    std::set<int> out;
    size_t at = 0;
    while (at < list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        const std::string part = list.substr(at, comma - at);
        const size_t dash = part.find('-');
        const int first = std::stoi(part);
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int k = first; k <= last; ++k) out.insert(k);
        at = comma + 1;
    }
    return out;
}

}  // namespace devicetest
