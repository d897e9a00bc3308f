#pragma once
// Copies text into a caller's buffer of size bytes: cut to size - 1 characters, always
// terminated; nothing is written when there is no buffer or no room.
#include <string_view>

void copyBoundedText(char* buffer, int size, std::string_view text);
