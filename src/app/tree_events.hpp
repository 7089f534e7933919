#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/user_channel.hpp"

namespace tarvelo {

struct RunState;
struct StockSetup;
class Tree;

// What the set-up and simulation tree does when the operator acts on a node; the widget only
// finds the node and shows the results.

// The node's place in the tree, counting from 1 for the first node and going depth first
// through the children in order; 0 when there is no such node. The set-up layout puts the node
// of tool n at place n + 9.
int treeNodePosition(const Tree& tree, std::string_view key);

// The first node of the tree (the one whose label sets the slot count); "" for an empty tree.
std::string firstNodeKey(const Tree& tree);

// The tool number a node stands for when its key's part before the first "_" is "Outil" (the
// library's tools, the machine slots, the tool-change groups): its place minus 9, which may be
// outside the library for the groups. Nothing for any other node.
std::optional<int> toolNumberOfNode(const Tree& tree, std::string_view key);

// The value a stock node of the set-up layout edits ("Increment", "X_Maxi", "Y_Maxi", "Z_Maxi",
// "ORIGINE_X", "ORIGINE_Y", "ORIGINE_Z") as the edit box shows it first; nothing for another key.
std::optional<std::string> stockValueText(const StockSetup& stock, std::string_view key);

// A click on a node of the file list: when the node hangs under "FICHIER" and its text names an
// existing file, that file becomes the current program (FichierIso, CleFichier = the node's key)
// and the caption shows it. Returns the path, or nothing when the node is not such a file.
std::optional<std::string> selectProgramFileNode(const Tree& tree, RunState& run,
                                                 UserChannel channel, std::string_view key);

}  // namespace tarvelo
