// The drawing area of the tool window: the holder, the tool over it, the mouse.

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

#include "drafting/holder_profile.hpp"
#include "ui/drawing_canvas.hpp"
#include "ui/hover.hpp"

namespace tarvelo {

namespace {

// Saves a picture of the canvas when TARVELO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget& widget, const char* name) {
  const QString folder = qEnvironmentVariable("TARVELO_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

HolderRecord sampleHolder() {
  HolderRecord h;
  h.Dec_Z = 40;
  h.points = {{6, 0}, {6, 12}, {14, 20}, {21, 20}, {21, 48}, {25, 48}, {25, 60}, {0, 60}};
  return h;
}

ToolRecord sampleTool(int16_t type) {
  ToolRecord t;
  t.Type = type;
  t.Diametre = 10;
  t.DiametreCorp = 10;
  t.LG_Coupe = 22;
  t.LG = 55;
  t.RayonCoin = type == kToolBall ? 5 : type == kToolTorus ? 2 : 0;
  t.DiametreBou = type == kToolCone ? 3 : 0;
  t.LgCone = type == kToolCone ? 6 : type == kToolDrill ? 2.9 : 0;
  return t;
}

// The colour of the pixel nearest to a drawing point, as painted.
QRgb pixelAt(DrawingCanvas& canvas, Vec2 p) {
  const QImage image = canvas.grab().toImage();
  const ScreenPoint s = canvas.view().toScreen(p);
  return image.pixel(static_cast<int>(s.x), static_cast<int>(s.y)) & 0xFFFFFF;
}

// Near enough to count as that colour: thin lines are smoothed into the white around them.
bool similar(QRgb a, QRgb b) {
  return qAbs(qRed(a) - qRed(b)) < 40 && qAbs(qGreen(a) - qGreen(b)) < 40 &&
         qAbs(qBlue(a) - qBlue(b)) < 40;
}

// Whether a pixel within `reach` of the drawing point has that colour.
bool colourNear(DrawingCanvas& canvas, Vec2 p, QRgb colour, int reach = 2) {
  const QImage image = canvas.grab().toImage();
  const ScreenPoint s = canvas.view().toScreen(p);
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint q(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
      if (image.rect().contains(q) && similar(image.pixel(q), colour)) return true;
    }
  return false;
}

}  // namespace

class DrawingCanvasTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theHolderAndTheToolAreDrawnToScale() {
    DrawingCanvas canvas;
    canvas.resize(420, 520);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.setGrid(true, 10, 10);
    QVERIFY(canvas.loadHolder(sampleHolder()));
    canvas.showToolOverlay(sampleTool(kToolTorus), sampleHolder());
    QVERIFY(canvas.zoomToExtents());
    // The tool's tip, Dec_Z below the holder base, is inside the area.
    const DrawingWindow v = canvas.view().visible();
    QVERIFY(v.y1 < -40 - 2 && v.y2 > 60);
    screenshot(canvas, "drawing_canvas_torus");
    // Holder profile green, on both sides of the axis; the tool's flank in the tool colour.
    QVERIFY(colourNear(canvas, {21, 34}, qRgb(0, 255, 0)));
    QVERIFY(colourNear(canvas, {-21, 34}, qRgb(0, 255, 0)));
    QVERIFY(colourNear(canvas, {5, -30}, qRgb(0xB3, 0x59, 0x00)));
    QVERIFY(colourNear(canvas, {-5, -30}, qRgb(0xB3, 0x59, 0x00)));
    QCOMPARE(pixelAt(canvas, {12, -10}), QRgb(0xFFFFFF));

    // The fields change: the tool is drawn again at its new size.
    ToolRecord longer = sampleTool(kToolCone);
    longer.Diametre = 16;
    canvas.showToolOverlay(longer, sampleHolder());
    QVERIFY(colourNear(canvas, {8, -20}, qRgb(0xB3, 0x59, 0x00)));
    screenshot(canvas, "drawing_canvas_cone");

    // Selected entities are drawn over in grey.
    canvas.drafting().selection.add({"PolyLine", 0});
    canvas.redraw();
    QVERIFY(colourNear(canvas, {21, 34}, qRgb(0x7F, 0x7F, 0x7F)));
    screenshot(canvas, "drawing_canvas_selected");
  }

  void okStoresPolylineZeroAsTyped() {
    DrawingCanvas canvas;
    canvas.resize(300, 300);
    QVERIFY(canvas.loadHolder(sampleHolder()));
    HolderRecord stored;
    stored.Dec_Z = 40;
    QVERIFY(canvas.storeHolder(stored));
    QCOMPARE(stored.points, sampleHolder().points);
  }

  void theWheelZoomsAboutTheCursorAndTheMiddleButtonPans() {
    DrawingCanvas canvas;
    canvas.resize(400, 400);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QVERIFY(canvas.setVisibleWindow({0, 0, 100, 100}));
    const QPointF cursor(100, 300);
    const Vec2 under = canvas.drawingPointAt(cursor);
    QWheelEvent wheel(cursor, canvas.mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&canvas, &wheel);
    QVERIFY(qAbs(canvas.view().visible().width() - 80) < 1e-9);
    QVERIFY(qAbs(canvas.drawingPointAt(cursor).x - under.x) < 1e-9);
    QVERIFY(qAbs(canvas.drawingPointAt(cursor).y - under.y) < 1e-9);

    QSignalSpy pressed(&canvas, &DrawingCanvas::drawingPressed);
    const Vec2 before = canvas.drawingPointAt(QPointF(200, 200));
    QTest::mousePress(&canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(&canvas, QPoint(240, 180));
    QTest::mouseRelease(&canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(240, 180));
    QCOMPARE(pressed.count(), 0);
    // What was under (200, 200) is now under (240, 180).
    const Vec2 after = canvas.drawingPointAt(QPointF(240, 180));
    QVERIFY(qAbs(after.x - before.x) < 1e-9 && qAbs(after.y - before.y) < 1e-9);
  }

  void clicksAreHandedOnInDrawingCoordinates() {
    DrawingCanvas canvas;
    canvas.resize(200, 200);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QVERIFY(canvas.setVisibleWindow({0, 0, 20, 20}));  // 10 pixels a unit, y upwards
    QSignalSpy pressed(&canvas, &DrawingCanvas::drawingPressed);
    QSignalSpy released(&canvas, &DrawingCanvas::drawingReleased);
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(50, 150));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed[0][0].toDouble(), 5.0);
    QCOMPARE(pressed[0][1].toDouble(), 5.0);
    QCOMPARE(pressed[0][2].value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(pressed[0][3].value<Qt::KeyboardModifiers>(),
             Qt::KeyboardModifiers(Qt::ControlModifier));
    QCOMPARE(released.count(), 1);
  }

  void escapeAndDoubleClickClearTheSelection() {
    DrawingCanvas canvas;
    canvas.resize(200, 200);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    LineEntity l;
    l.end = {10, 40, 0, newEntityAttributes()};
    canvas.drafting().main().lines.push_back(l);
    canvas.drafting().selection.add({"Line", 0});
    QSignalSpy cleared(&canvas, &DrawingCanvas::selectionCleared);
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QVERIFY(canvas.drafting().selection.empty());
    canvas.drafting().selection.add({"Line", 0});
    QTest::mouseDClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    QVERIFY(canvas.drafting().selection.empty());
    QCOMPARE(cleared.count(), 2);
    // The double click framed the line: 40 high plus its margins.
    QVERIFY(qAbs(canvas.view().visible().height() - 44.1) < 1e-6);
  }

  void commandButtonsTurnClicksIntoEntities() {
    DrawingCanvas canvas;
    canvas.resize(200, 200);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    QVERIFY(canvas.setVisibleWindow({0, 0, 20, 20}));  // 10 pixels a unit, y upwards
    QSignalSpy captions(&canvas, &DrawingCanvas::captionChanged);
    QSignalSpy edited(&canvas, &DrawingCanvas::drawingEdited);
    QVERIFY(!canvas.startCommand(5));
    QVERIFY(canvas.startCommand(0));  // "Line"
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(50, 150));
    hover(&canvas, QPoint(120, 100));
    QVERIFY(!captions.isEmpty());
    QCOMPARE(captions.last()[0].toString(), QStringLiteral("Coordonnées point -- (12.000,10.000)"));
    QCOMPARE(canvas.commands().overlay().rubber.size(), size_t{2});
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    QCOMPARE(canvas.drafting().main().lines.size(), size_t{1});
    const LineEntity& l = canvas.drafting().main().lines[0];
    QCOMPARE(l.start.x, 5.0f);
    QCOMPARE(l.end.x, 15.0f);
    QCOMPARE(l.end.y, 5.0f);
    QCOMPARE(edited.count(), 1);

    // A line begun and dropped with Escape; Ctrl+Z takes the first one back.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::keyClick(&canvas, Qt::Key_Escape);
    QCOMPARE(canvas.commands().clickCount(), 0);
    QTest::keyClick(&canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(canvas.drafting().main().lines.empty());
    QCOMPARE(edited.count(), 2);
  }

  void aProfileDrawnWithTheCommands() {
    DrawingCanvas canvas;
    canvas.resize(420, 420);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    canvas.setGrid(true, 10, 10);
    QVERIFY(canvas.setVisibleWindow({-10, -10, 70, 70}));  // 5.25 pixels a unit
    auto at = [&](double x, double y) {
      const ScreenPoint s = canvas.view().toScreen({x, y});
      return QPoint(static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y)));
    };
    auto click = [&](double x, double y, Qt::MouseButton button = Qt::LeftButton) {
      hover(&canvas, at(x, y));
      QTest::mouseClick(&canvas, button, Qt::NoModifier, at(x, y));
    };
    canvas.commands().options().snap.grid = true;
    canvas.commands().options().snap.gridX = 5;
    canvas.commands().options().snap.gridY = 5;
    // The holder's profile as a polyline, finished with the right button.
    QVERIFY(canvas.startCommand(1));
    for (Vec2 p : {Vec2{5, 0}, Vec2{5, 15}, Vec2{15, 20}, Vec2{20, 20}, Vec2{20, 45}, Vec2{25, 45},
                   Vec2{25, 60}, Vec2{0, 60}})
      click(p.x + 0.4, p.y - 0.3);  // a little off: the grid snap puts them right
    click(40, 40, Qt::RightButton);
    QCOMPARE(canvas.drafting().main().polylines.size(), size_t{1});
    QCOMPARE(canvas.drafting().main().polylines[0].vertices.size(), size_t{8});
    QCOMPARE(canvas.drafting().main().polylines[0].vertices[2].x, 15.0f);
    // Two chained lines, then a dimension of the shank's height.
    canvas.commands().options().chain = true;
    QVERIFY(canvas.startCommand(0));
    click(40, 0);
    click(55, 0);
    click(55, 15);
    click(55, 15, Qt::RightButton);
    QCOMPARE(canvas.drafting().main().lines.size(), size_t{2});  // the right click adds none
    canvas.commands().options().snap.grid = false;
    QVERIFY(canvas.startCommand(9));
    click(20, 20);
    click(20, 45);
    hover(&canvas, at(35, 32));
    screenshot(canvas, "drawing_canvas_commands_dimension");
    click(35, 32);
    QCOMPARE(canvas.drafting().main().texts.size(), size_t{1});
    QCOMPARE(canvas.drafting().main().texts[0].text, std::string("25.00"));
    // A box selection of the lines on the right.
    QVERIFY(canvas.startCommand(8));
    QTest::mousePress(&canvas, Qt::LeftButton, Qt::NoModifier, at(38, -5));
    QTest::mouseMove(&canvas, at(60, 18));
    QTest::mouseRelease(&canvas, Qt::LeftButton, Qt::NoModifier, at(60, 18));
    QCOMPARE(canvas.drafting().selection.count(), 2);
    hover(&canvas, at(62, 62));
    screenshot(canvas, "drawing_canvas_commands");
    QVERIFY(colourNear(canvas, {47, 0}, qRgb(0x7F, 0x7F, 0x7F)));  // selected: grey
    // New entities are blue; one pixel wide, smoothed over two pixels.
    const QImage image = canvas.grab().toImage();
    const ScreenPoint profile = canvas.view().toScreen({5, 7});
    bool blue = false;
    for (int dx = -2; dx <= 2; ++dx) {
      const QRgb c = image.pixel(static_cast<int>(profile.x) + dx, static_cast<int>(profile.y));
      blue = blue || (qBlue(c) > 200 && qRed(c) < 170 && qGreen(c) < 170);
    }
    QVERIFY(blue);
  }
};

}  // namespace tarvelo

QTEST_MAIN(tarvelo::DrawingCanvasTest)
#include "drawing_canvas_test.moc"
