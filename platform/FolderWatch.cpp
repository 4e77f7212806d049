#include "FolderWatch.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// Entries coming, going, renamed, or written and closed; attribute changes (mode, times).
// Writes in progress (IN_MODIFY) are left out: a download would re-read the folder all the time.
constexpr std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(150);
    m_cap.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &FolderWatch::Fire);
    connect(&m_cap, &QTimer::timeout, this, &FolderWatch::Fire);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FolderWatch::SetDelays(int quietMs, int capMs)
{
    m_quiet.setInterval(quietMs);
    m_capMs = capMs;
}

void FolderWatch::Watch(const std::vector<WatchTarget>& targets)
{
    if (m_fd < 0 && !targets.empty()) {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            return; // no inotify (or out of instances): the list is refreshed by hand only
        m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::ReadEvents);
    }
    std::vector<Watch_> now;
    for (const WatchTarget& t : targets) {
        if (t.folder.isEmpty() || m_fd < 0)
            continue;
        // Adding a folder already followed gives its old descriptor back: nothing is missed.
        WatchTarget at = t;
        int wd = ::inotify_add_watch(m_fd, at.folder.constData(), kMask);
        while (wd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            const qsizetype slash = at.folder.lastIndexOf('/');
            if (slash < 0 || at.folder.size() <= 1)
                break;
            at.name = at.folder.mid(slash + 1);
            at.folder = slash == 0 ? QByteArray("/") : at.folder.left(slash);
            if (at.name.isEmpty())
                continue; // a trailing "/"
            wd = ::inotify_add_watch(m_fd, at.folder.constData(), kMask);
        }
        if (wd >= 0)
            now.push_back({wd, at});
    }
    for (const Watch_& old : m_watches) {
        const bool kept = std::any_of(now.begin(), now.end(), [&](const Watch_& w) { return w.wd == old.wd; });
        if (!kept)
            ::inotify_rm_watch(m_fd, old.wd);
    }
    m_watches = std::move(now);
}

void FolderWatch::Stop()
{
    Watch({});
    Discard();
}

int FolderWatch::Watched() const { return int(m_watches.size()); }

void FolderWatch::Discard()
{
    m_quiet.stop();
    m_cap.stop();
}

void FolderWatch::ReadEvents()
{
    alignas(inotify_event) char buf[64 * 1024];
    bool relevant = false;
    // Everything queued is read at once, so that a burst is one batch.
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                relevant = true; // events were lost: only a fresh reading tells what changed
                continue;
            }
            const QByteArray name = e->len ? QByteArray(e->name, qsizetype(::strnlen(e->name, e->len))) : QByteArray();
            bool gone = false;
            for (const Watch_& w : m_watches) {
                if (w.wd != e->wd)
                    continue;
                if (e->mask & IN_IGNORED)
                    gone = true; // the folder itself went away
                if (w.target.name.isEmpty() || w.target.name == name || (e->mask & IN_IGNORED))
                    relevant = true;
            }
            if (gone) {
                m_watches.erase(std::remove_if(m_watches.begin(), m_watches.end(), [&](const Watch_& w) { return w.wd == e->wd; }),
                                m_watches.end());
            }
        }
    }
    if (relevant)
        Note();
}

void FolderWatch::Note()
{
    m_quiet.start();
    if (!m_cap.isActive())
        m_cap.start(m_capMs);
}

void FolderWatch::Fire()
{
    Discard();
    emit Changed();
}

} // namespace platform
