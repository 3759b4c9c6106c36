// File operations on POSIX systems.
#include "file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

// A 32-bit system opens no file past 2 GiB unless offsets are 64 bits wide.
static_assert(sizeof(off_t) >= 8, "file_system_posix.cpp needs 64-bit file offsets: build with _FILE_OFFSET_BITS=64");

namespace {

file_facts facts_of(const struct stat& st)
{
    constexpr std::int64_t ns_per_second = 1'000'000'000;
    return {{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
            true,
            S_ISREG(st.st_mode),
            st.st_size == 0,
            static_cast<unsigned>(st.st_mode) & 0666U,
            static_cast<std::uint32_t>(st.st_gid),
            static_cast<std::uint64_t>(st.st_nlink),
            {static_cast<std::uint64_t>(st.st_size),
             static_cast<std::int64_t>(st.st_mtim.tv_sec) * ns_per_second + st.st_mtim.tv_nsec}};
}

// A system call that fails with -1, tried again while a signal interrupts it.
template <typename Call>
auto retried(Call call)
{
    decltype(call()) result;
    do
        result = call();
    while (result == -1 && errno == EINTR);
    return result;
}

int open_file(const char* name, int flags, mode_t mode = 0)
{
    return retried([&] { return open(name, flags, mode); });
}

bool empty_file(int fd)
{
    return retried([fd] { return ftruncate(fd, 0); }) == 0;
}

// The output under way, for the signal handler: it reads only these, and
// they change only while the interruptions are held, so that a signal never
// finds them half made.
char output_path[256];
file_identity output_written;
int output_fd = -1;  // a descriptor of the output's own, or -1
volatile std::sig_atomic_t output_armed = 0;

// The signals that end a run and that make's delete-on-error catches, and
// the one abort() raises. SIGXFSZ is no interruption: a file-size limit
// fails the write instead.
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGABRT};

sigset_t interruption_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : interruptions)
        sigaddset(&set, signal_number);
    return set;
}

// Holds the interruptions for as long as it lives.
class interruptions_held {
public:
    interruptions_held()
    {
        const sigset_t held = interruption_set();
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~interruptions_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    interruptions_held(const interruptions_held&) = delete;
    interruptions_held& operator=(const interruptions_held&) = delete;

private:
    sigset_t before_{};
};

// Forgets the output under way. Called with the interruptions held.
void disarm_output()
{
    output_armed = 0;
    if (output_fd >= 0)
        close(output_fd);
    output_fd = -1;
}

// Empties the output under way through its own descriptor, then removes its
// name where it is still the file written: lstat, as a link put in its place
// is not that file. Only async-signal-safe calls, with the interruptions
// held: the signal handler runs it too.
void remove_output_under_way()
{
    if (output_armed == 0)
        return;
    if (output_fd >= 0)
        empty_file(output_fd);
    struct stat st {};
    if (output_path[0] != '\0' && lstat(output_path, &st) == 0 && S_ISREG(st.st_mode) &&
        facts_of(st).identity == output_written)
        unlink(output_path);
    disarm_output();
}

// Removes the output under way, then ends the process as the signal would
// have without this handler.
extern "C" void on_interruption(int signal_number)
{
    const int saved = errno;
    remove_output_under_way();
    static_cast<void>(std::signal(signal_number, SIG_DFL));
    static_cast<void>(std::raise(signal_number));  // delivered once the handler returns
    errno = saved;
}

// Where the new output open on fd has group bits and another group than its
// input, it takes the input's group, or else loses its group bits. False
// when neither can be done.
bool keep_group_of_input(int fd, const file_facts& input)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    if ((st.st_mode & 0070U) == 0 || static_cast<std::uint32_t>(st.st_gid) == input.group)
        return true;
    return fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(input.group)) == 0 ||
           fchmod(fd, st.st_mode & 07707U) == 0;
}

// Makes path as a new output, which is the output under way from the
// moment it exists: the interruptions wait until it is named for removal.
// Returns its descriptor, or -1 with errno set (EEXIST for a name taken,
// a symbolic link too).
int create_output(const char* path, mode_t mode)
{
    const interruptions_held held;
    const int fd = open_file(path, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Without its identity it cannot be named for removal: it goes
        // now, made a moment ago by this run and still empty.
        close(fd);
        unlink(path);
        errno = EIO;
        return -1;
    }
    sys_output_begins(path, facts_of(st).identity, fd);
    return fd;
}

// Where name is a symbolic link, the path of the file it leads to, as seen
// from the folder of name. False for any other name, and for a path that
// does not fit.
bool link_target(const char* name, char (&target)[PATH_MAX])
{
    char link[PATH_MAX];
    const ssize_t length = readlink(name, link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link)
        return false;
    const auto link_length = static_cast<std::size_t>(length);
    const char* const slash = std::strrchr(name, '/');
    const std::size_t folder = link[0] == '/' || slash == nullptr ? 0 : static_cast<std::size_t>(slash + 1 - name);
    if (folder + link_length >= sizeof target)
        return false;
    std::memcpy(target, name, folder);
    std::memcpy(target + folder, link, link_length);
    target[folder + link_length] = '\0';
    return true;
}

}  // namespace

int sys_open_read(const char* name, file_facts& facts)
{
    const int fd = open_file(name, O_RDONLY);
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

int sys_open_output(const char* name, const file_facts& input)
{
    // The umask applies to the mode open() is given.
    const auto mode = static_cast<mode_t>(input.permissions | 0600U);
    // A symbolic link that leads to no file yet has its file made as a new
    // output, named for removal by its own path: a failure leaves the link
    // as it was.
    int fd = create_output(name, mode);
    bool exists = fd < 0 && errno == EEXIST;
    if (char target[PATH_MAX]; exists && link_target(name, target)) {
        fd = create_output(target, mode);
        exists = fd < 0 && errno == EEXIST;
    }
    if (fd >= 0 && !keep_group_of_input(fd, input)) {
        sys_remove_output();
        close(fd);
        return -1;
    }
    // One that exists (or a link whose file cannot be made as new) is opened
    // as it is, with the interruptions let through: a FIFO waits for its
    // reader.
    if (exists)
        fd = open_file(name, O_WRONLY | O_CREAT, mode);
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

bool sys_identity_may_differ_by_name(int fd)
{
#ifdef __linux__
    // FUSE, CIFS, SMB, SMB2, 9p and vboxsf, by their file system magic; 32
    // bits, whatever the width and sign of f_type on this machine. One that
    // cannot be told may be any of them.
    constexpr std::uint32_t identity_free_systems[] = {0x65735546, 0xFF534D42, 0x517B,
                                                       0xFE534D42, 0x01021997, 0x786F4256};
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0)
        return true;
    const auto magic = static_cast<std::uint32_t>(fs.f_type);
    return std::ranges::find(identity_free_systems, magic) != std::end(identity_free_systems);
#else
    static_cast<void>(fd);
    return false;
#endif
}

name_identity sys_facts_of_name(const char* name, file_facts& facts)
{
    struct stat st {};
    if (retried([&] { return stat(name, &st); }) == 0) {
        facts = facts_of(st);
        return name_identity::found;
    }
    const bool reaches_none = errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG;
    return reaches_none ? name_identity::no_file : name_identity::unknown;
}

bool sys_truncate(int fd)
{
    return empty_file(fd);
}

long sys_read(int fd, void* buffer, std::size_t size)
{
    return static_cast<long>(retried([&] { return read(fd, buffer, size); }));
}

bool sys_write_all(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)  // a write that makes no progress would be tried for ever
            return false;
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

void sys_output_begins(const char* name, const file_identity& written, int fd)
{
    const interruptions_held held;
    if (output_armed != 0 && written == output_written)
        return;  // under way already, by the name it was made under
    disarm_output();
    const std::size_t length = std::strlen(name);
    const std::size_t kept = length < sizeof output_path ? length : 0;  // a name too long is never removed
    std::memcpy(output_path, name, kept);
    output_path[kept] = '\0';
    output_written = written;
    output_fd = dup(fd);  // without one, only the name is removed
    output_armed = 1;
}

void sys_output_done()
{
    const interruptions_held held;
    disarm_output();
}

void sys_remove_output()
{
    const interruptions_held held;
    remove_output_under_way();
}

void sys_prepare_process()
{
    // POSIX streams are binary already. A reader that went away, and a file
    // that reached the size limit, make the write fail instead of ending the
    // process (signal() fails only for a signal that does not exist).
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));

    // One interruption at a time: the handler runs with all of them held.
    struct sigaction action {};
    action.sa_handler = on_interruption;
    action.sa_mask = interruption_set();
    for (const int signal_number : interruptions) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            static_cast<void>(sigaction(signal_number, &action, nullptr));
    }
}
