// The floor of a single-thread walk: what the kernel makes a tree walk cost, with nothing added.
//   floor_walk DIR MASK
// openat + getdents64 with a 64 KiB buffer, the entry's type from d_type only (no status call),
// fnmatch per name, every match's full path appended to one buffer, no sort. Prints the count.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char* out;
static size_t outLength, outCapacity;
static long found;
static const char* mask;

static void Append(const char* path, size_t pathLength, const char* name, size_t nameLength)
{
    if (outLength + pathLength + nameLength + 1 > outCapacity) {
        outCapacity = (outCapacity + pathLength + nameLength + 1) * 2;
        out = realloc(out, outCapacity);
        if (!out)
            exit(1);
    }
    memcpy(out + outLength, path, pathLength);
    memcpy(out + outLength + pathLength, name, nameLength);
    outLength += pathLength + nameLength;
    out[outLength++] = '\n';
}

// `path` holds the folder's path ending in "/", in a buffer of PATH_MAX bytes.
static void Walk(int fd, char* path, size_t pathLength)
{
    char* buf = malloc(65536);
    if (!buf)
        exit(1);
    for (;;) {
        const ssize_t got = getdents64(fd, buf, 65536);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            struct dirent64* e = (struct dirent64*)(buf + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (e->d_type == DT_DIR) {
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                const size_t length = strlen(name);
                if (pathLength + length + 2 > 4096)
                    continue;
                const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0)
                    continue;
                memcpy(path + pathLength, name, length);
                path[pathLength + length] = '/';
                Walk(sub, path, pathLength + length + 1);
            } else if (e->d_type == DT_REG && fnmatch(mask, name, FNM_CASEFOLD) == 0) {
                Append(path, pathLength, name, strlen(name));
                ++found;
            }
        }
    }
    free(buf);
    close(fd);
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: floor_walk DIR MASK\n");
        return 2;
    }
    mask = argv[2];
    char path[4096];
    size_t length = strlen(argv[1]);
    if (length + 2 > sizeof path)
        return 2;
    memcpy(path, argv[1], length);
    if (length == 0 || path[length - 1] != '/')
        path[length++] = '/';
    const int fd = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    Walk(fd, path, length);
    printf("%ld\n", found);
    return 0;
}
