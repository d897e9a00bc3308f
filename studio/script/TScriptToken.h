#pragma once
// One token of a script: its kind, the text of identifiers, strings and errors, a number's value.
#include "studio/script/TScriptSymbol.h"

#include <cstdint>
#include <string>

struct TScriptToken {
    TScriptSymbol kind = symbol_NUL;
    std::string text;
    std::int32_t value = 0;

    bool isError() const { return kind == symbol_error; }
};
