#include "config/ini_file.hpp"

#include <fstream>

#include "base/atomic_file.hpp"
#include "base/text.hpp"

namespace tarvelo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

struct ParsedLine {
  enum Kind { Other, Section, Key } kind = Other;
  std::string_view name;
  std::string_view value;
};

ParsedLine parseLine(std::string_view text) {
  const std::string_view t = trimLeft(text);
  if (t.empty() || t[0] == ';') return {};
  if (t[0] == '[') {
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return {};
    return {ParsedLine::Section, trim(t.substr(1, close - 1)), {}};
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string_view name = trim(t.substr(0, eq));
  if (name.empty()) return {};
  return {ParsedLine::Key, name, trim(t.substr(eq + 1))};
}

std::string readValue(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  // Count characters, not bytes, and never cut inside one.
  size_t characters = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
    if (++characters > IniFile::kMaxValueLength) return std::string(value.substr(0, i));
  }
  return std::string(value);
}

std::string asUtf8(std::string_view text) {
  return isValidUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
}

bool hasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniFile IniFile::parse(std::string_view bytes) {
  IniFile file;
  DecodedText decoded = decodeFileText(bytes);
  file.encoding_ = decoded.encoding;
  std::string_view text = decoded.utf8;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      file.lines_.push_back({std::string(text), ""});
      break;
    }
    const bool crlf = nl > 0 && text[nl - 1] == '\r';
    file.lines_.push_back({std::string(text.substr(0, crlf ? nl - 1 : nl)), crlf ? "\r\n" : "\n"});
    text.remove_prefix(nl + 1);
  }
  file.buildIndex();
  return file;
}

std::optional<IniFile> IniFile::load(const fs::path& path) {
  std::optional<std::string> bytes = readFileBytes(path);
  if (!bytes) return std::nullopt;
  return parse(*bytes);
}

std::optional<IniFile> IniFile::loadForUpdate(const fs::path& path) {
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return IniFile();
  return load(path);
}

void IniFile::buildIndex() {
  sections_.clear();
  sectionIndex_.clear();
  Section* current = nullptr;  // null before the first header and inside repeated sections
  for (size_t i = 0; i < lines_.size(); ++i) {
    const ParsedLine line = parseLine(lines_[i].text);
    if (line.kind == ParsedLine::Section) {
      current = nullptr;
      if (sectionIndex_.emplace(foldCase(line.name), sections_.size()).second) {
        current = &sections_.emplace_back();
        current->lastKeyLine = i;
      }
    } else if (line.kind == ParsedLine::Key && current) {
      current->keyLines.emplace(foldCase(line.name), i);
      current->lastKeyLine = i;
    }
  }
}

const IniFile::Section* IniFile::findSection(std::string_view section) const {
  const auto it = sectionIndex_.find(foldCase(trim(section)));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
  const Section* s = findSection(section);
  if (!s) return std::nullopt;
  const auto it = s->keyLines.find(foldCase(trim(key)));
  if (it == s->keyLines.end()) return std::nullopt;
  return readValue(parseLine(lines_[it->second].text).value);
}

std::string IniFile::get(std::string_view section, std::string_view key) const {
  return find(section, key).value_or(std::string());
}

bool IniFile::hasSection(std::string_view section) const {
  return findSection(section);
}

size_t IniFile::keyCount(std::string_view section) const {
  const Section* s = findSection(section);
  return s ? s->keyLines.size() : 0;
}

std::vector<IniFile::Block> IniFile::blocks() const {
  std::vector<Block> out;
  std::unordered_map<std::string, bool> seen;
  for (const Line& line : lines_) {
    const ParsedLine parsed = parseLine(line.text);
    if (parsed.kind == ParsedLine::Section) {
      Block& block = out.emplace_back();
      block.name = parsed.name;
      block.header = line.text;
      block.repeated = !seen.emplace(foldCase(parsed.name), true).second;
      continue;
    }
    if (out.empty()) out.emplace_back();
    out.back().lines.push_back(
        {parsed.kind == ParsedLine::Key ? std::string(parsed.name) : std::string(), line.text});
  }
  return out;
}

void IniFile::insertLine(size_t at, std::string text) {
  if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = kLineEnd;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                Line{std::move(text), std::string(kLineEnd)});
}

bool IniFile::set(std::string_view sectionText, std::string_view keyText,
                  std::string_view valueText) {
  // Bytes that are not UTF-8 (a 1252 program line) read as 1252, as in files: written as
  // they are they would make a UTF-8 file read as 1252, every other value with it.
  const std::string sectionUtf8 = asUtf8(sectionText);
  const std::string keyUtf8 = asUtf8(keyText);
  const std::string valueUtf8 = asUtf8(valueText);
  std::string_view section = trim(sectionUtf8);
  std::string_view key = trim(keyUtf8);
  const std::string_view value = valueUtf8;
  if (section.empty() || hasLineBreak(section) || section.find(']') != std::string_view::npos) {
    return false;
  }
  if (key.empty() || hasLineBreak(key) || key.find('=') != std::string_view::npos ||
      key[0] == '[' || key[0] == ';') {
    return false;
  }
  if (hasLineBreak(value)) return false;

  if (const Section* s = findSection(section)) {
    const auto it = s->keyLines.find(foldCase(key));
    if (it != s->keyLines.end()) {
      // Keep the key's spelling and spacing; only the value changes.
      std::string& text = lines_[it->second].text;
      const ParsedLine old = parseLine(text);
      const size_t keep = old.value.empty() ? text.find('=') + 1
                                            : static_cast<size_t>(old.value.data() - text.data());
      text.resize(keep);
      text.append(value);
      return true;
    }
    const size_t at = s->lastKeyLine + 1;
    const bool atEnd = at == lines_.size();
    insertLine(at, std::string(key) + "=" + std::string(value));
    // A line added at the very end moves no other line: the index only gains it. This keeps
    // a writer that fills many new sections one key after the other linear.
    if (!atEnd) {
      buildIndex();
      return true;
    }
    Section& grown = sections_[sectionIndex_.at(foldCase(section))];
    grown.keyLines.emplace(foldCase(key), at);
    grown.lastKeyLine = at;
    return true;
  }
  if (!lines_.empty() && !trim(lines_.back().text).empty()) insertLine(lines_.size(), "");
  insertLine(lines_.size(), "[" + std::string(section) + "]");
  insertLine(lines_.size(), std::string(key) + "=" + std::string(value));
  Section& added = sections_.emplace_back();
  added.lastKeyLine = lines_.size() - 1;
  added.keyLines.emplace(foldCase(key), added.lastKeyLine);
  sectionIndex_.emplace(foldCase(section), sections_.size() - 1);
  return true;
}

std::string IniFile::bytes() const {
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += line.end;
  }
  return encodeFileText(text, encoding_);
}

bool IniFile::save(const fs::path& path, std::string* error) const {
  return writeFileAtomically(path, bytes(), error);
}

std::string ReadIniString(std::string_view section, std::string_view key, const fs::path& file) {
  const std::optional<IniFile> ini = IniFile::load(file);
  return ini ? ini->get(section, key) : std::string();
}

bool WriteIniString(std::string_view section, std::string_view key, std::string_view value,
                    const fs::path& file) {
  std::optional<IniFile> ini = IniFile::loadForUpdate(file);
  return ini && ini->set(section, key, value) && ini->save(file);
}

bool FileExists(const fs::path& path) {
  std::string name = path.string();
  if (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  if (name.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) return false;
  return std::ifstream(name, std::ios::binary).is_open();
}

}  // namespace tarvelo
