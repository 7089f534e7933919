/*
 * Answers the set-up tree's node events from the model alone. treeNodePosition walks the tree
 * depth first through Tree::children, and toolNumberOfNode turns that place into a tool number.
 * stockValueText maps the stock node keys to their current values. selectProgramFileNode makes a
 * file node under "FICHIER" the current program in RunState and in the caption.
 */
#include "app/tree_events.hpp"

#include <filesystem>
#include <vector>

#include "app/session.hpp"
#include "base/text.hpp"

namespace tarvelo {

namespace {

// Depth first without recursion: a run can hang thousands of nodes under one group.
int positionOf(const Tree& tree, std::string_view key) {
  // Each stack entry holds one sibling list and the index of the next sibling to visit; the walk
  // starts with the roots, the children of "".
  int position = 0;
  std::vector<std::pair<std::vector<const TreeNode*>, size_t>> stack;
  stack.push_back({tree.children(""), 0});
  while (!stack.empty()) {
    auto& [nodes, next] = stack.back();
    // Every sibling at this level has been visited, so the walk goes back up to the parent's list.
    if (next == nodes.size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before the push_back, because pushing can reallocate the stack and leave
    // the nodes/next binding dangling. Places count in preorder: with roots A (child A1) and B, A
    // is 1, A1 is 2 and B is 3.
    const TreeNode* node = nodes[next++];
    ++position;
    if (node->key == key) return position;
    stack.push_back({tree.children(node->key), 0});
  }
  return 0;
}

}  // namespace

int treeNodePosition(const Tree& tree, std::string_view key) {
  // A missing key returns at once instead of walking the whole tree.
  if (!tree.contains(key)) return 0;
  return positionOf(tree, key);
}

std::string firstNodeKey(const Tree& tree) {
  const auto roots = tree.children("");
  return roots.empty() ? std::string() : roots.front()->key;
}

std::optional<int> toolNumberOfNode(const Tree& tree, std::string_view key) {
  // find gives npos when there is no "_", and substr(0, npos) is then the whole key, so a bare
  // "Outil" also matches.
  if (key.substr(0, key.find('_')) != "Outil") return std::nullopt;
  const int position = treeNodePosition(tree, key);
  if (position == 0) return std::nullopt;
  // Place 12 gives tool 3.
  return position - 9;
}

std::optional<std::string> stockValueText(const StockSetup& stock, std::string_view key) {
  const std::pair<const char*, double> values[] = {
      {"Increment", stock.increment}, {"X_Maxi", stock.lengthX},     {"Y_Maxi", stock.lengthY},
      {"Z_Maxi", stock.heightZ},      {"ORIGINE_X", stock.origin.x}, {"ORIGINE_Y", stock.origin.y},
      {"ORIGINE_Z", stock.origin.z},
  };
  for (const auto& [name, value] : values) {
    if (key == name) return numberText(value);
  }
  return std::nullopt;
}

std::optional<std::string> selectProgramFileNode(const Tree& tree, RunState& run,
                                                 UserChannel channel, std::string_view key) {
  const TreeNode* node = tree.find(key);
  // Only direct children of "FICHIER" qualify; a missing node is nothing too.
  if (!node || node->parent != "FICHIER") return std::nullopt;
  std::error_code error;
  // The error_code overload turns a missing or unreachable path into false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(std::filesystem::path(node->text), error)) {
    return std::nullopt;
  }
  run.FichierIso = node->text;
  run.CleFichier = node->key;
  channel.ui.setCaption(channel.Msg(20000) + " " + node->text);
  return node->text;
}

}  // namespace tarvelo
