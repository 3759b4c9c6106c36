// File operations on Windows, through the C runtime's descriptors in binary mode.
#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace {

bool file_information(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

// A file's identity: its volume and its index on that volume.
file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

file_facts facts_of(const BY_HANDLE_FILE_INFORMATION& info, bool disk_file)
{
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const std::uint64_t written =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return {identity_of(info),
            true,
            disk_file && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
            size == 0,
            0,
            0,
            info.nNumberOfLinks,
            {size, static_cast<std::int64_t>(written)}};  // in 100 ns since 1601: compared, never shown
}

// The output under way, for the console handler, which runs on a thread of
// its own: the lock keeps it from seeing the output half named.
SRWLOCK output_lock = SRWLOCK_INIT;
char output_path[MAX_PATH];
file_identity output_written;
HANDLE output_handle = INVALID_HANDLE_VALUE;  // a handle of the output's own
bool output_armed = false;

// Forgets the output under way. Called with the lock held.
void disarm_output()
{
    output_armed = false;
    if (output_handle != INVALID_HANDLE_VALUE)
        CloseHandle(output_handle);
    output_handle = INVALID_HANDLE_VALUE;
}

// Names the output under way, with a handle of its own to the file open on
// handle. Called with the lock held.
void name_output_under_way(const char* name, const file_identity& written, HANDLE handle)
{
    disarm_output();
    const std::size_t length = std::strlen(name);
    const std::size_t kept = length < sizeof output_path ? length : 0;  // a name too long is never removed
    std::memcpy(output_path, name, kept);
    output_path[kept] = '\0';
    output_written = written;
    const HANDLE process = GetCurrentProcess();
    if (DuplicateHandle(process, handle, process, &output_handle, 0, FALSE, DUPLICATE_SAME_ACCESS) == 0)
        output_handle = INVALID_HANDLE_VALUE;  // without one, only the name is removed
    output_armed = true;
}

// Empties the output under way through its own handle, which reaches the
// file behind a link, then removes its name where it is still the file
// written. The output is open with FILE_SHARE_DELETE, so that it can go
// while it is being written; it is gone once its last handle is closed.
// Called with the lock held.
void remove_output_under_way()
{
    if (!output_armed)
        return;
    if (output_handle != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER start{};
        if (SetFilePointerEx(output_handle, start, nullptr, FILE_BEGIN) != 0)
            SetEndOfFile(output_handle);
    }
    if (output_path[0] != '\0') {
        const HANDLE handle = CreateFileA(output_path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        const bool same = file_information(handle, info) && GetFileType(handle) == FILE_TYPE_DISK &&
                          (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                          identity_of(info) == output_written;
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (same)
            DeleteFileA(output_path);
    }
    disarm_output();
}

// Ctrl-C, Ctrl-Break and a closed console remove the output under way and
// end the run as the system's handler would, whatever the next handler
// would do; the lock stays held, so that no other output begins first.
BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        AcquireSRWLockExclusive(&output_lock);
        remove_output_under_way();
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
        return TRUE;
    default:
        return FALSE;
    }
}

// abort() removes the output under way too, then ends the run as it would;
// the lock stays held, so that no other output begins first.
extern "C" void on_abort(int /*signal_number*/)
{
    AcquireSRWLockExclusive(&output_lock);
    remove_output_under_way();
}

}  // namespace

int sys_open_read(const char* name, file_facts& facts)
{
    const int fd = _open(name, _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return -1;
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) == _S_IFDIR || !sys_facts(fd, facts)) {
        _close(fd);
        return -1;
    }
    return fd;
}

int sys_open_output(const char* name, const file_facts&)
{
    // As _open with _O_CREAT would, but shared for deletion, so that an
    // interruption can remove the output while it is open. A file made here
    // is the output under way from the moment it exists: the lock keeps the
    // console handler waiting until it is named for removal.
    AcquireSRWLockExclusive(&output_lock);
    const HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool made = handle != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
    BY_HANDLE_FILE_INFORMATION info{};
    if (made && GetFileType(handle) == FILE_TYPE_DISK && file_information(handle, info))
        name_output_under_way(name, identity_of(info), handle);
    ReleaseSRWLockExclusive(&output_lock);
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);  // binary: no _O_TEXT
    if (fd < 0) {
        CloseHandle(handle);
        sys_remove_output();  // one made here
    }
    return fd;
}

bool sys_facts(int fd, file_facts& facts)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // A device, a pipe or a console has no identity to compare: it is no
    // input of the run, and writing it destroys nothing.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts = {{}, false, false, true, 0, 0, 1, {}};
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file_information(handle, info))
        return false;
    facts = facts_of(info, true);
    return true;
}

bool sys_identity_may_differ_by_name(int fd)
{
    // Only a file on a network share has a remote protocol; its index is
    // the server's to give, and need not stay.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_REMOTE_PROTOCOL_INFO remote{};
    return handle != INVALID_HANDLE_VALUE &&
           GetFileInformationByHandleEx(handle, FileRemoteProtocolInfo, &remote, sizeof remote) != 0;
}

name_identity sys_facts_of_name(const char* name, file_facts& facts)
{
    // Asks for no access at all, so that it opens whatever the file's own
    // sharing allows; backup semantics let it open a directory too.
    const HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return name_identity::no_file;
        default:
            return name_identity::unknown;
        }
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool found = file_information(handle, info);
    const bool disk_file = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    if (!found)
        return name_identity::unknown;
    facts = facts_of(info, disk_file);
    return name_identity::found;
}

bool sys_truncate(int fd)
{
    return _chsize_s(fd, 0) == 0;
}

long sys_read(int fd, void* buffer, std::size_t size)
{
    const unsigned int count = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    return _read(fd, buffer, count);
}

bool sys_write_all(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const unsigned int count = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
        const int n = _write(fd, p, count);
        if (n <= 0)  // a write that makes no progress would be tried for ever
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool sys_close(int fd)
{
    return _close(fd) == 0;
}

void sys_output_begins(const char* name, const file_identity& written, int fd)
{
    AcquireSRWLockExclusive(&output_lock);
    name_output_under_way(name, written, reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
    ReleaseSRWLockExclusive(&output_lock);
}

void sys_output_done()
{
    AcquireSRWLockExclusive(&output_lock);
    disarm_output();
    ReleaseSRWLockExclusive(&output_lock);
}

void sys_remove_output()
{
    AcquireSRWLockExclusive(&output_lock);
    remove_output_under_way();
    ReleaseSRWLockExclusive(&output_lock);
}

void sys_prepare_process()
{
    // The C runtime would turn LF into CR LF itself, and stop reading at 0x1A.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    static_cast<void>(std::signal(SIGABRT, on_abort));
}
