/*
 * Converts text between UTF-8 and UTF-16 and counts the UTF-16 units of a UTF-8 text without
 * building it. utf8ToUtf16 and textLength both decode through nextCodePoint, so they agree on
 * every code point, including bytes taken as Windows-1252. utf16ToUtf8 joins surrogate pairs
 * before encoding.
 */
#include "base/utf16.hpp"

#include <climits>
#include <cstdint>

#include "base/utf8_codec.hpp"

namespace tarvelo {

namespace {

// The code point at pos; a byte that is not UTF-8 stands for its Windows-1252 character.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
  // decodeUtf8 moves pos on, so the start is kept to read the failing byte.
  const size_t at = pos;
  const char32_t cp = decodeUtf8(text, pos);
  return cp == kInvalidUtf8 ? cp1252CodePoint(static_cast<unsigned char>(text[at])) : cp;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = nextCodePoint(text, pos);
    // U+1F600 becomes 0xF600 after the subtraction, giving 0xD83D and then 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

int32_t textLength(std::string_view text) {
  int64_t units = 0;
  for (size_t pos = 0; pos < text.size();) {
    // Program lines are mostly ASCII: one unit per byte, without decoding.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++units;
      ++pos;
      continue;
    }
    units += nextCodePoint(text, pos) >= 0x10000 ? 2 : 1;
  }
  // Counting in 64 bits lets a huge text saturate instead of wrapping.
  return units > INT32_MAX ? INT32_MAX : static_cast<int32_t>(units);
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate joins only an immediately following low one; any other surrogate becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace tarvelo
