// The session tree widget: it shows the model node for node, and its clicks act on the session.

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

#include "app/program_analysis.hpp"
#include "app/session.hpp"
#include "app/simulation_tree.hpp"
#include "app/situation.hpp"
#include "app/tool_library.hpp"
#include "ports/memory_ports.hpp"
#include "ui/qt_text.hpp"
#include "ui/session_tree_widget.hpp"

using namespace tarvelo;

namespace {

// A situation file with CRLF lines. It holds a stock section (increment 0.5, Z origin -30, sizes
// 120 by 80 by 30) and a 4-slot library that defines tools 1, 2 and 4. Slot 3 is left empty, and
// the tests check it is shown bold.
const char kSituation[] =
    "[BRUT]\r\nIncrement=0.5\r\nOrigine_Brut_Z=-30\r\nMapping_X=120\r\nMapping_Y=80\r\n"
    "Mapping_Z=30\r\n[LIB_OUTIL]\r\nNom=Petite\r\nNb_Outil=4\r\n[Outil1]\r\nType=3\r\n"
    "Diametre=10\r\nRayonCoin=2\r\nCouleur=33023\r\n[Outil2]\r\nType=5\r\nNom=Foret 8\r\n"
    "Diametre=8\r\nAngleCone=59\r\n[Outil4]\r\nType=1\r\nDiametre=6\r\n";

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Where the model and the widget differ, node by node in the order of the children; "" when
// they agree.
QString difference(const Tree& tree, const SessionTreeWidget& widget, std::string_view parent,
                   QTreeWidgetItem* parentItem) {
  // An empty parent key means the top level, whose items are the widget's top-level items rather
  // than an item's children.
  const auto nodes = tree.children(parent);
  const int count = parentItem ? parentItem->childCount() : widget.topLevelItemCount();
  const QString where = toQt(parent.empty() ? std::string_view("<top>") : parent);
  // Child counts are checked before any child, so the index loop below never runs past either
  // side.
  if (count != static_cast<int>(nodes.size())) {
    return where + QStringLiteral(": %1 items for %2 nodes").arg(count).arg(nodes.size());
  }
  for (int i = 0; i < count; ++i) {
    const TreeNode& node = *nodes[static_cast<size_t>(i)];
    QTreeWidgetItem* item = parentItem ? parentItem->child(i) : widget.topLevelItem(i);
    const QString at = toQt(std::string_view(node.key)) + QStringLiteral(": ");
    // Each item must carry its node's key, and itemForKey must return this very item, so the key
    // index and the item order agree.
    if (SessionTreeWidget::keyOf(item) != node.key) {
      return at + QStringLiteral("item ") + toQt(std::string_view(SessionTreeWidget::keyOf(item)));
    }
    if (widget.itemForKey(node.key) != item) return at + QStringLiteral("not found by key");
    if (item->text(0) != toQt(std::string_view(node.text)))
      return at + QStringLiteral("text ") + item->text(0);
    if (item->font(0).bold() != node.bold) return at + QStringLiteral("bold");
    // An item has an icon exactly when the node's image index is non-zero.
    if (item->icon(0).isNull() != (node.image == 0)) return at + QStringLiteral("image");
    // The background role is set only when the node has a background, and then its colour must
    // equal the node's colour converted by toQColor.
    const QVariant background = item->data(0, Qt::BackgroundRole);
    if (background.isValid() != node.background.has_value() ||
        (node.background && background.value<QBrush>().color() != toQColor(*node.background))) {
      return at + QStringLiteral("background");
    }
    // Only one direction is checked. An expanded node needs an expanded item, but an item may be
    // open while its node is not, because the operator can open items.
    if (node.expanded && !item->isExpanded()) return at + QStringLiteral("not expanded");
    // Depth-first: the first difference found anywhere below is returned and the rest is not
    // compared.
    QString below = difference(tree, widget, node.key, item);
    if (!below.isEmpty()) return below;
  }
  return {};
}

}  // namespace

class SessionTreeTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RecordingUi> ui;
  std::unique_ptr<Session> session;
  std::unique_ptr<SessionTreeWidget> tree;
  std::unique_ptr<QTemporaryDir> folder;

  QString situationPath() const { return toQt(session->setup.CheminSituation); }
  QString mismatch() const { return difference(session->tree, *tree, "", nullptr); }

  // Returns a null point when the key has no item. Scrolling first keeps visualItemRect inside the
  // viewport, so the click lands on the item.
  QPoint centre(std::string_view key) {
    QTreeWidgetItem* item = tree->itemForKey(key);
    if (!item) return {};
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
  }
  void click(std::string_view key, Qt::MouseButton button) {
    // Mouse events go to the viewport, whose coordinates visualItemRect uses.
    QTest::mouseClick(tree->viewport(), button, {}, centre(key));
  }
  // The stock value box opened on `key`, the text typed in place of its value, then `finish`.
  void editStockValue(std::string_view key, const QString& typed, int finish) {
    // A right click on a stock value node opens the value box. The finishing key is passed as an
    // int and cast back to a Qt key.
    click(key, Qt::RightButton);
    QTest::keyClicks(tree->valueBox(), typed);
    QTest::keyClick(tree->valueBox(), static_cast<Qt::Key>(finish));
  }

 private Q_SLOTS:
  // Each test writes Base.dat into a fresh folder, loads the session from it and only then builds
  // the widget, so the widget starts from a filled model.
  void init() {
    folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("Base.dat"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kSituation);
    file.close();
    ui = std::make_unique<RecordingUi>();
    session = std::make_unique<Session>(*ui);
    session->setup.CheminSituation = toPath(path);
    Charger_Situation(*session, session->setup.CheminSituation);
    tree = std::make_unique<SessionTreeWidget>(*session);
    tree->resize(400, 600);
    tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(tree.get()));
    // Focus moves (and the value box loses it) only in the active window.
    tree->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(tree.get()));
  }
  void cleanup() {
    // The widget is destroyed before the session it was built on. The folder and ui are replaced
    // by the next init.
    tree.reset();
    session.reset();
  }

  // The widget shows the model as it is when made, and follows every kind of change after.
  void mirrorsTheModel() {
    QCOMPARE(mismatch(), QString());
    QVERIFY(tree->itemForKey("LIB")->isExpanded());
    QVERIFY(tree->itemForKey("Outil_3")->font(0).bold());  // an empty slot

    // Setting tool 1's colour to 0x00FF00 must reach the widget as a green background on Outil_1.
    changeToolColour(session->magazine, session->tree, session->setup.CheminSituation,
                     session->channel(), 1, 0x00FF00);
    QCOMPARE(tree->itemForKey("Outil_1")->background(0).color(), QColor(0, 255, 0));

    // A run from the file hangs its file node, then events: the simulation layout replaces all.
    session->run.FichierIso = "piece.nc";
    session->run.CleFichier = "Fichier_20";
    addProgramFileNode(session->tree, session->run, session->setup.texts);
    QCOMPARE(mismatch(), QString());
    // Three assignment events are added one by one, each hung under the file's event group, which
    // gives the count of 3 checked below.
    for (int i = 1; i <= 3; ++i) {
      Ajouter_Evenement(*session, EventKind::Assignment, "L1=" + std::to_string(i), {}, "L1=1",
                        false, 0, "");
      AddLatestEvent(session->tree, session->run, session->interp, session->setup.texts,
                     EventKind::Assignment);
    }
    QCOMPARE(tree->itemForKey("Event_Fichier_20")->childCount(), 3);
    // Removing the file node also removes its descendants from the widget, event items included.
    session->tree.remove("Fichier_20");
    QVERIFY(!tree->itemForKey("Pt_Event_2"));
    QCOMPARE(mismatch(), QString());

    session->interp.ToolChangeList.push_back({"T1 - (F)", 1, "T1 M6", 1});
    // Rebuilding the whole tree for the simulation still leaves the widget identical to the model,
    // with the situation path as the first top-level text.
    BuildSimulationTree(session->tree, session->run, session->setup, session->part,
                        session->interp);
    QCOMPARE(mismatch(), QString());
    QCOMPARE(tree->topLevelItem(0)->text(0), toQt(session->setup.CheminSituation));
    QVERIFY(tree->itemForKey("MACHINE")->font(0).bold());

    // What the operator opened stays open when the model changes the node's text.
    tree->itemForKey("ZONE")->setExpanded(true);
    session->tree.setText("ZONE", "Zone");
    QVERIFY(tree->itemForKey("ZONE")->isExpanded());
    // A collapse made in the model does reach the widget, unlike the one-way rule for opening.
    session->tree.setExpanded("MACHINE", false);
    QVERIFY(!tree->itemForKey("MACHINE")->isExpanded());

    session->tree.clear();
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(!tree->itemForKey("MACHINE"));

    // A widget made after the model was filled shows it too, and leaves the model when it goes.
    Charger_Situation(*session, session->setup.CheminSituation);
    // A new widget built on an already filled model shows it at once. Adding a node after that
    // widget is destroyed checks that it no longer listens to the model.
    tree = std::make_unique<SessionTreeWidget>(*session);
    QCOMPARE(mismatch(), QString());
    tree.reset();
    session->tree.add("", "after", "after", 1);
  }

  // Value nodes show their loaded value in the box. Group nodes (library, stock, tool) have an
  // empty expected text, meaning no box opens.
  void rightClickOnAStockValueOpensTheBox_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("grid step") << "Increment"
                               << "0.5";
    QTest::newRow("length") << "X_Maxi"
                            << "120";
    QTest::newRow("origin") << "ORIGINE_Z"
                            << "-30";
    QTest::newRow("library") << "LIB"
                             << "";
    QTest::newRow("stock") << "BRUT"
                           << "";
    QTest::newRow("tool") << "Outil_1"
                          << "";
  }
  void rightClickOnAStockValueOpensTheBox() {
    QFETCH(QString, key);
    QFETCH(QString, shown);
    click(toUtf8(key), Qt::RightButton);
    QLineEdit* box = tree->valueBox();
    QCOMPARE(box->isVisible(), !shown.isEmpty());
    if (shown.isEmpty()) {
      // When no box opens, no stock key is recorded as being edited.
      QCOMPARE(tree->editedStockKey(), std::string());
      return;
    }
    QCOMPARE(box->text(), shown);
    QCOMPARE(tree->editedStockKey(), toUtf8(key));
    // Over its node.
    QVERIFY(box->geometry().intersects(tree->visualItemRect(tree->itemForKey(toUtf8(key)))));
  }

  void enterCommitsEscCancelsLeavingKeepsWhatWasTyped() {
    // Counts the commits of a stock value, one emission per accepted edit.
    QSignalSpy changed(tree.get(), &SessionTreeWidget::stockChanged);

    // Return commits 1 to both the stock setup and its grid, and relabels the node with the new
    // value.
    editStockValue("Increment", "1", Qt::Key_Return);
    QVERIFY(!tree->valueBox()->isVisible());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(session->stock.setup.increment, 1.0);
    QCOMPARE(session->stock.grid.increment, 1.0);
    QCOMPARE(tree->itemForKey("Increment")->text(0), QStringLiteral("Incrément :1"));

    editStockValue("Y_Maxi", "0", Qt::Key_Enter);  // 0 is no length: the default one
    QCOMPARE(changed.count(), 2);
    // The typed 0 falls back to 100.
    QCOMPARE(session->stock.setup.lengthY, 100.0);
    QCOMPARE(session->stock.grid.lengthY, 100.0);

    // Escape discards the typed 55: no signal, and the height stays at the 30 loaded from the
    // file.
    editStockValue("Z_Maxi", "55", Qt::Key_Escape);
    QVERIFY(!tree->valueBox()->isVisible());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(session->stock.setup.heightZ, 30.0);

    // Opened and left untouched: the machined stock is not rebuilt.
    click("X_Maxi", Qt::RightButton);
    const auto statuses = ui->statusHistory.size();
    // Leaving an untouched box emits nothing and adds no status message, so the stock is not
    // rebuilt.
    click("LIB", Qt::LeftButton);
    QVERIFY(!tree->valueBox()->isVisible());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(ui->statusHistory.size(), statuses);

    // Typed and left for another node: kept.
    click("ORIGINE_X", Qt::RightButton);
    QTest::keyClicks(tree->valueBox(), "-7.5");
    click("LIB", Qt::LeftButton);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(session->stock.setup.origin.x, -7.5);
    QCOMPARE(tree->itemForKey("ORIGINE_X")->text(0), QStringLiteral("Origine (X) :-7.5"));
  }

  void rightClickOnAToolAsksForTheToolsMenu() {
    QSignalSpy menu(tree.get(), &SessionTreeWidget::toolMenuRequested);
    // Slots 1 and 4 hold tools. takeFirst empties the spy, so the count is 1 again on each pass
    // and the argument is the slot number.
    for (int n : {1, 4}) {
      const std::string key = "Outil_" + std::to_string(n);
      click(key, Qt::RightButton);
      QCOMPARE(menu.count(), 1);
      QCOMPARE(menu.takeFirst().at(0).toInt(), n);
    }
    // Neither a right click on the library nor a left click on a tool asks for the tools menu.
    click("LIB", Qt::RightButton);
    click("Outil_2", Qt::LeftButton);
    QCOMPARE(menu.count(), 0);
  }

  void aClickOnAListedProgramMakesItCurrent() {
    const QString program = folder->filePath(QStringLiteral("piece.nc"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("G0 X0\r\n");
    file.close();
    // The program is listed under its own key. The current file and key are then cleared, so the
    // click below has to set them again.
    noteOpenedProgram(session->run, session->tree, toPath(program));
    const std::string key = session->run.CleFichier;
    addProgramFileNode(session->tree, session->run, session->setup.texts);
    session->run.FichierIso.clear();
    session->run.CleFichier.clear();
    QSignalSpy activated(tree.get(), &SessionTreeWidget::programFileActivated);

    click("Outil_" + key, Qt::LeftButton);  // a group under the file is no file
    QCOMPARE(activated.count(), 0);

    // A single click emits the path with false, makes it the current program under the same key,
    // and sets the caption to "Tarvelo " plus the path.
    click(key, Qt::LeftButton);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), program);
    QCOMPARE(activated.at(0).at(1).toBool(), false);
    QCOMPARE(toQt(std::string_view(session->run.FichierIso)), program);
    QCOMPARE(session->run.CleFichier, key);
    QCOMPARE(toQt(std::string_view(ui->caption)), QStringLiteral("Tarvelo ") + program);

    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre(key));
    // The double click's first press also counts as a click, so at least two emissions arrive, and
    // the last carries true.
    QVERIFY(activated.count() >= 2);
    QCOMPARE(activated.last().at(1).toBool(), true);
  }

  // Editing the first top-level label with F2: "0" only changes the node's text, while "6" becomes
  // the slot count written to the file and announced by toolListChanged.
  void theFirstLabelSetsTheSlotCount() {
    QSignalSpy listed(tree.get(), &SessionTreeWidget::toolListChanged);
    const QByteArray before = fileBytes(situationPath());
    const auto editFirstLabel = [&](const QString& text) {
      QTreeWidgetItem* first = tree->topLevelItem(0);
      tree->setCurrentItem(first);
      QTest::keyClick(tree.get(), Qt::Key_F2);
      // The inline label editor is whatever has focus after F2, and it must not be the stock value
      // box.
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(editor);
      QVERIFY(editor != tree->valueBox());
      editor->selectAll();
      QTest::keyClicks(editor, text);
      QTest::keyClick(editor, Qt::Key_Return);
      // Processing pending events lets the edit's commit be handled before the checks.
      QCoreApplication::processEvents();
    };

    editFirstLabel(QStringLiteral("0"));
    QCOMPARE(fileBytes(situationPath()), before);
    QCOMPARE(listed.count(), 0);
    QCOMPARE(session->tree.find("BRUT")->text, std::string("0"));

    // No other node takes an editor.
    tree->setCurrentItem(tree->itemForKey("LIB"));
    QTest::keyClick(tree.get(), Qt::Key_F2);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));

    editFirstLabel(QStringLiteral("6"));
    // QTRY keeps waiting for the signal, which may arrive only after further events.
    QTRY_COMPARE(listed.count(), 1);
    QVERIFY(fileBytes(situationPath()).contains("Nb_Outil=6"));
    // The library label now states 6 slots, and the whole tree still mirrors the model.
    QCOMPARE(tree->itemForKey("LIB")->text(0), QStringLiteral("Bibliothèque outil 6 Outil(s)"));
    QCOMPARE(mismatch(), QString());
  }
};

QTEST_MAIN(SessionTreeTest)
#include "session_tree_test.moc"
