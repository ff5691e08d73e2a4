// The file a fuzz target hands its input to, for readers that take a path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

// One file per fuzzing process, named after `prefix`, made at the first call
// and removed at exit; the target rewrites it for each input.
inline const std::string& FuzzInputFile(const char* prefix)
{
    static const std::string path = [prefix]
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        std::atexit([] { std::remove(FuzzInputFile(nullptr).c_str()); });
        return pattern;
    }();
    return path;
}
