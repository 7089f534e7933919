#pragma once

#include <string>
#include <string_view>

namespace tarvelo {

// Text is UTF-8 inside the program; user files are Windows-1252 (the format) or UTF-8.

enum class TextEncoding { Windows1252, Utf8, Utf8WithBom };

// The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 code
// points of the same value, as Windows does, so any byte sequence round-trips.
std::string cp1252ToUtf8(std::string_view bytes);
// Characters 1252 lacks, and bytes that are not valid UTF-8, become '?'.
std::string utf8ToCp1252(std::string_view utf8);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

struct DecodedText {
  std::string utf8;
  // How the bytes should be written back: Utf8 only when the file was valid UTF-8 with
  // non-ASCII content (plain ASCII reads as the format's 1252), Utf8WithBom when it had a BOM.
  TextEncoding encoding = TextEncoding::Windows1252;
};

// File bytes to UTF-8: valid UTF-8 is kept (a BOM removed), anything else reads as 1252.
DecodedText decodeFileText(std::string_view bytes);
// UTF-8 to file bytes that decodeFileText reads back as the same text: a 1252 text whose
// bytes would read as UTF-8 is written as UTF-8.
std::string encodeFileText(std::string_view utf8, TextEncoding encoding);

// Case folding as Windows compares names: ASCII letters and the letters of Windows-1252
// (À..Þ, Š, Œ, Ž, Ÿ) fold to lower case; everything else, invalid bytes included, is kept.
std::string foldCase(std::string_view utf8);

}  // namespace tarvelo
