// Files and the standard streams of the platform, as plain bytes: the few
// calls that the driver and the output under way are made of, one
// implementation per platform. Names are UTF-8 on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

// What makes a file the same file whatever name reaches it: device and
// inode, or volume and file index.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
    friend bool operator==(const file_identity&, const file_identity&) = default;
};

// How long a file is and when it was last changed: what may tell a file
// whose identity the file system does not keep. The time counts
// nanoseconds modulo 2^64, so that no time overflows: it is only compared.
struct file_stamp {
    std::uint64_t size;
    std::uint64_t time;
};

// How far a file system keeps a file's identity: everywhere; only within
// its own view (overlayfs, whose files are also reached through the file
// systems under it); or not at all (FUSE, network shares), where any two
// names may look like two files and one file opened twice like two.
enum class identities : std::uint8_t { kept, kept_in_view, not_kept };

// What the driver needs to know of a file.
struct file_facts {
    file_identity identity;
    file_stamp stamp;
    bool identified;       // has an identity: on Windows a disk file, not a device, pipe or console
    bool regular;          // a file that emptying empties, not a device or a pipe
    unsigned permissions;  // its read and write bits (0666 at most); 0 on Windows
    std::uint32_t group;   // the group that owns it; 0 on Windows
    std::uint64_t links;   // its names; 0 once they are all removed
    identities level;      // how far its file system keeps identities; one that cannot be told may keep none
};

// Where a file is: a folder the platform holds open until the next output
// is opened (-1 for the current one) and its name there, which the
// platform holds as long for a file made behind links; and which file it
// is.
struct file_place {
    int folder = -1;
    const char* name = nullptr;
    file_identity identity{};
};

// Opens the input; -1 when it cannot be opened or is a directory.
int sys_open_read(const char* name, file_facts& facts);

// Opens the output without emptying it, through any symbolic links, or
// makes it where it does not exist. A file made, also the one that a chain
// of links to no file leads to, is said in made, and then the
// interruptions are held (below) until the caller lets them through. A new
// output may be read and written by whom the input may, and by its owner,
// less the umask; where it has group bits, it has the input's group: it
// takes it where the user may give it, and else loses its group bits. -1 on
// failure.
int sys_open_output(const char* name, const file_facts& input, file_place& made);

// Takes the exclusive lock of the output open on fd, which keeps out
// another run, never a reader; waits while another run holds it, or else
// says false. Where the file system has no locks, there is none to take.
bool sys_lock(int fd, bool wait);

// The facts of the file open on fd; false when they cannot be told.
bool sys_facts(int fd, file_facts& facts);

// What asking for the facts of a name found. Only a name that reaches no
// file (it does not exist, a directory on its way is none, its links loop,
// it is too long) has none; any other failure, such as a folder that may
// not be searched or an I/O error, hides a file that may still be there.
enum class name_identity { found, no_file, unknown };

// The facts of the file or folder that name reaches, links followed.
name_identity sys_facts_of_name(const char* name, file_facts& facts);

// Returns the bytes read, 0 at the end of the file, -1 on an error.
long sys_read(int fd, void* buffer, std::size_t size);

// Writes data, or as much of it as the file takes; returns the bytes
// written, -1 on an error. To a console, text is written as the characters
// it holds.
long sys_write(int fd, const void* data, std::size_t size);

bool sys_close(int fd);

// What the output under way is made of; each is safe in the platform's
// handler of interruptions. A descriptor of the same open file, or -1.
int sys_duplicate(int fd);
bool sys_empty(int fd);
// Removes the place's name where it is still the regular file of the
// place's identity, never the file behind a link of that name.
void sys_remove_entry(const file_place& place);

// Holds the interruptions (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU and
// SIGABRT; Ctrl-C, Ctrl-Break and a closed console) until they are let
// through, so that none finds the output under way half named: one that
// comes meanwhile acts then.
void sys_hold_interruptions();
void sys_let_interruptions_through();

// The standard streams' descriptors.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Standard streams in binary mode; a closed pipe and a file-size limit an
// error of the write rather than the end of the process; the interruptions
// that the run did not begin with ignored (as under nohup) remove the
// output under way, then end the run as they would have. On Windows
// Ctrl-C, Ctrl-Break and a closed console end it with STATUS_CONTROL_C_EXIT.
void sys_prepare_process();
