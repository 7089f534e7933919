#pragma once

#include <QPoint>
#include <QString>
#include <QTreeWidget>

#include <string>
#include <string_view>
#include <unordered_map>

#include "ports/tree.hpp"

class QLineEdit;

namespace tarvelo {

struct Session;

// The set-up and simulation tree of the main window. It mirrors session.tree through the
// model's observer, item by item (a run hangs thousands of nodes one at a time), and turns the
// operator's clicks into the session's commands:
// - a click on a program of the file list makes it the current program, a double click also
//   asks for it in the editor (programFileActivated);
// - a right click on a stock value opens a value box over the node: Enter commits it, Esc
//   cancels it, leaving it commits a typed value and drops an untouched one (stockChanged);
// - a right click on a tool node asks for the tools menu (toolMenuRequested);
// - the label of the first node is editable (F2, double click): a positive number becomes the
//   library's slot count (toolListChanged).
class SessionTreeWidget : public QTreeWidget, public TreeObserver {
  Q_OBJECT

 public:
  explicit SessionTreeWidget(Session& session, QWidget* parent = nullptr);
  ~SessionTreeWidget() override;
  SessionTreeWidget(const SessionTreeWidget&) = delete;
  SessionTreeWidget& operator=(const SessionTreeWidget&) = delete;

  // The item of a model node, or null.
  QTreeWidgetItem* itemForKey(std::string_view key) const;
  // The model key of an item ("" for null).
  static std::string keyOf(const QTreeWidgetItem* item);
  // The in-place box of the stock values and the key it edits ("" when closed).
  QLineEdit* valueBox() const { return valueBox_; }
  const std::string& editedStockKey() const { return editedKey_; }
  // While a run goes on, clicks neither change the program nor edit the stock or the tools.
  void setEditingLocked(bool locked);

  void nodeAdded(const TreeNode& node) override;
  void nodeRemoved(std::string_view key) override;
  void nodeChanged(const TreeNode& node) override;
  void cleared() override;

 Q_SIGNALS:
  // A program of the file list became current; loadIntoEditor on a double click, where the
  // main window loads it into the editor and shows the editor.
  void programFileActivated(const QString& path, bool loadIntoEditor);
  // A stock value was committed: the grid was rebuilt.
  void stockChanged();
  // A tool node was right-clicked: the tools menu pops up at globalPos for that tool.
  void toolMenuRequested(int toolNumber, const QPoint& globalPos);
  // The slot count was changed from the first node's label and the tools listed again.
  void toolListChanged();
  // A gouge of the comparison with the part was clicked: the line that cut it (its character
  // position) and the spot, program coordinates.
  void gougeActivated(int linePosition, double x, double y, double z);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void mirror(std::string_view parent);
  void showNode(QTreeWidgetItem* item, const TreeNode& node);
  void refreshEditableItem();
  void nodeClicked(QTreeWidgetItem* item, Qt::MouseButton button, QPoint pos);
  void openValueBox(QTreeWidgetItem* item, const std::string& key, const QString& value,
                    QPoint pos);
  void commitValueBox();
  void closeValueBox();
  void labelEdited(QTreeWidgetItem* item);

  Session& session_;
  std::unordered_map<std::string, QTreeWidgetItem*> items_;
  QTreeWidgetItem* editableItem_ = nullptr;
  QLineEdit* valueBox_ = nullptr;
  std::string editedKey_;
  // The last press on the tree, as the click handlers need it.
  Qt::MouseButton pressedButton_ = Qt::NoButton;
  QTreeWidgetItem* pressedItem_ = nullptr;
  // Set while the widget follows the model, so that its own changes are not taken for edits.
  bool mirroring_ = false;
  bool locked_ = false;
};

}  // namespace tarvelo
