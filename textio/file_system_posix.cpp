// File operations on POSIX systems.
#include "file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int sys_open_read(const char* name)
{
    int fd;
    do
        fd = open(name, O_RDONLY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int sys_open_write(const char* name)
{
    int fd;
    do
        fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

long sys_read(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno != EINTR)
            return -1;
    }
}

bool sys_write_all(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sys_close(int fd)
{
    // A close interrupted by a signal has still released the descriptor.
    return close(fd) == 0 || errno == EINTR;
}

bool sys_same_file(int fd, const char* name)
{
    struct stat open_file {};
    struct stat named {};
    if (fstat(fd, &open_file) != 0 || stat(name, &named) != 0)
        return false;
    return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void sys_binary_standard_streams()
{
    // POSIX streams are binary already.
}
