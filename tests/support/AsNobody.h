#pragma once
// Runs as the user "nobody" for a while: CI runs as root, and root may read and write anywhere,
// where a user may not. The tree given becomes nobody's first, so that the user can work in it.
// As any other user it does nothing: that user's view is already the one asked for.
#include <QByteArray>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

class AsNobody {
public:
    static constexpr uid_t kNobody = 65534;

    explicit AsNobody(const QByteArray& tree)
    {
        if (::geteuid() != 0)
            return;
        ::nftw(tree.constData(), [](const char* path, const struct stat*, int, struct FTW*) {
            ::lchown(path, kNobody, kNobody);
            return 0;
        }, 16, FTW_PHYS);
        m_active = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~AsNobody()
    {
        if (m_active) {
            ::seteuid(0);
            ::setegid(0);
        }
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    bool m_active = false;
};
