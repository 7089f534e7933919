#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelo {

struct TreeNode {
  std::string key;
  std::string text;
  int image = 0;
  bool bold = false;
  std::optional<uint32_t> background;  // colour number; none = the widget's default
  std::string parent;                  // "" for a top-level node
  bool expanded = false;
};

// Told of every change so that a widget can mirror the model.
class TreeObserver {
 public:
  virtual ~TreeObserver() = default;
  virtual void nodeAdded(const TreeNode& node) = 0;
  virtual void nodeRemoved(std::string_view key) = 0;  // its descendants were removed first
  virtual void nodeChanged(const TreeNode& node) = 0;
  virtual void cleared() = 0;
};

// The set-up and simulation tree as plain data. Keys are unique, as in a tree widget:
// adding a key that exists is refused rather than silently duplicated.
class Tree {
 public:
  void setObserver(TreeObserver* observer) { observer_ = observer; }

  // parentKey "" adds a top-level node. False when the key exists or the parent does not.
  bool add(std::string_view parentKey, std::string_view key, std::string_view text, int image);
  // Removes the node and all its descendants; false when there is no such node.
  bool remove(std::string_view key);
  void clear();

  const TreeNode* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  // Children in the order they were added.
  std::vector<const TreeNode*> children(std::string_view parentKey) const;
  size_t size() const { return entries_.size(); }

  bool setText(std::string_view key, std::string_view text);
  bool setBold(std::string_view key, bool bold);
  bool setBackground(std::string_view key, std::optional<uint32_t> colour);
  bool setExpanded(std::string_view key, bool expanded);
  bool setImage(std::string_view key, int image);

 private:
  struct Entry {
    TreeNode node;
    std::vector<std::string> children;  // in insertion order
  };
  Entry* entry(std::string_view key);
  const Entry* entry(std::string_view key) const;
  TreeNode* mutableNode(std::string_view key) {
    Entry* e = entry(key);
    return e ? &e->node : nullptr;
  }
  void removeSubtree(const std::string& key);

  std::unordered_map<std::string, Entry> entries_;
  std::vector<std::string> roots_;
  TreeObserver* observer_ = nullptr;
};

}  // namespace tarvelo
