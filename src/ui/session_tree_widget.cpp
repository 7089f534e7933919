/*
 * Mirrors the session's tree model into a one-column QTreeWidget as its observer. nodeAdded,
 * nodeRemoved, nodeChanged and cleared keep items_, a key-to-item map, in step, while each item
 * stores its node key under kKeyRole. Changes made by these callbacks run under the mirroring_
 * flag, so the itemChanged signals they trigger are not taken as label edits. Mouse presses and
 * releases are paired into clicks, which emit program, gouge and tool signals or open a floating
 * value box for stock values. Only the first top-level item has an editable label, which renames
 * the node and may change the slot count.
 */
#include "ui/session_tree_widget.hpp"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <utility>

#include "app/part_compare.hpp"
#include "app/session.hpp"
#include "app/stock_commands.hpp"
#include "app/tool_library.hpp"
#include "app/tree_events.hpp"
#include "ui/icons.hpp"
#include "ui/qt_text.hpp"

namespace tarvelo {

namespace {

constexpr int kKeyRole = Qt::UserRole;
// The expansion the model last asked for: the widget follows the model's changes of it, not
// its state, so that what the operator opened stays open when a node's text changes.
constexpr int kModelExpandedRole = Qt::UserRole + 1;

// Sets the flag for its lifetime and restores the earlier value, so nested guards, such as
// nodeAdded inside mirror, leave it set until the outermost one ends.
class Mirroring {
 public:
  explicit Mirroring(bool& flag) : flag_(flag), saved_(std::exchange(flag, true)) {}
  ~Mirroring() { flag_ = saved_; }
  Mirroring(const Mirroring&) = delete;
  Mirroring& operator=(const Mirroring&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

SessionTreeWidget::SessionTreeWidget(Session& session, QWidget* parent)
    : QTreeWidget(parent), session_(session) {
  setColumnCount(1);
  header()->hide();
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setIconSize(QSize(16, 16));

  // A child of the viewport, so its geometry uses the same coordinates as visualItemRect; the
  // event filter handles its keys and its loss of focus.
  valueBox_ = new QLineEdit(viewport());
  valueBox_->setObjectName(QStringLiteral("Saisie_Valeur"));
  valueBox_->hide();
  valueBox_->installEventFilter(this);

  connect(this, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int) { labelEdited(item); });

  {
    // Copies in the nodes the tree already holds, each parent before its children.
    Mirroring guard(mirroring_);
    mirror("");
  }
  refreshEditableItem();
  // Observing starts only after the copy, and the destructor removes the observer again.
  session_.tree.setObserver(this);
}

SessionTreeWidget::~SessionTreeWidget() {
  session_.tree.setObserver(nullptr);
}

QTreeWidgetItem* SessionTreeWidget::itemForKey(std::string_view key) const {
  auto it = items_.find(std::string(key));
  return it == items_.end() ? nullptr : it->second;
}

std::string SessionTreeWidget::keyOf(const QTreeWidgetItem* item) {
  // A null item gives an empty key.
  return item ? toUtf8(item->data(0, kKeyRole).toString()) : std::string();
}

void SessionTreeWidget::mirror(std::string_view parent) {
  // Depth first, so each parent's item exists by the time its children are added.
  for (const TreeNode* node : session_.tree.children(parent)) {
    nodeAdded(*node);
    mirror(node->key);
  }
}

void SessionTreeWidget::showNode(QTreeWidgetItem* item, const TreeNode& node) {
  item->setText(0, toQt(std::string_view(node.text)));
  item->setIcon(0, treeNodeIcon(node));
  QFont font = item->font(0);
  // The font is set only when its boldness differs.
  if (font.bold() != node.bold) {
    font.setBold(node.bold);
    item->setFont(0, font);
  }
  if (node.background) {
    // A tool's colour behind its name: the text takes whichever of black and white reads on it.
    const QColor colour = toQColor(*node.background);
    // With these luma weights, pure blue gives 0.114 and white text, and yellow gives 0.886 and
    // black text.
    const double luminance =
        0.299 * colour.redF() + 0.587 * colour.greenF() + 0.114 * colour.blueF();
    item->setBackground(0, colour);
    item->setForeground(0, luminance < 0.5 ? QColor(Qt::white) : QColor(Qt::black));
  } else {
    // Clearing the roles returns both colours to the palette's.
    item->setData(0, Qt::BackgroundRole, QVariant());
    item->setData(0, Qt::ForegroundRole, QVariant());
  }
  if (item->data(0, kModelExpandedRole).toBool() != node.expanded) {
    item->setData(0, kModelExpandedRole, node.expanded);
    item->setExpanded(node.expanded);
  }
}

void SessionTreeWidget::nodeAdded(const TreeNode& node) {
  Mirroring guard(mirroring_);
  QTreeWidgetItem* parentItem = nullptr;
  if (!node.parent.empty()) {
    parentItem = itemForKey(node.parent);
    // A node whose parent has no item is not shown.
    if (!parentItem) return;
  }
  auto* item = new QTreeWidgetItem();
  // Not editable here; refreshEditableItem gives that flag only to the first top-level item.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  item->setData(0, kKeyRole, toQt(std::string_view(node.key)));
  if (parentItem) {
    parentItem->addChild(item);
  } else {
    addTopLevelItem(item);
  }
  items_[node.key] = item;
  // Expansion needs the item in the tree.
  showNode(item, node);
  // The first top-level item added to an empty tree becomes the editable one.
  if (!parentItem && topLevelItemCount() == 1) refreshEditableItem();
}

void SessionTreeWidget::nodeRemoved(std::string_view key) {
  Mirroring guard(mirroring_);
  auto it = items_.find(std::string(key));
  if (it == items_.end()) return;
  QTreeWidgetItem* item = it->second;
  items_.erase(it);
  // The value box and the pressed item let go of the item before it is deleted, so neither refers
  // to it afterwards.
  if (editedKey_ == key) closeValueBox();
  if (pressedItem_ == item) pressedItem_ = nullptr;
  const bool wasEditable = item == editableItem_;
  if (wasEditable) editableItem_ = nullptr;
  delete item;
  // The new first top-level item, if there is one, gets the editable label.
  if (wasEditable) refreshEditableItem();
}

void SessionTreeWidget::nodeChanged(const TreeNode& node) {
  Mirroring guard(mirroring_);
  if (QTreeWidgetItem* item = itemForKey(node.key)) showNode(item, node);
}

void SessionTreeWidget::cleared() {
  Mirroring guard(mirroring_);
  closeValueBox();
  pressedItem_ = nullptr;
  // The pointers are cleared before clear() deletes every item.
  editableItem_ = nullptr;
  items_.clear();
  clear();
}

// Only the first node's label can be edited: it sets the library's slot count.
void SessionTreeWidget::refreshEditableItem() {
  // Guarded because setFlags emits itemChanged.
  Mirroring guard(mirroring_);
  QTreeWidgetItem* first = topLevelItem(0);
  if (first == editableItem_) return;
  if (editableItem_) editableItem_->setFlags(editableItem_->flags() & ~Qt::ItemIsEditable);
  editableItem_ = first;
  if (first) first->setFlags(first->flags() | Qt::ItemIsEditable);
}

void SessionTreeWidget::mousePressEvent(QMouseEvent* event) {
  pressedButton_ = event->button();
  // The item under the press is kept for the release, which counts as a click only on the same
  // item.
  pressedItem_ = itemAt(event->position().toPoint());
  QTreeWidget::mousePressEvent(event);
}

void SessionTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  QTreeWidgetItem* item = itemAt(pos);
  const Qt::MouseButton button = std::exchange(pressedButton_, Qt::NoButton);
  QTreeWidget::mouseReleaseEvent(event);
  // A click needs the release over the pressed item with the same button that was pressed; both
  // stored values are reset whatever the outcome.
  if (item && item == std::exchange(pressedItem_, nullptr) && button == event->button()) {
    nodeClicked(item, button, pos);
  }
}

void SessionTreeWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // A left double click on a program file node opens it and skips the base handler. Any other
  // double click, including one on the editable first item, goes to the base handler, where that
  // label can be edited.
  if (item && event->button() == Qt::LeftButton && item != editableItem_) {
    if (std::optional<std::string> path =
            selectProgramFileNode(session_.tree, session_.run, session_.channel(), keyOf(item))) {
      pressedItem_ = nullptr;  // the release that ends the double click is no click
      Q_EMIT programFileActivated(toQt(std::string_view(*path)), true);
      return;
    }
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

// The right button is the tree's own: no context menu of a parent widget.
void SessionTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
}

void SessionTreeWidget::setEditingLocked(bool locked) {
  locked_ = locked;
  if (locked) closeValueBox();
}

void SessionTreeWidget::nodeClicked(QTreeWidgetItem* item, Qt::MouseButton button, QPoint pos) {
  // While locked, clicks do nothing.
  if (locked_) return;
  const std::string key = keyOf(item);
  if (button == Qt::LeftButton) {
    if (item == editableItem_) return;
    // One left click may both select a program file and show a gouge, when the key is both.
    if (std::optional<std::string> path =
            selectProgramFileNode(session_.tree, session_.run, session_.channel(), key)) {
      Q_EMIT programFileActivated(toQt(std::string_view(*path)), false);
    }
    if (const std::optional<GougeLine> gouge = gougeOfNode(session_.compare, key)) {
      Q_EMIT gougeActivated(gouge->spot.linePosition, gouge->spot.x, gouge->spot.y, gouge->z);
    }
    return;
  }
  if (button != Qt::RightButton) return;
  // A right click on a stock value opens the box in place. Otherwise any open box closes, and a
  // tool node asks for its menu at the click's screen position.
  if (std::optional<std::string> value = stockValueText(session_.stock.setup, key)) {
    openValueBox(item, key, toQt(std::string_view(*value)), pos);
    return;
  }
  closeValueBox();
  if (std::optional<int> tool = toolNumberOfNode(session_.tree, key)) {
    Q_EMIT toolMenuRequested(*tool, viewport()->mapToGlobal(pos));
  }
}

void SessionTreeWidget::openValueBox(QTreeWidgetItem* item, const std::string& key,
                                     const QString& value, QPoint pos) {
  const QRect row = visualItemRect(item);
  // Wide enough for "-00000.0000" plus 12 pixels. x is clamped so the box stays in the viewport:
  // with a viewport 200 wide and a box 100 wide, a click at 150 gives x 100.
  const int width = valueBox_->fontMetrics().horizontalAdvance(QStringLiteral("-00000.0000")) + 12;
  // At least the row's height, and centred on the row.
  const int height = std::max(row.height(), valueBox_->sizeHint().height());
  const int x = std::clamp(pos.x(), 0, std::max(0, viewport()->width() - width));
  editedKey_ = key;
  valueBox_->setGeometry(x, row.top() + (row.height() - height) / 2, width, height);
  // setText clears the modified flag, so a value that is only opened is not committed when the box
  // loses focus.
  valueBox_->setText(value);
  valueBox_->selectAll();
  valueBox_->show();
  valueBox_->raise();
  valueBox_->setFocus(Qt::OtherFocusReason);
}

void SessionTreeWidget::commitValueBox() {
  // The key is taken first: the commit yields to the event loop, where the box's loss of focus
  // must find nothing left to commit.
  const std::string key = std::exchange(editedKey_, {});
  const std::string text = toUtf8(valueBox_->text());
  valueBox_->hide();
  // An empty key means the box was already committed or closed.
  if (key.empty()) return;
  if (commitStockValueEdit(session_.stock, session_.setup.user, session_.tree, session_.channel(),
                           key, text))
    Q_EMIT stockChanged();
}

void SessionTreeWidget::closeValueBox() {
  // The key is cleared first, so the focus loss caused by hiding finds nothing to commit; focus
  // returns to the tree only if the box was shown.
  editedKey_.clear();
  if (valueBox_->isVisible()) {
    valueBox_->hide();
    setFocus(Qt::OtherFocusReason);
  }
}

bool SessionTreeWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != valueBox_) return QTreeWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int keyCode = static_cast<QKeyEvent*>(event)->key();
    // Enter commits and Escape discards; both keys are consumed, so the tree does not see them.
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
      commitValueBox();
      setFocus(Qt::OtherFocusReason);
      return true;
    }
    if (keyCode == Qt::Key_Escape) {
      closeValueBox();
      return true;
    }
  } else if (event->type() == QEvent::FocusOut && !editedKey_.empty()) {
    // Leaving the box keeps what was typed; a value only looked at does not rebuild the stock
    // (which would throw away what a run has machined).
    if (valueBox_->isModified()) {
      commitValueBox();
    } else {
      editedKey_.clear();
      valueBox_->hide();
    }
  }
  return QTreeWidget::eventFilter(watched, event);
}

void SessionTreeWidget::labelEdited(QTreeWidgetItem* item) {
  // Label changes made while mirroring come from the model itself.
  if (mirroring_ || !item) return;
  const std::string key = keyOf(item);
  const std::string label = toUtf8(item->text(0));
  // Every edited label is written back to the model; only the first node's label, and only while
  // unlocked, goes on to change the slot count.
  session_.tree.setText(key, label);
  if (locked_ || key != firstNodeKey(session_.tree)) return;
  // Listing the tools again rebuilds the tree: not from inside the editor's commit.
  QTimer::singleShot(0, this, [this, label] {
    if (changeSlotCountFromLabel(session_.magazine, session_.setup, session_.stock.setup,
                                 session_.tree, session_.channel(), label))
      Q_EMIT toolListChanged();
  });
}

}  // namespace tarvelo
