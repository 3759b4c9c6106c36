// File operations on Windows, through the C runtime's descriptors in binary mode.
#include "file_system.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>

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

int sys_open_output(const char* name)
{
    return _open(name, _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool sys_facts(int fd, file_facts& facts)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file_information(handle, info))
        return false;
    facts = {identity_of(info),
             GetFileType(handle) == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
             info.nFileSizeHigh == 0 && info.nFileSizeLow == 0};
    return true;
}

name_identity sys_identity_of_name(const char* name, file_identity& identity)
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
    CloseHandle(handle);
    if (!found)
        return name_identity::unknown;
    identity = identity_of(info);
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
        if (n <= 0)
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

void sys_prepare_standard_streams()
{
    // The C runtime would turn LF into CR LF itself, and stop reading at 0x1A.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}
