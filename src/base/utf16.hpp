#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo {

// UTF-8 to UTF-16; a byte that is not UTF-8 is taken as its Windows-1252 character, so
// no input is ever lost or rejected.
std::u16string utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// Length of a text as the program editor counts characters: the UTF-16 code units that
// utf8ToUtf16 would give, without building them.
int32_t textLength(std::string_view text);

}  // namespace tarvelo
