// Files and the standard streams of the platform, as plain bytes: one
// implementation per platform.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

// What makes a file the same file whatever name reaches it: device and
// inode, or volume and file index. Ordered, so that many can be searched.
struct file_identity {
    std::uint64_t volume;
    std::uint64_t index;
    friend auto operator<=>(const file_identity&, const file_identity&) = default;
};

// When a file was last changed, and how long it is: what may tell a file
// whose identity the file system does not keep.
struct file_stamp {
    std::uint64_t size;
    std::int64_t modified_ns;  // since the epoch
    friend auto operator<=>(const file_stamp&, const file_stamp&) = default;
};

// What the driver needs to know of an open file.
struct file_facts {
    file_identity identity;
    bool identified;  // a file with an identity: on Windows a disk file, not a device, pipe or console
    bool regular;     // a file that truncating empties, not a device or a pipe
    bool empty;
    unsigned permissions;  // its read and write bits (0666 at most); 0 on Windows
    std::uint32_t group;   // the group that owns it; 0 on Windows
    std::uint64_t links;   // the names it has
    file_stamp stamp;
};

// Each returns a descriptor, or -1 when the file cannot be opened. A directory
// cannot be opened for reading; the input's facts come with it. The output
// is opened, or created, without truncating it: its identity is checked
// first. A new output may be read and written by whom the input may, and by
// its owner, less the umask, and has group bits only where its group is the
// input's (it takes the input's group where the user may give it); one that
// exists keeps its mode. A new output is the output under way (below) from
// the moment it exists; so is the file made behind a symbolic link that led
// to none, named for removal by the link's target.
int sys_open_read(const char* name, file_facts& facts);
int sys_open_output(const char* name, const file_facts& input);

// The facts of the file open on fd; false when they cannot be told.
bool sys_facts(int fd, file_facts& facts);

// True where the file system of the file open on fd need not give a file
// the same identity under each of its names or over time (FUSE, network
// shares), so that a file there may be any file of its size and time.
bool sys_identity_may_differ_by_name(int fd);

// What asking for the facts of a name found. Only a name that reaches no
// file (it does not exist, a directory on its way is none, its links loop,
// it is too long) has none; any other failure, such as a folder that may
// not be searched or an I/O error, hides a file that may still be there.
enum class name_identity { found, no_file, unknown };

// The facts of the file or folder that name reaches, links followed.
name_identity sys_facts_of_name(const char* name, file_facts& facts);

// Empties the regular file open on fd.
bool sys_truncate(int fd);

// Returns the bytes read, 0 at the end of the file, -1 on an error.
long sys_read(int fd, void* buffer, std::size_t size);

// Writes all of data; false on any error, and on a write that writes nothing.
bool sys_write_all(int fd, const void* data, std::size_t size);

bool sys_close(int fd);

// The output under way, from its creation or emptying until it is whole:
// sys_output_begins names it, the file written and its open descriptor, and
// sys_output_done ends that. Until then an interruption (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGXCPU or SIGABRT; Ctrl-C or a closed console) removes it
// and ends the run as the interruption would, and so does sys_remove_output
// after a failed conversion. Removing it empties the file through a
// descriptor of its own, which reaches the file behind a symbolic link and
// every hard link of it, then removes its name where that still is the
// regular file written, never anything else. Naming another output replaces
// the one before with the interruptions held, so that none finds nothing
// named while an output is under way; naming the output under way again
// keeps the name it was made under.
void sys_output_begins(const char* name, const file_identity& written, int fd);
void sys_output_done();
void sys_remove_output();

// The standard streams' descriptors.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Standard streams in binary mode; a closed pipe and a file-size limit an
// error of the write rather than the end of the process; the interruptions
// that the run did not begin with ignored (as under nohup) remove the
// output under way. On Windows Ctrl-C, Ctrl-Break and a closed console end
// the run with STATUS_CONTROL_C_EXIT once the output under way is gone.
void sys_prepare_process();
