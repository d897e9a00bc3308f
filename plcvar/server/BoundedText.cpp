/*
 * Copies at most size - 1 characters plus a terminator: with size 4, ABCDE becomes ABC.
 */
#include "plcvar/server/BoundedText.h"

#include <algorithm>
#include <cstring>

void copyBoundedText(char* buffer, int size, std::string_view text)
{
    if (!buffer || size <= 0)
        return;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}
