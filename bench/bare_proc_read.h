// The floor every process sampling is measured against: list /proc with readdir and read
// every /proc/<pid>/stat once with open, read and close. Nothing above the system calls.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace pellwick::bench {

inline size_t bareStatReads()
{
    size_t bytes = 0;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return 0;
    char path[sizeof "/proc//stat" + sizeof(dirent::d_name)];  // what the compiler allows a name
    char buf[4096];
    while (const dirent* e = ::readdir(dir)) {
        const char* p = e->d_name;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p != '\0' || p == e->d_name)
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            bytes += static_cast<size_t>(n);
        ::close(fd);
    }
    ::closedir(dir);
    return bytes;
}

}  // namespace pellwick::bench
