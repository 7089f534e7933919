#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "iso/machine.hpp"

namespace tarvelo {

struct Session;
struct InterpreterState;

// The machine the interpreters drive, made of the session's stock, magazine and run state.
class SessionMachine final : public Machine {
 public:
  // How a sub-program file (G77 H) runs inside the current run; none: it is not run.
  using SubProgramRun = bool (*)(Session&, const std::filesystem::path&);
  // The programmed feed of the interpreter in use, in mm/min (0: none), for the moves' time.
  using FeedOf = double (*)(const InterpreterState&);

  SessionMachine(Session& session, SubProgramRun subProgram, FeedOf feed)
      : session_(session), subProgram_(subProgram), feed_(feed) {}

  bool straightMove(const StraightMove& move) override;
  void pathArc(const ProgramMove& arc) override;
  int32_t mountedTool() const override;
  bool changeTool(int32_t T) override;
  std::string toolName(int32_t T) const override;
  Point3 runSubProgram(const std::filesystem::path& path, const Point3& from) override;
  std::filesystem::path programFile() const override;
  PartPlacement partPlacement() const override;
  void showProgramOrigin(const Point3& origin) override;
  void eventsChanged() override;
  bool stopRequested() const override;
  void requestStop() override;
  void clearStop() override;

 private:
  Session& session_;
  SubProgramRun subProgram_;
  FeedOf feed_;
};

}  // namespace tarvelo
