#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_plan.hpp"
#include "iso/dialect.hpp"
#include "iso/gcode_interpreter.hpp"
#include "iso/machine_state.hpp"
#include "iso/program_moves.hpp"

namespace tarvelo {

struct Session;
struct RunState;
struct SetupState;
struct StockState;
struct StockSetup;
struct ProgramSetup;
struct TextTable;
struct Magazine;

// The dialect a session's runs use: the one chosen by the user for this run (tarvelo-sim's
// --dialect), else the situation's; "" lets each program tell its own.
std::string chosenDialect(const RunState& run, const SetupState& setup);

// "Program read as RS274NGC (LinuxCNC, Mach3, Grbl): G21 at line 3", in the session's
// language; the text a run says once and the report keeps.
std::string dialectText(const TextTable& texts, const DialectChoice& choice);
std::string dialectReasonText(const TextTable& texts, const DialectChoice& choice);

// The machine's set-up for a program of a world dialect in this session: work offsets and
// reference positions from the situation, the safe height above the stock, the start tool.
GcodeSetup gcodeSetup(const ProgramSetup& programs, const StockSetup& stock, Dialect dialect);

// Runs a whole program of a world dialect against the session's stock and tools, as the
// simple run does: the moves cut, the tool changes are listed and timed, what the program
// does that the run does not carry out is said once. False when a tool change was refused
// or the program could not go on.
bool runWorldProgram(Session& session, std::vector<ProgramLineText> lines, Dialect dialect);

// The extent of the moves of a program file when its dialect is a world one (nothing for a
// NUM program, which the analysis measures); an empty extent when the file cannot be read.
std::optional<std::optional<ProgramExtent>> worldProgramExtent(const RunState& run,
                                                               const SetupState& setup,
                                                               const StockSetup& stock,
                                                               const Magazine& magazine,
                                                               const std::filesystem::path& path);

// The chord tolerance of arcs in this session's grid, in mm.
double arcChordTolerance(const StockState& stock);

}  // namespace tarvelo
