/*
 * Tests the keyed Tree: keys must be unique and non-empty, and a parent must exist before its
 * child is added. Removing a node takes its whole subtree while the remaining siblings keep their
 * insertion order. The tests also check the order in which an observer hears of each change, and
 * the removal of a node holding 50 000 children.
 */
#include "ports/tree.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

std::vector<std::string> keys(const std::vector<const TreeNode*>& nodes) {
  std::vector<std::string> out;
  for (const auto* n : nodes)
    out.push_back(n->key);
  return out;
}

TEST(Tree, KeysAreUniqueAndParentsMustExist) {
  Tree tree;
  EXPECT_TRUE(tree.add("", "FICHIER", "Liste Fichier", 1));
  // add returns false for a duplicate key, a parent that does not exist, or an empty key; an empty
  // parent means top level.
  EXPECT_FALSE(tree.add("", "FICHIER", "again", 1));
  EXPECT_FALSE(tree.add("NOPE", "X", "orphan", 1));
  EXPECT_FALSE(tree.add("", "", "no key", 1));
  EXPECT_TRUE(tree.add("FICHIER", "Fichier_1", "a.nc", 2));
  EXPECT_EQ(tree.find("Fichier_1")->parent, "FICHIER");
  EXPECT_EQ(tree.size(), 2u);
}

TEST(Tree, RemoveTakesTheSubtreeAndKeepsSiblingOrder) {
  Tree tree;
  tree.add("", "A", "a", 0);
  tree.add("", "B", "b", 0);
  tree.add("", "C", "c", 0);
  tree.add("B", "B1", "b1", 0);
  tree.add("B1", "B11", "b11", 0);
  EXPECT_TRUE(tree.remove("B"));
  EXPECT_FALSE(tree.contains("B11"));
  EXPECT_EQ(keys(tree.children("")), (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(tree.add("", "B", "b again", 0));
  // A removed key can be added again, and the new node goes to the end of its siblings.
  EXPECT_EQ(keys(tree.children("")), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_FALSE(tree.remove("B11"));
}

TEST(Tree, ObserverSeesChildrenRemovedBeforeParent) {
  struct Log : TreeObserver {
    std::vector<std::string> events;
    void nodeAdded(const TreeNode& n) override { events.push_back("+" + n.key); }
    void nodeRemoved(std::string_view k) override { events.push_back("-" + std::string(k)); }
    void nodeChanged(const TreeNode& n) override { events.push_back("~" + n.key); }
    void cleared() override { events.push_back("clear"); }
  } log;
  Tree tree;
  tree.setObserver(&log);
  tree.add("", "P", "p", 0);
  tree.add("P", "K", "k", 0);
  tree.setBold("K", true);
  tree.remove("P");
  // setBold reports a change, and removal reports the deepest node before its parent.
  EXPECT_EQ(log.events, (std::vector<std::string>{"+P", "+K", "~K", "-K", "-P"}));
}

TEST(Tree, ManyEventsUnderOneNodeRemoveQuickly) {
  Tree tree;
  tree.add("", "Event_F", "Evénement(s)", 7);
  for (int i = 0; i < 50000; ++i)
    tree.add("Event_F", "L-" + std::to_string(i), "Ligne", 5);
  EXPECT_EQ(tree.children("Event_F").size(), 50000u);
  // The test asserts only the counts; a slow removal shows up only in the test's run time.
  tree.remove("Event_F");
  EXPECT_EQ(tree.size(), 0u);
}

}  // namespace
}  // namespace tarvelo
