#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/point3.hpp"
#include "iso/machine_state.hpp"
#include "ports/user_channel.hpp"

namespace tarvelo {

struct Session;
struct RunState;
struct InterpreterState;
struct CycleRates;
struct Magazine;

// What a run over a whole program watches besides its cuts: the machining time of its moves
// and tool changes, the warnings it gives once (a grid too coarse for its tools, a feed move
// with no feed, lines the readers skip, nothing cut and why), and the limits that stop it.
// The runs call these; tarvelo-sim reads what they leave in RunState.

// The start of a run from the top of `programText` (the limits are left to whoever set them,
// with their start): warnings and time reset, the feed of the
// interpreter in use forgotten, the grid checked against the tools the program names, then
// the start tool mounted (RunState::startTool) as a tool change of the run.
void beginRunChecks(Session& session, std::string_view programText, bool full);

// One straight move (program coordinates) the run is about to cut at `feed` mm/min (0: none
// programmed): its time, and whether it has a tool and reaches the stock.
void noteMoveChecks(Session& session, const Point3& from, const Point3& to, bool rapid,
                    double feed);

// A dwell of the program: its time counts as the moves' does.
void noteDwellTime(RunState& run, InterpreterState& interp, double seconds);

// A tool change recorded as the last entry of `list`; `before` was the mounted tool. The
// change costs the tool-change time when it mounted another tool.
void noteToolChangeTime(RunState& run, InterpreterState& interp, const Magazine& magazine,
                        const CycleRates& rates, std::vector<ToolChangeEntry>& list,
                        int32_t before);

// One program line as read (before its words are split): the readers take upper-case
// addresses only, so a line with lower-case ones is said once, then the limits are checked.
void noteLineChecks(RunState& run, UserChannel user, std::string_view line, int32_t lineNumber);

// The end of the run: why it cut nothing when it could not (unless it stopped early or
// `completed` is false: it has said why), the
// times in the file node of the tree.
void endRunChecks(Session& session, bool completed);

// True, with the stop of the run requested and the reason in RunLimits::reached, once a
// limit of RunState::limits is past. The lines are checked between lines, the time also at
// every yield (a G77 range repeated without end never ends its line).
bool runLimitReached(RunState& run, UserChannel user, bool betweenLines);

// Says a warning once in the status panel and keeps it for the reports of the run.
void addRunWarning(RunState& run, UserChannel user, const std::string& text);

// The feed of the simple reader in mm/min, 0 when none is programmed.
double simpleFeed(const InterpreterState& interp);
// The feed of the full interpreter in mm/min (inch feeds after G70 converted), 0 when none.
double fullFeed(const InterpreterState& interp);

// Whether a line holds a lower-case address ("g0 x1"): a letter a..z followed by a number,
// outside the comments.
bool hasLowerCaseAddress(std::string_view line);

// The tool numbers a program's T words name, outside comments, each once, in order.
std::vector<int32_t> programToolNumbers(std::string_view programText);

// The largest grid step that fits a tool of radius `radius`: a fifth of it, rounded down to
// the thousandth.
double fittingGridStep(double radius);

}  // namespace tarvelo
