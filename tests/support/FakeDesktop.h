#pragma once
// A throw-away desktop for tests: HOME and the XDG variables point into a fresh temporary tree.
//
// Construct it before anything reads those variables. GLib caches the user and system folders
// on first use, so the simplest way is one static instance per test program:
//     static FakeDesktop desktop;
// The tree (all names relative to Root()):
//   home/                      HOME; .config/user-dirs.dirs names the two folders below
//   home/Стільниця/            desktop: "readme.txt", ".прихований", folder "Проєкти"
//   home/Документи/            documents: "звіт 9.txt", "звіт 10.txt", "Звіт 100.txt", folder "Архів"
//   home/.local/share/Trash/   files/ with info/*.trashinfo: "a.txt" (valid, original
//                              /home/user/Листи/лист.txt, deleted 2024-03-05T10:20:30),
//                              "broken.bin" (info is not a trash info), "orphan.dat" (no info),
//                              folder "old" (valid info); info/ghost.trashinfo has no file
//   home/.local/share/recently-used.xbel   the two report files of Документи (10 used last)
//                                          and a file that no longer exists
//   usr/share/applications/    desktop entries "kvtest-*.desktop" (first of XDG_DATA_DIRS; the
//                              system's folders follow, so real entries may show as well)
//   etc/xdg/autostart/         "kvtest-agent.desktop" (first of XDG_CONFIG_DIRS)
//   run/                       XDG_RUNTIME_DIR (0700); gvfs/ holds "smb-share:server=nas,share=docs"
//   bin/kvtest-viewer          the desktop's program for text/plain (kvtest-viewer.desktop, hidden
//                              from menus, default by home/.config/mimeapps.list): it appends the
//                              path of each file it opens to viewer.log
// The destructor puts the variables back and removes the tree.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

class FakeDesktop {
public:
    FakeDesktop();
    ~FakeDesktop();
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;

    QString Root() const;
    QString Path(const QString& relative) const { return Root() + u'/' + relative; }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString Desktop() const { return Path(QStringLiteral("home/Стільниця")); }
    QString Documents() const { return Path(QStringLiteral("home/Документи")); }
    QString Trash() const { return Path(QStringLiteral("home/.local/share/Trash")); }
    QString RecentFile() const { return Path(QStringLiteral("home/.local/share/recently-used.xbel")); }
    QString Applications() const { return Path(QStringLiteral("usr/share/applications")); }
    QString Autostart() const { return Path(QStringLiteral("etc/xdg/autostart")); }
    QString RuntimeDir() const { return Path(QStringLiteral("run")); }
    QString ViewerLog() const { return Path(QStringLiteral("viewer.log")); }
    // The files the text program was started for, in order.
    QStringList ViewerOpened() const;

    // Writes a file, making its folders; a relative path is taken from Root().
    void Write(const QString& path, const QByteArray& data) const;
    // A fresh numbered folder under Root()/group holding the given files, each with its own name
    // as its text ("name/" makes a folder).
    QString Folder(const QString& group, const QStringList& names) const;
    // The recently-used.xbel as the tree has it at start (for tests that spoil it and restore).
    QByteArray DefaultRecent() const;

private:
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved; // name -> (was set, value)
};
