#pragma once

#include <QIcon>

#include <span>
#include <string_view>

namespace tarvelo {

struct TreeNode;

// The program's own icons, drawn with QPainter at 16, 24, 32, 48 and 64 pixels so that each size
// is painted rather than scaled. One style: the same stroke, steel grey for the machine and the
// stock, blue for files, orange for tools, red for collisions and events, green for runs.

// The toolbar button of a command key ("Open", "Simulation_fichier", "VueDessus"...); a null
// icon for a key that has none.
QIcon toolbarIcon(std::string_view key);
// Every key toolbarIcon draws, in the toolbar's order.
std::span<const std::string_view> toolbarIconKeys();

// The tree's image of an index, 1..kTreeImageCount; a null icon for 0 (no image) and beyond.
inline constexpr int kTreeImageCount = 46;
QIcon treeImage(int index);

// The image a tree node shows: its index's, except where one index serves nodes of different
// meanings (the collisions share their images with the cone mill and the drill, the file list
// with the library...), where the node's key and parent choose the picture.
QIcon treeNodeIcon(const TreeNode& node);

// A stylised end mill over a stock block.
QIcon applicationIcon();

}  // namespace tarvelo
