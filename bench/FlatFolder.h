#pragma once
// The benchmarks' generated folders are flat: files only, removed with the folder afterwards.
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>

inline void RemoveFlatFolder(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    while (d) {
        dirent* e = readdir(d);
        if (!e)
            break;
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    if (d)
        closedir(d);
    rmdir(dir.c_str());
}
