#pragma once
// Fixture trees on disk, made and removed by bytes: odd names, read-only modes and trees deeper
// than the path limit are all removed again.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testtree {

// Removes a tree without following links, whatever its depth: it walks down with relative
// changes of directory, so no path ever has to fit the limit. The current directory is kept.
inline void RemoveTree(const QByteArray& root)
{
    const int home = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::chmod(root.constData(), 0755);
    if (::chdir(root.constData()) != 0) {
        ::unlink(root.constData());
        if (home >= 0)
            ::close(home);
        return;
    }
    std::vector<QByteArray> down;
    for (;;) {
        DIR* d = ::opendir(".");
        bool descended = false;
        while (d) {
            const dirent* e = ::readdir(d);
            if (!e)
                break;
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = e->d_type;
            struct stat st;
            if (type == DT_UNKNOWN && ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = IFTODT(st.st_mode);
            if (type == DT_DIR) {
                ::fchmodat(::dirfd(d), e->d_name, 0755, 0);
                if (::chdir(e->d_name) == 0) {
                    down.push_back(name);
                    descended = true;
                    break;
                }
            }
            ::unlinkat(::dirfd(d), e->d_name, 0);
        }
        if (d)
            ::closedir(d);
        if (descended)
            continue;
        if (down.empty())
            break;
        if (::chdir("..") != 0)
            break;
        ::rmdir(down.back().constData());
        down.pop_back();
    }
    if (home >= 0) {
        (void)::fchdir(home);
        ::close(home);
    }
    ::rmdir(root.constData());
}

// A fresh folder under the temporary folder, by its canonical path, removed with everything in it.
class TempTree {
public:
    TempTree()
    {
        QByteArray templ = QFile::encodeName(QDir::tempPath()) + "/kv-tree-XXXXXX";
        if (::mkdtemp(templ.data()))
            m_path = QFile::encodeName(QDir(QFile::decodeName(templ)).canonicalPath());
    }
    ~TempTree()
    {
        if (!m_path.isEmpty())
            RemoveTree(m_path);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QByteArray& path() const { return m_path; }
    QString pathText() const { return QFile::decodeName(m_path); }

private:
    QByteArray m_path;
};

} // namespace testtree
