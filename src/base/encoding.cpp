/*
 * Converts between the program's UTF-8 text and file bytes. decodeFileText chooses UTF-8, UTF-8
 * with BOM or Windows-1252 for incoming bytes and reports the choice. encodeFileText writes text
 * back under that choice. Both rest on decodeUtf8, appendUtf8 and kHighControls, the table for the
 * bytes 0x80..0x9F. foldCase lower-cases text for name comparison.
 */
#include "base/encoding.hpp"

#include "base/utf8_codec.hpp"

#include <array>

namespace tarvelo {

namespace {

// Code points of the bytes 0x80..0x9F.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The 1252 byte of a code point, or '?' when 1252 has no such character.
char cp1252Byte(char32_t cp) {
  // Below 0x80 and from 0xA0 to 0xFF, code point and byte are equal; any other code point is
  // looked up in the table.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    // The byte is the index of the first matching table entry plus 0x80.
    if (kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char32_t foldCodePoint(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
  // Latin-1 capitals sit 0x20 below their small letters; 0xD7 (×) is skipped because it has no
  // case.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  switch (cp) {
    case 0x0152:  // Œ
    case 0x0160:  // Š
    case 0x017D:  // Ž
      // The small forms of these three letters sit one code point higher.
      return cp + 1;
    case 0x0178:  // Ÿ
      // ÿ is U+00FF, far from Ÿ, so it needs its own case.
      return 0xFF;
    default:
      return cp;
  }
}

bool isAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

// One code point at `pos`, advancing past it; kInvalidUtf8 (advancing one byte) when the bytes
// there are not well-formed UTF-8.
char32_t decodeUtf8(std::string_view s, size_t& pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(pos);
  if (c < 0x80) {
    ++pos;
    return c;
  }
  // The lead byte gives the length and the top bits. lo and hi narrow the second byte to reject
  // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4). C0, C1 and F5..FF are
  // never leads. For example, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  size_t len = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kInvalidUtf8;
  }
  // A sequence cut short by the end of the text is invalid. Advancing a single byte lets the
  // caller resume at the next byte.
  if (pos + len > s.size() || byte(pos + 1) < lo || byte(pos + 1) > hi) {
    ++pos;
    return kInvalidUtf8;
  }
  for (size_t k = 1; k < len; ++k) {
    const unsigned char t = byte(pos + k);
    // Every later byte must be a continuation of the form 10xxxxxx.
    if ((t & 0xC0) != 0x80) {
      ++pos;
      return kInvalidUtf8;
    }
    cp = (cp << 6) | (t & 0x3F);
  }
  pos += len;
  return cp;
}

// Writes without validation: the lead byte carries the top bits and each following byte carries 6
// bits, so 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t cp1252CodePoint(unsigned char byte) {
  // Only the 0x80..0x9F bytes differ from Latin-1.
  return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
}

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // The extra eighth is room for two-byte characters, so that most texts need no reallocation.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      appendUtf8(out, cp1252CodePoint(c));
    }
  }
  return out;
}

std::string utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = decodeUtf8(utf8, pos);
    // decodeUtf8 skips one byte per invalid sequence, so each bad byte becomes its own '?'.
    out.push_back(cp == kInvalidUtf8 ? '?' : cp1252Byte(cp));
  }
  return out;
}

bool isValidUtf8(std::string_view bytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (decodeUtf8(bytes, pos) == kInvalidUtf8) return false;
  }
  return true;
}

DecodedText decodeFileText(std::string_view bytes) {
  // When a BOM is followed by invalid UTF-8, the whole text reads as 1252 below, BOM bytes
  // included.
  if (bytes.starts_with(kBom) && isValidUtf8(bytes.substr(kBom.size()))) {
    return {std::string(bytes.substr(kBom.size())), TextEncoding::Utf8WithBom};
  }
  // ASCII is checked before UTF-8, which it would also pass, so that plain text keeps the 1252
  // encoding.
  if (isAscii(bytes)) return {std::string(bytes), TextEncoding::Windows1252};
  if (isValidUtf8(bytes)) return {std::string(bytes), TextEncoding::Utf8};
  return {cp1252ToUtf8(bytes), TextEncoding::Windows1252};
}

std::string encodeFileText(std::string_view utf8, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(utf8);
    case TextEncoding::Utf8WithBom:
      return std::string(kBom) + std::string(utf8);
    case TextEncoding::Windows1252:
      break;
  }
  std::string bytes = utf8ToCp1252(utf8);
  // 1252 bytes that happen to form UTF-8 ("Ã©" gives C3 A9) would read back as other text
  // ("é"): such a text is written as UTF-8, which reads back as itself.
  if (!isAscii(bytes) && isValidUtf8(bytes) && isValidUtf8(utf8)) return std::string(utf8);
  return bytes;
}

std::string foldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t cp = decodeUtf8(utf8, pos);
    if (cp == kInvalidUtf8) {
      // A byte that is not valid UTF-8 is copied unchanged, one byte at a time.
      out.push_back(utf8[start]);
    } else {
      appendUtf8(out, foldCodePoint(cp));
    }
  }
  return out;
}

}  // namespace tarvelo
