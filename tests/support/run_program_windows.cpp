// Running a program on Windows: CreateProcess with the standard handles on files.
#include "run_program.h"

#include "scratch_file.h"

#include <windows.h>

#include <psapi.h>  // after windows.h, whose types it uses

namespace {

// One argument quoted so that the C runtime's parser gives it back unchanged.
std::string quoted(const std::string& argument)
{
    // Quoted even without spaces, so that an empty argument still counts as one.
    std::string result = "\"";
    // Counts the backslashes not yet written, as their number in the result depends on what
    // follows them.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        result.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, '\\');
    return result + "\"";
}

// UTF-8 as the wide calls take it.
std::wstring wide(const std::string& text)
{
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough with the
    // terminator. The returned count includes the terminator, which the - 1 drops again.
    std::wstring result(text.size() + 1, L'\0');
    result.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(),
                                                               static_cast<int>(result.size()))) -
                  1);
    return result;
}

HANDLE inheritable(const std::string& path, DWORD access, DWORD disposition)
{
    // TRUE makes the handle inheritable, without which the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

program_result run_program(const std::string& runner, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder)
{
    const std::string out_path = make_scratch_file("");
    const std::string err_path = make_scratch_file("");

    // The runner goes in unquoted, as it is a command line already and may carry its own
    // arguments.
    std::string command = runner;
    if (!command.empty())
        command += ' ';
    command += quoted(program);
    for (const auto& argument : arguments) {
        command += ' ';
        command += quoted(argument);
    }

    const HANDLE in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // The command line in UTF-8, as the program takes its arguments.
    std::wstring wide_command = wide(command);
    // Without an application name, the program is found from the first word of the command line.
    // CreateProcessW may write to that buffer, so it must be a modifiable string.
    const bool started = CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        wide(folder).c_str(), &startup, &process) != 0;
    // The child holds its own copies, so these are closed whether or not it started.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started)
        return {-1, "", "<could not run " + command + ">", 0};

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    PROCESS_MEMORY_COUNTERS memory{};
    // The open handle keeps the counters readable after the process has ended. They are in bytes:
    // 5242880 gives 5120.
    const long peak_kib = GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)
                              ? static_cast<long>(memory.PeakWorkingSetSize / 1024)
                              : 0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // A status above 0x7FFFFFFF turns negative: 0xC000013A, the end by Ctrl-C, gives -1073741510.
    return {static_cast<int>(status), read_whole_file(out_path), read_whole_file(err_path), peak_kib};
}
