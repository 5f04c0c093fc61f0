// The command-line options of the client: declared names (matched without
// regard to case, written with a leading "-" or "--"), each with or without a
// value, the value being the next word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class COXCommandOptions {
  public:
    void AddOption(std::string_view name, bool takes_value, std::string_view description);
    // Parses the words after the program name. What it cannot take (an unknown
    // option, a missing value, a stray word) is listed in errors; the rest is kept.
    void ParseCommandLine(const std::vector<std::string>& words, std::vector<std::string>* errors);
    bool HasOption(std::string_view name) const;
    std::string GetOptionValue(std::string_view name) const;  // empty when absent

  private:
    struct Option {
        std::string name;
        bool takes_value;
        std::string description;
        bool given = false;
        std::string value;
    };
    const Option* find(std::string_view name) const;
    // Whether the word is one of the declared options ("-name" or "--name").
    bool names_option(std::string_view word) const;
    std::vector<Option> options_;
};
