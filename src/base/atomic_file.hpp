#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// Replaces the file's content as one step: the bytes go to a temporary file in the same
// folder, are flushed to disk, and the temporary is renamed over the file. On failure
// (folder missing or read-only, disk full, target read-only or a folder) the old file is
// left as it was, the temporary is removed, `error` (when given) says why, and the result
// is false. A symbolic link is followed: the file it points to is replaced. The old file's
// permission bits are kept.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr);

// The whole content of a regular file; nullopt when it cannot be read or is a folder.
std::optional<std::string> readFileBytes(const std::filesystem::path& path);

}  // namespace tarvelo
