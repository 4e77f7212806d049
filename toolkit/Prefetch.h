#pragma once
// A second thread that does, while the first one builds and shows the first windows, work they
// will need: the font configuration and the pictures of a window about to be painted.
// The first thread takes a picture the second one has not begun itself and waits for one it is
// decoding, so nothing is ever decoded twice or waited for longer than decoding it would take.
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Prefetch {

// Loads the font configuration. Call before the application object exists; FontsReady() must
// be called before the first font is used (a font used sooner costs a second loading, no more).
void StartFontConfiguration();
// Waits for the font configuration, decoding queued pictures meanwhile, then lets the second
// thread fill Qt's font list.
void FontsReady();

// Queues a picture under the key its user will ask for.
void QueuePicture(const QString& key, std::function<QImage()> decode);
// The picture queued under key (decoded here if the second thread has not begun it), or
// nothing when none was queued.
std::optional<QImage> TakePicture(const QString& key);
// Drops the pictures queued under these keys that nobody took (one being decoded ends unused).
void Drop(const QStringList& keys);
// Pictures queued and not yet taken.
int Pending();

// Lets the running job end and stops the thread; queued pictures are dropped.
void Finish();

} // namespace Prefetch
