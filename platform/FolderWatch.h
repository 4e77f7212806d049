#pragma once
// Follows changes in a few folders through inotify and reports them coalesced: a burst of any
// size gives one Changed() once the folders have been quiet for a moment, and a change that never
// stops still gives one at least every so often.
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <vector>

class QSocketNotifier;

namespace platform {

struct WatchTarget {
    QByteArray folder; // path bytes
    QByteArray name;   // empty: any entry of the folder; else only this one (a file replaced by rename)
    bool operator==(const WatchTarget&) const = default;
};

class FolderWatch : public QObject {
    Q_OBJECT
public:
    explicit FolderWatch(QObject* parent = nullptr);
    ~FolderWatch() override;

    // Replaces what is followed. A folder that does not exist (yet) is followed through its
    // nearest parent that does, for the creation of the missing step; calling again once it is
    // there follows the folder itself. Changes already noticed stay pending.
    void Watch(const std::vector<WatchTarget>& targets);
    void Stop();
    // How many of the targets are followed now.
    int Watched() const;

    // quietMs after the last change, at most capMs after the first one not yet reported.
    void SetDelays(int quietMs, int capMs);
    bool Pending() const { return m_quiet.isActive(); }
    // Forgets the changes noticed so far (the owner has just read everything anyway).
    void Discard();

signals:
    void Changed();

private:
    void ReadEvents();
    void Note();
    void Fire();

    struct Watch_ {
        int wd;
        WatchTarget target;
    };
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<Watch_> m_watches;
    QTimer m_quiet;
    QTimer m_cap;
    int m_capMs = 1000;
};

} // namespace platform
