#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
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
  // The text with its %1, %2... replaced by the arguments (see fillPlaceholders).
  std::string Msg(int32_t id, std::initializer_list<std::string_view> args) const;
};

// The texts the program holds for a language, trailing blanks removed; empty for a language
// it has none for.
TextTable LoadTextTable(int32_t languageId);

// The texts of the default language, for the callers that are given no table.
const TextTable& defaultTexts();

// %1 to %9 replaced by the arguments in one pass: what an argument brings in is not replaced
// again, and a number without an argument stays as it is. A value a text shows stands where
// its language puts it, and a text never needs a trailing blank before a value.
std::string fillPlaceholders(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace tarvelo
