// The drawing area of the tool window: the holder, the tool over it, the mouse.

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "drafting/holder_profile.hpp"
#include "ui/drawing_canvas.hpp"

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
  t.RayonCoin = type == 1 ? 5 : type == 3 ? 2 : 0;
  t.DiametreBou = type == 4 ? 3 : 0;
  t.LgCone = type == 4 ? 6 : type == 5 ? 2.9 : 0;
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
    canvas.showToolOverlay(sampleTool(3), sampleHolder());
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
    ToolRecord longer = sampleTool(4);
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
};

}  // namespace tarvelo

QTEST_MAIN(tarvelo::DrawingCanvasTest)
#include "drawing_canvas_test.moc"
