// Running a program on POSIX systems: fork, redirect, exec, wait.
#include "run_program.h"

#include "scratch_file.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs one program in a forked child whose standard streams are the null device and scratch files,
// then gathers its status, output and peak memory. Both public entry points end in run, which
// builds the argument array before the fork. The child redirects, applies the setting and
// executes, and a failure in any of these steps ends it with 127. The parent must feed the FIFO
// before it waits, because a child still reading there would never end.
constexpr uid_t nobody = 65534;

// Standard output and the limits of the child, as the setting asks; false
// when one of them cannot be had.
bool prepare_child(const run_setting& setting, int& out)
{
    if (int ends[2]; setting.closed_pipe) {
        // With the read end closed, every write of the run fails. The scratch file behind out is
        // never written, so the captured output stays empty.
        if (pipe(ends) != 0)
            return false;
        close(ends[0]);
        out = ends[1];
        signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever this process does
    }
    // The scratch file is opened at offset 0, so without this seek the run would overwrite the
    // bytes already there. A pipe cannot seek, so combined with closed_pipe this gives 127.
    if (setting.output_before > 0 && lseek(out, 0, SEEK_END) < 0)
        return false;
    // The limit counts the bytes already in the file: 100 with an output_before of 90 leaves 10
    // for standard output.
    if (setting.file_size_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(setting.file_size_limit), static_cast<rlim_t>(setting.file_size_limit)};
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
    }
    if (setting.address_space_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(setting.address_space_limit),
                           static_cast<rlim_t>(setting.address_space_limit)};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return false;
    }
    if (setting.open_files_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(setting.open_files_limit),
                           static_cast<rlim_t>(setting.open_files_limit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return false;
    }
    if (const rlimit no_core{0, 0}; setting.held_signal != 0 && setrlimit(RLIMIT_CORE, &no_core) != 0)
        return false;
    if (setting.umask >= 0)
        umask(static_cast<mode_t>(setting.umask));
    // An ignored signal stays ignored across exec, so the program starts with this disposition.
    if (setting.held_signal != 0)
        signal(setting.held_signal, setting.held_signal_ignored ? SIG_IGN : SIG_DFL);
    // The user id goes last, since without root the two calls before it would fail. A caller that
    // is not root keeps its own user.
    if (setting.unprivileged && geteuid() == 0)
        return setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
    return true;
}

// Writes the setting's bytes to its FIFO once the child has opened it, and
// sends the signal while the child waits for more.
void feed_fifo(const run_setting& setting, const std::string& folder, pid_t child)
{
    const int fd = open_fifo_when_read(folder + "/" + setting.fifo, child);
    if (fd < 0)
        return;
    // A child that has ended must not end this process with SIGPIPE.
    const auto before = signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the bytes, so each round goes on from done.
    for (std::size_t done = 0; done < setting.fifo_bytes.size();) {
        const ssize_t n = write(fd, setting.fifo_bytes.data() + done, setting.fifo_bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    signal(SIGPIPE, before);
    // Sent while the FIFO is still open, so the child has not yet seen the end of its input. It
    // has not been waited for either, so its process id cannot have passed to another process.
    if (setting.held_signal != 0)
        kill(child, setting.held_signal);
    close(fd);
}

program_result run(const std::string& runner, const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, const run_setting& setting)
{
    const std::string out_path = make_scratch_file(std::string(setting.output_before, 'o'));
    const std::string err_path = make_scratch_file("");

    std::vector<std::string> words = runner_words(runner);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into words, which must not change until exec.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Not truncated, unlike standard error, so that the filler bytes survive.
        int out = open(out_path.c_str(), O_WRONLY);
        const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        // The scratch files are opened before chdir, so a relative path to them still holds.
        // prepare_child comes after it, as the user nobody may not be allowed into the folder.
        if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0 || !prepare_child(setting, out) ||
            dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // The program starts with the standard streams alone.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (child > 0 && !setting.fifo.empty())
        feed_fifo(setting, folder, child);
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {-1, "", "<could not run>", 0};
    // A run killed by signal 15 gives 143, as a shell reports it. The filler bytes are cut off the
    // front of the output.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            read_whole_file(out_path).substr(setting.output_before), read_whole_file(err_path), usage.ru_maxrss};
}

}  // namespace

int open_fifo_when_read(const std::string& path, pid_t reader)
{
    // WNOWAIT leaves an ended child to be collected by wait4 in run. While it still runs, waitid
    // also returns 0 but leaves si_pid at 0, hence the comparison.
    const auto reader_ended = [reader] {
        siginfo_t info{};
        return reader > 0 && waitid(P_PID, static_cast<id_t>(reader), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == reader;
    };
    // 3000 tries, 20 ms apart, make the minute.
    for (int tries = 0; tries < 3000 && !reader_ended(); ++tries) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);  // fails at once while no one reads
        if (fd >= 0) {
            // Back to blocking, so that a full FIFO makes the writer wait instead of failing.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        usleep(20000);
    }
    const int fd = open(path.c_str(), O_RDWR);  // opened for both, a FIFO never waits
    unlink(path.c_str());
    if (fd >= 0)
        close(fd);
    return -1;
}

std::vector<std::string> runner_words(const std::string& runner)
{
    std::vector<std::string> words;
    // For "a;;b c", start goes 0, 2, 3, 7 and gives "a" and "b c". Without the min, npos + 1 would
    // wrap to 0 and the loop would never end.
    for (std::size_t start = 0; start <= runner.size();) {
        const std::size_t end = std::min(runner.find(';', start), runner.size());
        if (end > start)
            words.push_back(runner.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

program_result run_program(const std::string& runner, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder)
{
    return run(runner, program, arguments, folder, {});
}

program_result run_program_in(const run_setting& setting, const std::string& program,
                              const std::vector<std::string>& arguments, const std::string& folder)
{
    return run(setting.runner, program, arguments, folder, setting);
}
