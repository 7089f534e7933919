/*
 * Tests conversion between Windows-1252 and UTF-8. File decoding picks the encoding and encodes
 * back to the same bytes. Case folding covers only the letters of Windows-1252. TextLineReader
 * decodes each line the way the whole file would be decoded.
 */
#include "base/encoding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/line_reader.hpp"

namespace tarvelo {
namespace {

// This covers the five bytes the code page leaves undefined, which map to C1 code points as the
// last case of the next test shows.
TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<char>(b));
  const std::string utf8 = cp1252ToUtf8(all);
  EXPECT_TRUE(isValidUtf8(utf8));
  EXPECT_EQ(utf8ToCp1252(utf8), all);
}

TEST(Cp1252, DecodesTheWindowsCharacters) {
  struct Case {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"D\xE9"
       "finitionLumi\xE8"
       "res",
       "DéfinitionLumières"},
      {"\x80", "€"},
      {"\x8C\x9C", "Œœ"},
      {"\x92", "’"},
      {"\x9F\xFF", "Ÿÿ"},
      {"\xA0", "\xC2\xA0"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp1252ToUtf8(c.bytes), c.utf8) << c.utf8;
    EXPECT_EQ(utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
  }
}

// Each byte of a bad sequence gives its own mark, so an overlong pair gives two and a surrogate
// three. A whole valid character gives one. U+0080 cannot be written because 0x80 already stands
// for the euro sign.
TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {"a中b", "a?b"},         {"😀", "?"},  // one character, one mark
      {"\xC2\x80", "?"},                    // U+0080: 0x80 is the euro sign in 1252
      {"\xC3", "?"},                        // truncated sequence
      {"\xC0\xAF", "??"},                   // overlong '/'
      {"\xED\xA0\x80", "???"},              // surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8ToCp1252(c.utf8), c.bytes) << c.utf8;
}

// The whole file must be valid UTF-8 to decode as UTF-8. Pure ASCII is reported as Windows-1252.
// Otherwise every byte, the BOM bytes included, decodes as Windows-1252, and encoding with the
// reported encoding gives back the original bytes.
TEST(FileText, AcceptsWindows1252AndUtf8AndWritesBackTheSameBytes) {
  struct Case {
    std::string bytes;
    std::string utf8;
    TextEncoding encoding;
  } cases[] = {
      {"abc\r\n", "abc\r\n", TextEncoding::Windows1252},
      {"D\xE9"
       "f",
       "Déf", TextEncoding::Windows1252},
      {"Déf", "Déf", TextEncoding::Utf8},
      {"\xEF\xBB\xBF"
       "Déf",
       "Déf", TextEncoding::Utf8WithBom},
      {"\xEF\xBB\xBF"
       "abc",
       "abc", TextEncoding::Utf8WithBom},
      // A BOM followed by 1252 text is 1252 from the first byte.
      {"\xEF\xBB\xBF"
       "D\xE9",
       "ï»¿Dé", TextEncoding::Windows1252},
      {"\xC0\xAF", "À¯", TextEncoding::Windows1252},
      {"caf\xC3", "cafÃ", TextEncoding::Windows1252},
  };
  for (const Case& c : cases) {
    const DecodedText decoded = decodeFileText(c.bytes);
    EXPECT_EQ(decoded.utf8, c.utf8);
    EXPECT_EQ(decoded.encoding, c.encoding) << c.utf8;
    EXPECT_EQ(encodeFileText(decoded.utf8, decoded.encoding), c.bytes) << c.utf8;
  }
}

// Text that was never in the file is written in the file's encoding, with the BOM in front for
// Utf8WithBom.
TEST(FileText, NewTextIsWrittenInTheFileEncoding) {
  EXPECT_EQ(encodeFileText("é€", TextEncoding::Windows1252), "\xE9\x80");
  EXPECT_EQ(encodeFileText("é€", TextEncoding::Utf8), "é€");
  EXPECT_EQ(encodeFileText("é", TextEncoding::Utf8WithBom), "\xEF\xBB\xBFé");
}

// Folds ASCII, the Latin-1 capitals and Œ Š Ž Ÿ. × lies among those capitals but is not a letter
// and stays. Letters outside the code page, such as Ω, stay as they are. Bytes that are not valid
// UTF-8 pass through while the ASCII around them still folds.
TEST(CaseFolding, FoldsTheLettersOfWindows1252Only) {
  EXPECT_EQ(foldCase("DÉFINITIONLUMIÈRES"), foldCase("définitionlumières"));
  EXPECT_EQ(foldCase("Facteur_Zoom"), "facteur_zoom");
  EXPECT_EQ(foldCase("ÀÞŒŠŽŸ"), "àþœšžÿ");
  EXPECT_EQ(foldCase("×"), "×");  // between À and Þ but not a letter
  EXPECT_EQ(foldCase("Ω"), "Ω");
  EXPECT_EQ(foldCase("A\xE9"), "a\xE9");  // invalid bytes are kept
}

// A program file read line by line gives the lines the editor shows of the whole file.
TEST(TextLineReader, DecodesLinesAsTheWholeFileIsDecoded) {
  // LF, CRLF and a lone CR all end a line, and the line ending is dropped. In the last case the
  // valid UTF-8 "(é)" line is still read as Windows-1252, because the next line is not UTF-8.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"G1 X1\r\nG1 X2\n", {"G1 X1", "G1 X2"}},
      {"N40 (\xC9"
       "BAUCHE)\nG1 X3\n",
       {"N40 (\xC3\x89"
        "BAUCHE)",
        "G1 X3"}},
      {"\xEF\xBB\xBF"
       "N40 (\xC3\xA9"
       "bauche)\rG1 X3",
       {"N40 (\xC3\xA9"
        "bauche)",
        "G1 X3"}},
      // One line that is not UTF-8 makes the whole file Windows-1252, as in the editor.
      {"(\xC3\xA9)\n(\xC9)\n", {"(\xC3\x83\xC2\xA9)", "(\xC3\x89)"}},
  };
  // One path is overwritten for every case and removed at the end.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "tarvelo_text_line_reader.nc";
  for (const auto& [bytes, expected] : cases) {
    std::ofstream(path, std::ios::binary) << bytes;
    TextLineReader reader(path);
    std::vector<std::string> lines;
    std::string line;
    while (reader.next(line))
      lines.push_back(line);
    EXPECT_EQ(lines, expected) << bytes;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarvelo
