#pragma once
// The fifteen destinations of the main window: what each shows and which controls choose it.
#include <QString>

#include <array>

enum class TGroup;

struct Destination {
    TGroup Group;
    // Root handed to the list view: a special-folder name or a path. This platform's value
    // and the value of a Windows build stand side by side.
    const char* RootHost;
    const char* RootWindows;
    const char* IconImage; // element of the icon panel
    const char* PathTextHost;
    const char* PathTextWindows;
    const char* IconCaption;
    const char* Button;      // speed button in its group box
    int Column, Row;         // its cell in the group box's grid
    const char* Caption;     // of button and menu item
    const char* Hint;
    const char* MenuItem;
    int MenuPosition;        // counted from 1 in PopupMenu1

    QString Root() const;
    QString PathText() const;
};

extern const std::array<Destination, 15> Destinations;

// Tests move the fixed system folders under a fake root; empty restores "/".
void SetSystemFolderPrefix(const QString& prefix);
