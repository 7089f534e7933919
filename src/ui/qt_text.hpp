#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text_table.hpp"

namespace tarvelo {

// The core speaks UTF-8, paths and colour numbers (red + 256 green + 65536 blue); Qt speaks
// QString and QColor. These are the only crossings.
inline QString toQt(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline QString toQt(const std::string& utf8) {
  return toQt(std::string_view(utf8));
}
inline QString toQt(const char* utf8) {
  return QString::fromUtf8(utf8);
}
inline std::string toUtf8(const QString& text) {
  return text.toStdString();
}
inline std::filesystem::path toPath(const QString& text) {
  return std::filesystem::path(text.toStdU16String());
}
inline QString toQt(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}
// A numbered text in the language of `texts`, its %1, %2... filled in.
inline QString qtText(const TextTable& texts, int32_t id,
                      std::initializer_list<std::string_view> args = {}) {
  return toQt(texts.Msg(id, args));
}
inline QColor toQColor(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}
inline uint32_t toColourNumber(const QColor& colour) {
  return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
         (static_cast<uint32_t>(colour.blue()) << 16);
}

}  // namespace tarvelo
