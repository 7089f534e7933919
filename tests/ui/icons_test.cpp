// The drawn icons: one for every toolbar key and tree image, each painted at its own sizes and
// none a copy of another. With TARVELO_WRITE_ICONS set, also writes the contact sheet
// docs/screenshots/icons.png and the application icon packaging/tarvelo-256.png.

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <set>
#include <vector>

#include "ports/tree.hpp"
#include "ui/icons.hpp"
#include "ui/qt_text.hpp"

using namespace tarvelo;

namespace {

// The tree images the core hands out, as listed by its layouts.
const int kUsedTreeImages[] = {1,  2,  3,  4,  5,  6,  7,  8,  12, 13, 14, 15, 16, 17, 18,
                               19, 20, 21, 22, 23, 24, 31, 32, 33, 34, 35, 36, 37, 38};

// Renders the icon at a square size and converts it to ARGB32, so qAlpha reads real alpha on every
// pixel and two renderings compare pixel by pixel whatever format the pixmap came in.
QImage at(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the picture are not transparent.
int inked(const QImage& image) {
  // Any alpha above zero counts, so faint anti-aliased edges are ink too; a 16 x 16 image yields 0
  // to 256.
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      count += qAlpha(image.pixel(x, y)) > 0;
  return count;
}

// An icon with the label used in failure messages, in the duplicate report and under its picture
// on the contact sheet.
struct Entry {
  QString name;
  QIcon icon;
};

// Builds one list in a fixed order: the toolbar keys, the listed tree images, the nodes below and
// the application icon. Both checks and the contact sheet walk this list, so anything added here
// is tested for ink and for uniqueness.
std::vector<Entry> everyIcon() {
  std::vector<Entry> out;
  for (std::string_view key : toolbarIconKeys())
    out.push_back({toQt(key), toolbarIcon(key)});
  for (int index : kUsedTreeImages)
    out.push_back({QString::number(index), treeImage(index)});
  // The nodes whose picture depends on where they hang.
  const std::pair<const char*, TreeNode> nodes[] = {
      {"tool collision", {"L-Fichier_3-12", "", 5, false, {}, "Event_Fichier_3", false}},
      {"holder collision", {"L-Fichier_3PO1-12", "", 6, false, {}, "Event_Fichier_3", false}},
      {"program file", {"Fichier_3", "", 2, false, {}, "FICHIER", false}},
      {"library", {"LIB", "", 1, false, {}, "", false}},
      {"empty slot", {"Outil_2", "", 1, false, {}, "LIB", false}},
  };
  // Labels name the case rather than the key, so a clash reads as, for example, "tool
  // collision=holder collision".
  for (const auto& [name, node] : nodes)
    out.push_back({QString::fromLatin1(name), treeNodeIcon(node)});
  // The application icon is in the list too, so it must also differ from every other icon.
  out.push_back({QStringLiteral("app"), applicationIcon()});
  return out;
}

// Six cells per row, each 150 x 36, each showing the 16 and 24 pixel renderings side by side with
// the name to their right.
void writeContactSheet(const std::vector<Entry>& icons, const QString& path) {
  const int columns = 6, cellW = 150, cellH = 36;
  // Rounds up so a partly filled last row still gets cells: 70 icons give (70 + 5) / 6 = 12 rows.
  const int rows = (static_cast<int>(icons.size()) + columns - 1) / columns;
  QImage sheet(columns * cellW, rows * cellH, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  for (size_t i = 0; i < icons.size(); ++i) {
    // Cell i sits at column i % 6 and row i / 6; i = 7 lands at x 150, y 36.
    const int x = static_cast<int>(i % columns) * cellW, y = static_cast<int>(i / columns) * cellH;
    // Offsets 10 and 6 centre both renderings in the 36 pixel cell: (36 - 16) / 2 = 10 and (36 -
    // 24) / 2 = 6.
    painter.drawPixmap(x + 4, y + 10, icons[i].icon.pixmap(16, 16));
    painter.drawPixmap(x + 24, y + 6, icons[i].icon.pixmap(24, 24));
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 52, y, cellW - 54, cellH), Qt::AlignVCenter, icons[i].name);
  }
  painter.end();
  // Creates the target folder first, since saving into a folder that does not exist fails.
  QDir().mkpath(QFileInfo(path).path());
  sheet.save(path);
}

}  // namespace

class IconsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each entry, at both toolbar sizes, must render at exactly that size and hold more ink than one
  // row's worth, yet leave some pixels transparent.
  void everyKeyAndImageHasAPaintedIcon() {
    for (const Entry& e : everyIcon()) {
      QVERIFY2(!e.icon.isNull(), qPrintable(e.name));
      for (int size : {16, 24}) {
        const QImage image = at(e.icon, size);
        QCOMPARE(image.size(), QSize(size, size));
        // Drawn, not a blot: some ink, some background.
        const int ink = inked(image);
        // At 16 pixels this allows 17 to 255 inked pixels, so both a near-empty square and a fully
        // filled one fail.
        QVERIFY2(ink > size && ink < size * size,
                 qPrintable(e.name + QStringLiteral(": %1 pixels at %2").arg(ink).arg(size)));
      }
    }
    // Lookups outside the known sets give a null icon: an unknown key, image 0 and the index one
    // past kTreeImageCount.
    QVERIFY(toolbarIcon("Nothing").isNull());
    QVERIFY(treeImage(0).isNull());
    QVERIFY(treeImage(kTreeImageCount + 1).isNull());
    // Every index from 1 to kTreeImageCount must have an icon, including the ones kUsedTreeImages
    // leaves out.
    for (int index = 1; index <= kTreeImageCount; ++index)
      QVERIFY(!treeImage(index).isNull());
    QCOMPARE(applicationIcon().pixmap(256, 256).size(), QSize(256, 256));
  }

  // Each pair is compared once, with j starting after i. All clashes are collected first, so a
  // single failure lists every one of them.
  void noTwoIconsLookTheSame() {
    const std::vector<Entry> icons = everyIcon();
    QStringList alike;
    for (size_t i = 0; i < icons.size(); ++i) {
      const QImage a = at(icons[i].icon, 16);
      for (size_t j = i + 1; j < icons.size(); ++j) {
        if (a == at(icons[j].icon, 16)) alike << icons[i].name + "=" + icons[j].name;
      }
    }
    QCOMPARE(alike.join(' '), QString());
  }

  void writeFilesOnRequest() {
    // Writing into the source tree happens only on request; ordinary runs skip this.
    if (qEnvironmentVariableIsEmpty("TARVELO_WRITE_ICONS")) QSKIP("TARVELO_WRITE_ICONS not set");
    const QString source = QStringLiteral(TARVELO_SOURCE_DIR);
    writeContactSheet(everyIcon(), source + "/docs/screenshots/icons.png");
    // The 256 pixel rendering is saved as the packaging icon, and a failed save fails the test.
    QVERIFY(applicationIcon().pixmap(256, 256).save(source + "/packaging/tarvelo-256.png"));
  }
};

QTEST_MAIN(IconsTest)
#include "icons_test.moc"
