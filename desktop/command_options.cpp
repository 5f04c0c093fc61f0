// The client's command-line options (see command_options.h): declare, parse
// the words, and read the values back.
#include "desktop/command_options.h"

#include <strings.h>

void COXCommandOptions::AddOption(std::string_view name, bool takes_value,
                                  std::string_view description) {
    options_.push_back({std::string(name), takes_value, std::string(description)});
}

const COXCommandOptions::Option* COXCommandOptions::find(std::string_view name) const {
    for (const Option& o : options_)
        if (o.name.size() == name.size() &&
            strncasecmp(o.name.c_str(), name.data(), name.size()) == 0)
            return &o;
    return nullptr;
}

bool COXCommandOptions::names_option(std::string_view word) const {
    if (word.size() < 2 || word[0] != '-') return false;
    word.remove_prefix(word.size() > 2 && word[1] == '-' ? 2 : 1);
    return find(word) != nullptr;
}

void COXCommandOptions::ParseCommandLine(const std::vector<std::string>& words,
                                         std::vector<std::string>* errors) {
    for (size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        if (w.size() < 2 || w[0] != '-') {
            if (errors) errors->push_back("unexpected word '" + std::string(w) + "'");
            continue;
        }
        w.remove_prefix(w.size() > 2 && w[1] == '-' ? 2 : 1);
        auto* o = const_cast<Option*>(find(w));
        if (!o) {
            if (errors) errors->push_back("unknown option '" + words[i] + "'");
            continue;
        }
        o->given = true;
        if (!o->takes_value) continue;
        // The next word is the value unless it is itself one of the options:
        // "-server_ip -port 6520" lacks the address, it does not name a
        // server "-port".
        if (i + 1 >= words.size() || names_option(words[i + 1])) {
            if (errors) errors->push_back("option '" + words[i] + "' needs a value");
            o->given = false;
            continue;
        }
        o->value = words[++i];
    }
}

bool COXCommandOptions::HasOption(std::string_view name) const {
    const Option* o = find(name);
    return o && o->given;
}

std::string COXCommandOptions::GetOptionValue(std::string_view name) const {
    const Option* o = find(name);
    return o && o->given ? o->value : std::string();
}
