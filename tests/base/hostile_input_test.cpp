// Texts written to files must read back as themselves.

#include <gtest/gtest.h>

#include <string>

#include "base/encoding.hpp"

namespace tarvelo {
namespace {

// 1252 text whose bytes happen to form UTF-8 would be read back as that UTF-8.
TEST(EncodingHostileInput, TextWhose1252BytesFormUtf8ReadsBackAsItself) {
  struct Case {
    const char* text;
    const char* bytes;  // nullptr: written as UTF-8
  } cases[] = {
      {"café", "caf\xE9"},
      {"Ã©", nullptr},
      {"a=Ã¼\r\nb=Ã©", nullptr},
      {"Ã© et é", "\xC3\xA9 et \xE9"},  // the lone É byte keeps the file 1252
      {"ï»¿x", nullptr},                // what would be taken for a byte-order mark
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    const std::string bytes = encodeFileText(c.text, TextEncoding::Windows1252);
    EXPECT_EQ(bytes, c.bytes ? c.bytes : c.text) << c.text;
    EXPECT_EQ(decodeFileText(bytes).utf8, c.text) << c.text;
  }
}

}  // namespace
}  // namespace tarvelo
