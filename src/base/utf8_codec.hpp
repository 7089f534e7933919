#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvelo {

inline constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;

// One code point at `pos`, advancing past it; kInvalidUtf8 (advancing one byte) when the
// bytes there are not well-formed UTF-8.
char32_t decodeUtf8(std::string_view s, size_t& pos);
void appendUtf8(std::string& out, char32_t cp);
// The character a byte stands for in Windows-1252 (the five undefined bytes map to
// themselves, as Windows does).
char32_t cp1252CodePoint(unsigned char byte);

}  // namespace tarvelo
