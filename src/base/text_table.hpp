#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

// Languages of the texts by number.
inline constexpr int32_t kLanguageDefault = 1024;  // the French texts, used without a table
inline constexpr int32_t kLanguageFrench = 1036;
inline constexpr int32_t kLanguageEnglish = 1033;
inline constexpr int32_t kLanguageGerman = 1031;  // no texts of its own: the default ones
inline constexpr int32_t kLanguageDebug = 1093;   // each text shows its own number

struct TextEntry {
  int32_t id = 0;
  std::string text;
};

// The numbered texts of one language. An empty table, or language 0, takes its texts from
// the default language.
struct TextTable {
  int32_t languageId = 0;
  std::vector<TextEntry> entries;

  // The text of the first entry with that id; "" when the table lacks it.
  std::string Msg(int32_t id) const;
};

// The texts the program holds for a language, trailing blanks removed; empty for a language
// it has none for.
TextTable LoadTextTable(int32_t languageId);

}  // namespace tarvelo
