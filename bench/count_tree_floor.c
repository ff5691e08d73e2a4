/* The floor for a count over a folder tree: the least a program must do to
 * count the matching files' pages. It walks the tree once with readdir (the
 * entry type from the listing, no stat for plain entries), and reads every
 * file whose name ends in "ppt" or "pdf" (in any case) through one 256 KiB
 * block, as a scan that keeps little memory reads it: open, fstat, reads,
 * close. No page is counted, so the time is only the file system's and the
 * system calls'.
 *
 *   leaftally_count_tree_floor FOLDER
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static unsigned long visited, matching, kilobytes;

static int Matches(const char* name)
{
    const size_t length = strlen(name);
    if (length < 3)
        return 0;
    const char a = (char)toupper((unsigned char)name[length - 3]);
    const char b = (char)toupper((unsigned char)name[length - 2]);
    const char c = (char)toupper((unsigned char)name[length - 1]);
    return a == 'P' && ((b == 'P' && c == 'T') || (b == 'D' && c == 'F'));
}

static void ReadWhole(int folder, const char* name)
{
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    {
        static unsigned char block[256 << 10];
        const size_t length = (size_t)info.st_size;
        size_t got = 0;
        while (got < length)
        {
            const ssize_t n = read(fd, block, sizeof block);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        ++matching;
        kilobytes += length / 1024;
    }
    close(fd);
}

static void Walk(int folder)
{
    DIR* dir = fdopendir(folder);
    if (!dir)
    {
        close(folder);
        return;
    }
    for (struct dirent* entry = readdir(dir); entry; entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK)
        {
            struct stat info;
            if (fstatat(dirfd(dir), name, &info, 0) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
        {
            const int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0)
                Walk(sub);
            continue;
        }
        ++visited;
        if (type == DT_REG && Matches(name))
            ReadWhole(dirfd(dir), name);
    }
    closedir(dir);
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
    {
        perror(argv[1]);
        return 1;
    }
    Walk(root);
    clock_gettime(CLOCK_MONOTONIC, &end);
    const long ms = (end.tv_sec - start.tv_sec) * 1000 + (end.tv_nsec - start.tv_nsec) / 1000000;
    printf("floor (one walk, each matching file read once): %ld ms\n"
           "%lu files visited, %lu matching, %lu kb\n",
           ms, visited, matching, kilobytes);
    return 0;
}
