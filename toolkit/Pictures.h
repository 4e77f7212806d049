#pragma once
// The pictures of the layouts: decoded from the embedded resources when first needed, shared by
// every element that shows them, and begun early on the second thread where a window will want
// them. LayoutPicture, LayoutIcon, PrefetchPictures and TakeEarlyPictures are declared in
// Controls.h beside the elements that use them.
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QHash>

namespace Pictures {

// Decodes a picture (an icon file: its image nearest to iconSize), scaled when asked.
QImage LoadPicture(const QString& resource, int iconSize, QSize scaledTo = QSize());

// Decoded pictures by resource, icon size and scaled size.
QHash<QString, QPixmap>& PictureCache();
// Drops the pictures that no element holds any more (the splash's, once it is gone).
void ReleaseUnusedPictures();
QString PictureKey(const QString& resource, int iconSize, QSize scaledTo);
// Starts decoding a picture on the second thread, under the key SharedPicture will ask for.
void QueueDecoding(const QString& resource, int iconSize, QSize scaledTo);
QPixmap SharedPicture(const QString& resource, int iconSize, QSize scaledTo = QSize());
// The size a picture will have, from its header where that is enough.
QSize PictureSize(const QString& resource, int iconSize);
// Keys of pictures begun while the main window was being built.
QStringList& EarlyPictures();

} // namespace Pictures
