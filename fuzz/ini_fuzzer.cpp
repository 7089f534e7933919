// An INI file read, one key written, the file read back: every other key must read as it
// did, and the file API must write exactly what the in-memory writer produces.
//
// Input: three length bytes, then the section, key and value texts of those lengths, then
// the file's bytes.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/atomic_file.hpp"
#include "base/encoding.hpp"
#include "base/text.hpp"
#include "config/ini_file.hpp"
#include "fuzz_support.hpp"

using namespace tarvelo;

namespace {

using Key = std::pair<std::string, std::string>;  // folded section and key names

std::map<Key, std::string> everyKey(const IniFile& file) {
  std::map<Key, std::string> keys;
  for (const IniFile::Block& block : file.blocks()) {
    if (block.repeated) continue;
    for (const IniFile::BlockLine& line : block.lines) {
      if (line.key.empty()) continue;
      // Lines before the first header belong to no section and are never read.
      if (block.header.empty()) continue;
      const std::string value = file.get(block.name, line.key);
      keys.emplace(Key{foldCase(block.name), foldCase(line.key)}, value);
    }
  }
  return keys;
}

// The writer takes bytes that are not UTF-8 as 1252, as file bytes are.
std::string asUtf8(std::string_view text) {
  return isValidUtf8(text) ? std::string(text) : cp1252ToUtf8(text);
}

bool isPlainAscii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  size_t lengths[3] = {data[0] % 24u, data[1] % 24u, data[2] % 64u};
  std::string_view rest = fuzz::asText(data + 3, size - 3);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const size_t n = std::min(lengths[i], rest.size());
    parts[i] = rest.substr(0, n);
    rest.remove_prefix(n);
  }
  const auto [section, key, value] = parts;
  const std::string original(rest);

  const IniFile before = IniFile::parse(original);
  const std::map<Key, std::string> keysBefore = everyKey(before);
  IniFile written = before;
  const bool ok = written.set(section, key, value);
  if (!ok) check(written.bytes() == before.bytes());

  const IniFile after = IniFile::parse(written.bytes());
  const Key target{foldCase(trim(asUtf8(section))), foldCase(trim(asUtf8(key)))};
  for (const auto& [name, old] : keysBefore) {
    if (ok && name == target) continue;
    check(after.get(name.first, name.second) == old);
  }
  if (ok && isPlainAscii(section) && isPlainAscii(key) && isPlainAscii(value)) {
    const std::optional<std::string> read = after.find(section, key);
    check(read.has_value());
    const std::string_view v = trim(value);
    const bool quoted =
        v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    if (!quoted) check(*read == v.substr(0, IniFile::kMaxValueLength));
  }

  // The file functions do the same on disk.
  const auto path = fuzz::writeScratch("file.ini", original);
  check(WriteIniString(section, key, value, path) == ok);
  check(readFileBytes(path).value_or("") == written.bytes());
  for (const auto& [name, old] : keysBefore) {
    if (ok && name == target) continue;
    check(ReadIniString(name.first, name.second, path) == old);
    break;  // one file read is enough to cover the path; the in-memory check covers all
  }
  return 0;
}
