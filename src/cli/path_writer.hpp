#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "iso/program_moves.hpp"

namespace tarvelo::cli {

// The path of a run as JSON Lines, one move a line, in execution order: what other tools
// read. Written as the run goes, so that a program of millions of moves needs no memory.
class PathWriter {
 public:
  explicit PathWriter(const std::filesystem::path& path);
  ~PathWriter();
  PathWriter(const PathWriter&) = delete;
  PathWriter& operator=(const PathWriter&) = delete;

  bool ok() const { return file_ != nullptr && !failed_; }
  void write(const ProgramMove& move);
  // Flushes and closes the file; false when any write failed.
  bool close();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string line_;
};

// One move as its JSON line, without the line end.
std::string pathLine(const ProgramMove& move);

}  // namespace tarvelo::cli
