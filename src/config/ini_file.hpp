#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/encoding.hpp"

namespace tarvelo {

// An INI ("profile") file read and written as Windows does it, keeping every line it does
// not change byte for byte. Text is UTF-8 inside; the file keeps its encoding (see
// decodeFileText). Parsing is done once, so a reader asking for many keys should load one
// IniFile instead of calling ReadIniString per key.
//
// Reading rules: section and key names match without regard to case (ASCII and the
// Windows-1252 letters); the first section of a name and the first key of a name in it win;
// blanks around names and values are ignored; a value in matching double or single quotes
// loses them; a value reads as at most kMaxValueLength characters; lines starting with ';'
// are comments, and a line without '=' holds no key.
class IniFile {
 public:
  static constexpr size_t kMaxValueLength = 254;

  IniFile() = default;  // an empty Windows-1252 file
  static IniFile parse(std::string_view bytes);
  // nullopt when the file cannot be read (missing, a folder, no permission).
  static std::optional<IniFile> load(const std::filesystem::path& path);
  // For a writer: the file as it is, an empty one when nothing is there yet, nullopt when
  // something is there that cannot be read (it must then be left alone, never replaced).
  static std::optional<IniFile> loadForUpdate(const std::filesystem::path& path);

  // nullopt when the key is missing.
  std::optional<std::string> find(std::string_view section, std::string_view key) const;
  // Empty when the key is missing.
  std::string get(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;
  // Keys of the section (its first occurrence); 0 when it is missing.
  size_t keyCount(std::string_view section) const;

  // The file as a writer that rebuilds it sees it: one block per section header, in file
  // order, with the lines up to the next header; lines before the first header form a
  // block with an empty header. Texts are the lines as written, without line ends.
  struct BlockLine {
    std::string key;  // the key name as written; empty for comments, blanks and other lines
    std::string text;
  };
  struct Block {
    std::string name;       // trimmed section name as written; empty before the first header
    std::string header;     // the header line; empty before the first header
    bool repeated = false;  // a later section of a name already met: never read
    std::vector<BlockLine> lines;
  };
  std::vector<Block> blocks() const;

  // Replaces the key's value in its line, or adds the key after the last key of its
  // section, or adds the section at the end of the file. Lines it adds end with CR LF.
  // False, and nothing changed, when a name or the value could not be written and read back
  // (a line break anywhere, "=" or a leading "[" or ";" in a key, "]" in a section, an empty
  // name). Texts that are not UTF-8 are taken as 1252, as file bytes are.
  bool set(std::string_view section, std::string_view key, std::string_view value);

  // The file's content as save() writes it.
  std::string bytes() const;
  // Written atomically: on failure the file on disk is left as it was.
  bool save(const std::filesystem::path& path, std::string* error = nullptr) const;

  TextEncoding encoding() const { return encoding_; }

 private:
  struct Line {
    std::string text;
    std::string end;  // "\r\n", "\n", or "" for a last line without one
  };
  struct Section {
    size_t lastKeyLine = 0;  // the header line while the section has no key
    std::unordered_map<std::string, size_t> keyLines;  // folded name -> first line
  };

  void buildIndex();
  const Section* findSection(std::string_view section) const;
  void insertLine(size_t at, std::string text);

  std::vector<Line> lines_;
  TextEncoding encoding_ = TextEncoding::Windows1252;
  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> sectionIndex_;  // folded name -> first section
};

// The key's value, empty when the key or the file is missing; at most 254 characters.
std::string ReadIniString(std::string_view section, std::string_view key,
                          const std::filesystem::path& file);
// Creates the file, the section or the key as needed and sets the value, keeping the rest
// of the file. False when the file could not be read or written; the old file is then
// left as it was.
bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const std::filesystem::path& file);
// True when the path (a trailing "\" or "/" removed) names a regular file that can be
// opened for reading; a folder is not a file.
bool FileExists(const std::filesystem::path& path);

}  // namespace tarvelo
