// File operations on Windows: the wide calls, the names turned from UTF-8,
// through the C runtime's descriptors in binary mode.
#include "file_system.h"

#include "output_under_way.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <iterator>

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A name for the wide calls; one that is no UTF-8 names no file.
std::array<wchar_t, MAX_PATH> wide_name(const char* name)
{
    std::array<wchar_t, MAX_PATH> text{};
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, text.data(), MAX_PATH) == 0)
        text[0] = L'\0';
    return text;
}

HANDLE handle_of(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A device, a pipe or a console has no identity to compare: it is no input
// of the run, and writing it destroys nothing. A link opened as itself is
// no regular file. Only a file on a network share has a remote protocol;
// its index is the server's to give, and need not stay.
bool facts_of(HANDLE handle, file_facts& facts)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_REMOTE_PROTOCOL_INFO remote{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        facts = {{}, {}, false, false, 0, 0, 1, identities::kept};
        return true;
    }
    if (GetFileInformationByHandle(handle, &info) == 0)
        return false;
    const bool shared = GetFileInformationByHandleEx(handle, FileRemoteProtocolInfo, &remote, sizeof remote) != 0;
    const auto high_low = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    const std::uint64_t written = high_low(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    facts = {{info.dwVolumeSerialNumber, high_low(info.nFileIndexHigh, info.nFileIndexLow)},
             {high_low(info.nFileSizeHigh, info.nFileSizeLow), written * 100},  // compared, never shown
             true,
             (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0,
             0,
             0,
             info.nNumberOfLinks,
             shared ? identities::not_kept : identities::kept};
    return true;
}

// The handle of a name, asking for no access at all, so that it opens
// whatever the file's own sharing allows.
HANDLE look_at(const char* name, DWORD flags)
{
    return CreateFileW(wide_name(name).data(), 0, share_all, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The console handler runs on a thread of its own: the lock keeps it from
// the output under way while the main thread changes it.
SRWLOCK interruption_lock = SRWLOCK_INIT;
int holds = 0;                 // the main thread's
HANDLE main_thread = nullptr;  // stopped by the handler before it removes the output

// Ctrl-C, Ctrl-Break and a closed console remove the output under way and
// end the run as the system's handler would, whatever the next handler
// would do; the lock stays held, so that no other output begins first.
BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&interruption_lock);
    // The main thread goes on writing while this one runs: it is stopped, and
    // its context taken so that it has stopped, before the output is emptied,
    // so that no write of it lands after the emptying.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (main_thread != nullptr && SuspendThread(main_thread) != static_cast<DWORD>(-1))
        GetThreadContext(main_thread, &context);
    remove_output_under_way();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

// abort() removes the output under way too, then ends the run as it would.
extern "C" void on_abort(int /*signal_number*/)
{
    AcquireSRWLockExclusive(&interruption_lock);
    remove_output_under_way();
}

}  // namespace

int sys_open_read(const char* name, file_facts& facts)
{
    // A directory does not open so: it is no input.
    const int fd = _wopen(wide_name(name).data(), _O_RDONLY | _O_BINARY);
    if (fd >= 0 && !sys_facts(fd, facts)) {
        _close(fd);
        return -1;
    }
    return fd;
}

int sys_open_output(const char* name, const file_facts&, file_place& made)
{
    // Shared for deletion, so that an interruption can remove the output
    // while it is open; the system says whether it was made.
    sys_hold_interruptions();
    const auto wide = wide_name(name);
    const HANDLE handle =
        CreateFileW(wide.data(), GENERIC_WRITE, share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    file_facts facts{};
    const bool is_made = GetLastError() != ERROR_ALREADY_EXISTS && facts_of(handle, facts) && facts.regular;
    const int fd = handle != INVALID_HANDLE_VALUE ? _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0) : -1;
    if (fd < 0 && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        if (is_made)
            DeleteFileW(wide.data());
    }
    if (fd >= 0 && is_made)
        made = {-1, name, facts.identity};
    else
        sys_let_interruptions_through();
    return fd;
}

bool sys_lock(int fd, bool wait)
{
    // A byte far past any data is the lock: it keeps out another run, never
    // a reader.
    OVERLAPPED far_byte{};
    far_byte.Offset = MAXDWORD;
    far_byte.OffsetHigh = MAXLONG;
    const DWORD flags = wait ? LOCKFILE_EXCLUSIVE_LOCK : LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    return LockFileEx(handle_of(fd), flags, 0, 1, 0, &far_byte) != 0 || GetLastError() != ERROR_LOCK_VIOLATION;
}

bool sys_facts(int fd, file_facts& facts)
{
    return facts_of(handle_of(fd), facts);
}

name_identity sys_facts_of_name(const char* name, file_facts& facts)
{
    // Backup semantics open a directory too.
    constexpr DWORD reaches_none[] = {
        ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME,         ERROR_BAD_PATHNAME,
        ERROR_DIRECTORY,      ERROR_INVALID_DRIVE,  ERROR_FILENAME_EXCED_RANGE, ERROR_CANT_RESOLVE_FILENAME};
    const HANDLE handle = look_at(name, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE)
        return std::ranges::find(reaches_none, GetLastError()) != std::end(reaches_none) ? name_identity::no_file
                                                                                         : name_identity::unknown;
    const bool found = facts_of(handle, facts);
    CloseHandle(handle);
    return found ? name_identity::found : name_identity::unknown;
}

long sys_read(int fd, void* buffer, std::size_t size)
{
    return _read(fd, buffer, size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size));
}

long sys_write(int fd, const void* data, std::size_t size)
{
    // A console shows characters: the UTF-8 of a message is written to it
    // in UTF-16, a message at a time, which is far shorter than the room.
    DWORD mode = 0;
    if (wchar_t text[1024]; GetConsoleMode(handle_of(fd), &mode) != 0 && size < std::size(text)) {
        const int length = MultiByteToWideChar(CP_UTF8, 0, static_cast<const char*>(data), static_cast<int>(size), text,
                                               static_cast<int>(std::size(text)));
        DWORD written = 0;
        const bool shown = WriteConsoleW(handle_of(fd), text, static_cast<DWORD>(length), &written, nullptr) != 0;
        return shown ? static_cast<long>(size) : -1;
    }
    return _write(fd, data, size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size));
}

bool sys_close(int fd)
{
    return _close(fd) == 0;
}

int sys_duplicate(int fd)
{
    return _dup(fd);
}

bool sys_empty(int fd)
{
    return _chsize_s(fd, 0) == 0;
}

void sys_remove_entry(const file_place& place)
{
    // The file looked at is the one removed, through its own handle: it
    // goes as the last handle of it closes.
    const HANDLE handle = CreateFileW(wide_name(place.name).data(), DELETE, share_all, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    file_facts facts{};
    FILE_DISPOSITION_INFO remove{TRUE};
    if (handle != INVALID_HANDLE_VALUE && facts_of(handle, facts) && facts.identified && facts.regular &&
        facts.identity == place.identity)
        SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

void sys_hold_interruptions()
{
    if (holds++ == 0)
        AcquireSRWLockExclusive(&interruption_lock);
}

void sys_let_interruptions_through()
{
    if (--holds == 0)
        ReleaseSRWLockExclusive(&interruption_lock);
}

void sys_prepare_process()
{
    // The C runtime would turn LF into CR LF itself, and stop reading at 0x1A.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    static_cast<void>(std::signal(SIGABRT, on_abort));
}
