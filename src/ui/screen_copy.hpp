#pragma once

#include <QImage>
#include <QString>

#include "base/text_table.hpp"

class QOpenGLWidget;
class QWidget;

namespace tarvelo {

class Dialogs;

// The JPEG quality of the screen copies, on the 0..100 scale.
inline constexpr int kScreenCopyQuality = 75;

// The destination as the operator typed it, with ".jpg" appended when it has no extension.
QString jpegDestination(const QString& chosen);

// The image as a 3-channel JPEG at the copies' quality. False when it cannot be written.
bool saveJpeg(const QImage& image, const QString& path);

// "Copie Ecran": the view's last frame, the destination asked (proposed "CopieEcran.jpg"),
// the overwrite question for a file that exists, the JPEG written. Cancelling or answering No
// stops silently; a failed write is not reported. True when a file was written.
bool copyScreen(QOpenGLWidget& view, Dialogs& dialogs, QWidget* parent,
                const TextTable& texts = defaultTexts());

}  // namespace tarvelo
