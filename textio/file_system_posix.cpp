// File operations on POSIX systems.
#include "file_system.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A 32-bit system opens no file past 2 GiB unless offsets are 64 bits wide.
static_assert(sizeof(off_t) >= 8, "file_system_posix.cpp needs 64-bit file offsets: build with _FILE_OFFSET_BITS=64");

namespace {

file_facts facts_of(const struct stat& st)
{
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            S_ISREG(st.st_mode),
            st.st_size == 0};
}

}  // namespace

int sys_open_read(const char* name, file_facts& facts)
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
    facts = facts_of(st);
    return fd;
}

int sys_open_output(const char* name)
{
    int fd;
    do
        fd = open(name, O_WRONLY | O_CREAT, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool sys_facts(int fd, file_facts& facts)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    facts = facts_of(st);
    return true;
}

name_identity sys_identity_of_name(const char* name, file_identity& identity)
{
    struct stat st {};
    int result;
    do
        result = stat(name, &st);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        identity = facts_of(st).identity;
        return name_identity::found;
    }
    const bool reaches_none = errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG;
    return reaches_none ? name_identity::no_file : name_identity::unknown;
}

bool sys_truncate(int fd)
{
    int result;
    do
        result = ftruncate(fd, 0);
    while (result != 0 && errno == EINTR);
    return result == 0;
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

void sys_prepare_standard_streams()
{
    // POSIX streams are binary already. A reader that went away, and a file
    // that reached the size limit, make the write fail instead of ending the
    // process (signal() fails only for a signal that does not exist).
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
}
