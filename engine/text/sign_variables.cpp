// The variables of the neutral sign text as a row shows them (see
// sign_variables.h).
#include "engine/text/sign_variables.h"

#include "engine/text/sign_buffers.h"

void sign_variable_append(char* buffer, const SignTextItem& it, const SignVariableTexts& texts) {
    const std::size_t at = std::size_t(it.variable);
    if (at >= texts.size()) return;
    const char* text = texts[at];
    if (text == kVariableOwnText)
        sign_text_append(buffer, it.text);
    else if (*text)
        sign_text_append(buffer, text);
}
