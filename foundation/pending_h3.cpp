// Temporary definitions until the owning modules land; each is replaced by
// the real one at integration.
#include "foundation/pending_h3.h"

#include <cctype>
#include <cstring>

#include "foundation/config.h"
#include "foundation/strings.h"

// Provided by h1 (company names and program type): the code of the running program.
int program_type = 4;

// Provided by h1 (text conversion and decoding): the first template of the
// list whose shape the text has.
int string_match_template(const char* text, const char* const* templates, char* output, int size) {
    if (!text || !templates) return 0;
    const size_t tlen = std::strlen(text);
    for (; *templates; ++templates) {
        const char* t = *templates;
        bool ok = true;
        for (size_t i = 0; i <= tlen; ++i) {
            const char tc = t[i];
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (tc == '\0') {
                ok = c == '\0';
                break;
            }
            if (tc == ' ' || tc == '-' || tc == '/' || tc == ':')
                ok = c == static_cast<unsigned char>(tc);
            else if (tc == 'D' || tc == 'H' || tc == 'M' || tc == 'Y')
                ok = std::isdigit(c) != 0;
            else if (tc == 'S')
                ok = std::isalpha(c) != 0;
            else
                ok = c != '\0';
            if (!ok) break;
        }
        if (ok) {
            if (output) string_copy_max(output, *templates, size);
            return 1;
        }
    }
    return 0;
}

// Provided by h1 (system services): the key HOSTED_SERVER of the configuration file.
int SystemHostedServerGetName(char* buffer, int size) {
    if (config_get_key(nullptr, "HOSTED_SERVER", buffer, size) != 0) return 0;
    return 1;
}

// Provided by h1 (system services): the directory look-up over HTTP; no server here.
int SystemHostedServerGetInformation(const char* name, char* output, int size) {
    if (output && size > 0) output[0] = '\0';
    return -1;
}
