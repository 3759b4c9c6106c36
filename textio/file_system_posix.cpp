// File operations on POSIX systems.
#include "file_system.h"

#include "output_under_way.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/vfs.h>
#endif

// A 32-bit system opens no file past 2 GiB, and tells no time past 2038,
// unless offsets and times are 64 bits wide.
static_assert(sizeof(off_t) >= 8, "file_system_posix.cpp needs 64-bit file offsets: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) >= 8, "file_system_posix.cpp needs 64-bit times: build with _TIME_BITS=64");

namespace {

file_identity identity_of(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// How far the file system of the file that st tells of, open on fd or
// else reached by name, keeps identities; asked only when it is another
// than the last one asked. By the magic number on Linux: FUSE, CIFS, SMB,
// SMB2, 9p and vboxsf keep none, overlayfs keeps them within its view; 32
// bits, whatever the width and sign of f_type on this machine.
identities level_of(const struct stat& st, [[maybe_unused]] int fd, [[maybe_unused]] const char* name)
{
    static bool asked = false;
    static dev_t last_device{};
    static identities last_level = identities::kept;
#ifdef __linux__
    constexpr std::uint32_t identity_free_systems[] = {0x65735546, 0xFF534D42, 0x517B,
                                                       0xFE534D42, 0x01021997, 0x786F4256};
    constexpr std::uint32_t overlayfs = 0x794C7630;
    if (struct statfs fs{}; !asked || st.st_dev != last_device) {
        const int status = fd >= 0 ? fstatfs(fd, &fs) : statfs(name, &fs);
        const auto magic = static_cast<std::uint32_t>(fs.f_type);
        if (status != 0 || std::ranges::find(identity_free_systems, magic) != std::end(identity_free_systems))
            last_level = identities::not_kept;
        else
            last_level = magic == overlayfs ? identities::kept_in_view : identities::kept;
    }
#endif
    asked = true;
    last_device = st.st_dev;
    return last_level;
}

// The facts of the file that st tells of, open on fd or else reached by
// name.
file_facts facts_of(const struct stat& st, int fd, const char* name)
{
    const auto time =
        static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    return {identity_of(st),
            {static_cast<std::uint64_t>(st.st_size), time},
            true,
            S_ISREG(st.st_mode),
            static_cast<unsigned>(st.st_mode) & 0666U,
            static_cast<std::uint32_t>(st.st_gid),
            static_cast<std::uint64_t>(st.st_nlink),
            level_of(st, fd, name)};
}

int folder_of(int folder)
{
    return folder < 0 ? AT_FDCWD : folder;
}

// The signals that end a run and that make's delete-on-error catches, and
// the one abort() raises. SIGXFSZ is no interruption: a file-size limit
// fails the write instead.
constexpr int interruptions[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGABRT};

// Held by a count, not by the signal mask, which would cost two system
// calls a hold: an interruption that comes while they are held waits in
// pending_interruption until the last hold ends.
volatile std::sig_atomic_t holds = 0;
volatile std::sig_atomic_t pending_interruption = 0;

// Removes the output under way, then ends the process as the signal would
// have without the handler: at once, or as the handler returns.
void end_by(int signal_number)
{
    holds = holds + 1;  // no other interruption gets in
    remove_output_under_way();
    static_cast<void>(std::signal(signal_number, SIG_DFL));
    static_cast<void>(std::raise(signal_number));
}

// Held, it only notes the signal, which touches no errno; else the run ends.
extern "C" void on_interruption(int signal_number)
{
    if (holds > 0)
        pending_interruption = signal_number;
    else
        end_by(signal_number);
}

// Where the new output open on fd has group bits and another group than
// its input, it takes the input's group, or else loses its group bits.
// False when neither can be done; its identity in identity.
bool take_group(int fd, const file_facts& input, file_identity& identity)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    identity = identity_of(st);
    return (st.st_mode & 0070U) == 0 || static_cast<std::uint32_t>(st.st_gid) == input.group ||
           fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(input.group)) == 0 ||
           fchmod(fd, st.st_mode & 07707U) == 0;
}

// Where name in folder is a symbolic link, moves folder and name to its
// target, read from the link's own folder. False for a name that is no
// link (errno EINVAL), and for a target that names no file in a folder.
bool follow_link(int& folder, const char*& name)
{
#ifdef O_PATH
    constexpr int folder_only = O_PATH | O_DIRECTORY;
#else
    constexpr int folder_only = O_RDONLY | O_DIRECTORY;
#endif
    static char link[PATH_MAX];
    static char target[PATH_MAX];
    const ssize_t length = std::strlen(name) < sizeof link
                               ? readlinkat(folder_of(folder), std::strcpy(link, name), target, sizeof target)
                               : -1;
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return false;
    target[length] = '\0';
    // First into the link's folder, then into its target's.
    for (char* const path : {link, target}) {
        char* const slash = std::strrchr(path, '/');
        name = slash == nullptr ? path : slash + 1;
        if (slash == nullptr)
            continue;
        *slash = '\0';
        const int next = openat(folder_of(folder), slash == path ? "/" : path, folder_only);
        if (folder >= 0)
            close(folder);
        folder = next;
        if (next < 0)
            return false;
    }
    errno = ENOENT;
    return *name != '\0';
}

}  // namespace

int sys_open_read(const char* name, file_facts& facts)
{
    const int fd = open(name, O_RDONLY | O_NOCTTY);
    struct stat st {};
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    facts = facts_of(st, fd, nullptr);
    return fd;
}

int sys_open_output(const char* name, const file_facts& input, file_place& made)
{
    // The folder that the last output's links led to is open until now.
    static int folder = -1;
    if (folder >= 0)
        close(folder);
    folder = -1;
    // The umask applies to the mode open() is given.
    const auto mode = static_cast<mode_t>(input.permissions | 0600U);
    // Each link of a chain that leads to no file is followed to the place
    // where its file is made; as many as the system follows itself.
    for (int links = 0; links <= 40; ++links) {
        // A FIFO waits here for its reader, with the interruptions let through.
        const int fd = openat(folder_of(folder), name, O_WRONLY | O_NOCTTY);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        sys_hold_interruptions();
        const int new_fd = openat(folder_of(folder), name, O_WRONLY | O_NOCTTY | O_CREAT | O_EXCL, mode);
        if (new_fd >= 0 && take_group(new_fd, input, made.identity)) {
            made = {folder, name, made.identity};
            return new_fd;
        }
        if (new_fd >= 0) {
            close(new_fd);  // made a moment ago, and still empty
            unlinkat(folder_of(folder), name, 0);
            errno = EPERM;
        }
        const int error = errno;
        sys_let_interruptions_through();
        // A link, or a file that another run made meanwhile.
        if (error != EEXIST || (!follow_link(folder, name) && errno != EINVAL))
            return -1;
    }
    return -1;
}

bool sys_lock(int fd, bool wait)
{
    return flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool sys_facts(int fd, file_facts& facts)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    facts = facts_of(st, fd, nullptr);
    return true;
}

name_identity sys_facts_of_name(const char* name, file_facts& facts)
{
    struct stat st {};
    if (stat(name, &st) == 0) {
        facts = facts_of(st, -1, name);
        return name_identity::found;
    }
    const bool reaches_none = errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG;
    return reaches_none ? name_identity::no_file : name_identity::unknown;
}

long sys_read(int fd, void* buffer, std::size_t size)
{
    return static_cast<long>(read(fd, buffer, size));
}

long sys_write(int fd, const void* data, std::size_t size)
{
    return static_cast<long>(write(fd, data, size));
}

bool sys_close(int fd)
{
    // A close interrupted by a signal has still released the descriptor.
    return close(fd) == 0 || errno == EINTR;
}

int sys_duplicate(int fd)
{
    return dup(fd);
}

bool sys_empty(int fd)
{
    return ftruncate(fd, 0) == 0;
}

void sys_remove_entry(const file_place& place)
{
    struct stat st {};
    const int folder = folder_of(place.folder);
    if (fstatat(folder, place.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        identity_of(st) == place.identity)
        unlinkat(folder, place.name, 0);
}

void sys_hold_interruptions()
{
    holds = holds + 1;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void sys_let_interruptions_through()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    holds = holds - 1;
    if (holds == 0 && pending_interruption != 0)
        end_by(pending_interruption);
}

void sys_prepare_process()
{
    // POSIX streams are binary already. A reader that went away, and a file
    // that reached the size limit, make the write fail instead of ending the
    // process (signal() fails only for a signal that does not exist).
    static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
    static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));

    // One interruption at a time: the handler runs with every signal held.
    // Every call it interrupts goes on, as it ends the run or is held.
    struct sigaction action {};
    action.sa_handler = on_interruption;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    for (const int signal_number : interruptions) {
        struct sigaction before {};
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            static_cast<void>(sigaction(signal_number, &action, nullptr));
    }
}
