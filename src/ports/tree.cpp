/*
 * Holds the tree as a hash map from key to entry, where each entry pairs its node with the ordered
 * keys of its children, and keeps the top-level keys in roots_. A node's parent is recorded twice,
 * in node.parent and in the parent's child list, and add and remove update both. Every successful
 * change is reported to the observer, if one is set, after the model already shows it. The five
 * setters share one helper, so an unknown key changes nothing, notifies no one and returns false.
 */
#include "ports/tree.hpp"

#include <algorithm>

namespace tarvelo {

Tree::Entry* Tree::entry(std::string_view key) {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

const Tree::Entry* Tree::entry(std::string_view key) const {
  auto it = entries_.find(std::string(key));
  return it == entries_.end() ? nullptr : &it->second;
}

bool Tree::add(std::string_view parentKey, std::string_view key, std::string_view text, int image) {
  // An empty key is refused because an empty parentKey is what marks a top-level node.
  if (key.empty() || contains(key)) return false;
  Entry* parent = nullptr;
  if (!parentKey.empty()) {
    parent = entry(parentKey);
    if (!parent) return false;
  }
  Entry e;
  e.node.key = key;
  e.node.text = text;
  e.node.image = image;
  e.node.parent = parentKey;
  (parent ? parent->children : roots_).push_back(e.node.key);
  // The insertion always succeeds because the key was checked as absent above.
  auto [it, inserted] = entries_.emplace(e.node.key, std::move(e));
  if (observer_) observer_->nodeAdded(it->second.node);
  return true;
}

void Tree::removeSubtree(const std::string& key) {
  // The key must exist; remove checks it before calling.
  auto it = entries_.find(key);
  // Children first, so that an observer never sees an orphan.
  for (const auto& child : it->second.children)
    removeSubtree(child);
  // The entry is erased only after its descendants are gone, so the loop above reads a live child
  // list.
  entries_.erase(it);
  if (observer_) observer_->nodeRemoved(key);
}

bool Tree::remove(std::string_view key) {
  const Entry* e = entry(key);
  if (!e) return false;
  // A non-empty parent still has an entry, because removing a node also removes everything below
  // it.
  auto& siblings = e->node.parent.empty() ? roots_ : entry(e->node.parent)->children;
  // The node is unlinked from its siblings before its subtree goes, so no child list names a
  // missing key.
  siblings.erase(std::find(siblings.begin(), siblings.end(), key));
  removeSubtree(std::string(key));
  return true;
}

void Tree::clear() {
  entries_.clear();
  roots_.clear();
  // A single notification covers the whole clear, with no nodeRemoved calls.
  if (observer_) observer_->cleared();
}

const TreeNode* Tree::find(std::string_view key) const {
  const Entry* e = entry(key);
  return e ? &e->node : nullptr;
}

std::vector<const TreeNode*> Tree::children(std::string_view parentKey) const {
  const std::vector<std::string>* keys = &roots_;
  if (!parentKey.empty()) {
    const Entry* e = entry(parentKey);
    if (!e) return {};
    keys = &e->children;
  }
  std::vector<const TreeNode*> out;
  out.reserve(keys->size());
  for (const auto& k : *keys)
    out.push_back(find(k));
  return out;
}

namespace {
template <typename F>
bool change(TreeNode* node, TreeObserver* observer, F&& f) {
  if (!node) return false;
  f(*node);
  if (observer) observer->nodeChanged(*node);
  return true;
}
}  // namespace

bool Tree::setText(std::string_view key, std::string_view text) {
  return change(mutableNode(key), observer_, [&](TreeNode& n) { n.text = text; });
}
bool Tree::setBold(std::string_view key, bool bold) {
  return change(mutableNode(key), observer_, [&](TreeNode& n) { n.bold = bold; });
}
bool Tree::setBackground(std::string_view key, std::optional<uint32_t> colour) {
  // std::nullopt returns the node to the widget's default background.
  return change(mutableNode(key), observer_, [&](TreeNode& n) { n.background = colour; });
}
bool Tree::setExpanded(std::string_view key, bool expanded) {
  return change(mutableNode(key), observer_, [&](TreeNode& n) { n.expanded = expanded; });
}
bool Tree::setImage(std::string_view key, int image) {
  return change(mutableNode(key), observer_, [&](TreeNode& n) { n.image = image; });
}

}  // namespace tarvelo
