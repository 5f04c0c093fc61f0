// What a sign text shows for each variable of the neutral sign text
// (sign_text_items.h). Every text the engine or a family writes from the
// items walks the variables the same way: most become the item's own text, a
// fixed text or nothing, and a family keeps a row of them (built with
// sign_variable_texts) instead of a switch of its own. A variable whose text
// a family computes (a signature between colour codes, a graphic's file) is
// that family's to write before it hands the rest to the row.
//
// Threads: any; a row is a constant, and the append writes only the buffer
// it is given.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "engine/state/sign_text_items.h"

// A row entry: the item's own text.
inline constexpr const char* kVariableOwnText = nullptr;

inline constexpr std::size_t kSignVariableCount = std::size_t(SignVariable::Unknown) + 1;
// What each variable becomes, in the order of SignVariable: kVariableOwnText,
// a fixed text, or "" (nothing).
using SignVariableTexts = std::array<const char*, kSignVariableCount>;

struct SignVariableText {
    SignVariable variable;
    const char* text;  // kVariableOwnText, a fixed text, or ""
};

// A row from the variables that show something; the others show nothing.
constexpr SignVariableTexts sign_variable_texts(std::initializer_list<SignVariableText> shown) {
    SignVariableTexts texts{};
    for (const char*& t : texts) t = "";
    for (const SignVariableText& s : shown) texts[std::size_t(s.variable)] = s.text;
    return texts;
}

// Appends to the sign text buffer what the row makes of the variable item.
void sign_variable_append(char* buffer, const SignTextItem& it, const SignVariableTexts& texts);
