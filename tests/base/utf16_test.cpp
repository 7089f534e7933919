#include "base/utf16.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(TextLength, CountsEditorCharacters) {
  EXPECT_EQ(textLength("G1 X5"), 5);
  EXPECT_EQ(textLength("(\xC3\xA9)"), 3);          // é in UTF-8
  EXPECT_EQ(textLength("(\xF0\x9F\x94\xA7)"), 4);  // outside the BMP: two UTF-16 units
  EXPECT_EQ(textLength("(\xE9)"), 3);              // Windows-1252 é: one byte, one char
}

TEST(Utf16, RoundTripAndForeignBytes) {
  const std::string text = "G1 (\xC3\xA9t\xC3\xA9 \xF0\x9F\x94\xA7)";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  EXPECT_EQ(utf8ToUtf16(text).size(), static_cast<size_t>(textLength(text)));
  // A Windows-1252 byte is kept as one character, never dropped.
  EXPECT_EQ(utf8ToUtf16("a\xE9"
                        "b"),
            std::u16string(u"a\u00E9b"));
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tarvelo
