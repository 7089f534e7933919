#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text_table.hpp"
#include "iso/machine_state.hpp"

namespace tarvelo {

struct IsoContext;
struct BlockRun;
class Vars;
class UiPort;

// The block up to its comment, the brackets of a [condition] kept.
std::string_view withoutComment(std::string_view block);

// What a G77 block calls: a program file named by H, or the blocks firstN..lastN run S
// times.
struct G77Call {
  int32_t H = 0;
  int32_t firstN = 0;
  int32_t lastN = 0;
  int32_t S = 1;
};
G77Call Lire_G77(std::string_view block);

// Where a G79 block jumps and whether its condition holds (no condition: it holds).
struct G79Jump {
  bool result = false;
  int32_t target = 0;
};
G79Jump Lire_G79(std::string_view block, const Vars& vars, UiPort& ui,
                 const TextTable& texts = defaultTexts());

// Reads a program file: the N-numbered blocks into TableBlocsN, the tool words into
// ToolChangeList, the extent of X, Y, Z; assignments and units take effect as in a run.
// With keepLists false the event and tool-change lists are emptied afterwards. False when
// the file cannot be read.
bool Analyser_Fichier(IsoContext& iso, const std::filesystem::path& path, bool keepLists);

// The G77 and G79 steps of the block executor. `block` is the normalised block, `line`
// the cleaned line text, `target` the block's target position.
void executeG77(IsoContext& iso, std::string_view block, const std::string& line, BlockRun& run);
void executeG79(IsoContext& iso, std::string_view block, const std::string& line,
                const Axes6& target, BlockRun& run);

// The status text of a run stopped by G77 calls nested too deep.
std::string subProgramDepthText(const TextTable& texts);
// The status text of a run stopped by G77 calls that ran more blocks than their budget.
std::string subProgramBlocksText(int64_t budget, const TextTable& texts);

}  // namespace tarvelo
