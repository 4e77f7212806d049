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

// Decodes a picture (an icon file: its image nearest to iconSize), scaled when asked. Above a
// pixel ratio of 1 a picture with a double-size variant (Qt's name@2x.ext) is drawn from that
// variant, at ratio times the size in device pixels, and carries the ratio; at 1 the variant is
// never read.
QImage LoadPicture(const QString& resource, int iconSize, QSize scaledTo = QSize(), qreal ratio = 1);
// The copy of a picture the build stored ready to draw (":/art.shown/NAME.bmp", the checksum of
// the file it was made from in its header's reserved bytes), drawn in place; null where there is
// none or it was made from another file.
QImage StoredCopy(const QString& resource, const QString& stored);
// A picture as a pixmap: stored pixels of three bytes a pixel stay as they are, drawn in place
// (made four, they would be a copy in memory); any other is made ready to draw as Qt does.
QPixmap ToPixmap(QImage image);
// The double-size variant of a picture, or an empty string where there is none.
QString DoubleSizeVariant(const QString& resource);

// Decoded pictures by resource, icon size and scaled size.
QHash<QString, QPixmap>& PictureCache();
// Drops the pictures that no element holds any more (the splash's, once it is gone).
void ReleaseUnusedPictures();
QString PictureKey(const QString& resource, int iconSize, QSize scaledTo, qreal ratio = 1);
// Starts decoding a picture on the second thread, under the key SharedPicture will ask for.
void QueueDecoding(const QString& resource, int iconSize, QSize scaledTo, qreal ratio = 1);
QPixmap SharedPicture(const QString& resource, int iconSize, QSize scaledTo = QSize(), qreal ratio = 1);
// The sizes of a picture of the resources as listed beside its folder (":/art.sizes" for
// ":/art/"): an icon's images in file order, else its one size; empty where it is not listed.
QList<QSize> ListedSizes(const QString& resource);
// The size a picture will have: listed, else from its header where that is enough.
QSize PictureSize(const QString& resource, int iconSize);
// Keys of pictures begun while the main window was being built.
QStringList& EarlyPictures();

} // namespace Pictures
