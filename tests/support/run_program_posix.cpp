// Running a program on POSIX systems: fork, redirect, exec, wait.
#include "run_program.h"

#include "scratch_file.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

program_result run(const std::string& runner, const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& folder, bool closed_pipe)
{
    const std::string out_path = make_scratch_file("");
    const std::string err_path = make_scratch_file("");

    std::vector<std::string> words;
    if (!runner.empty())
        words.push_back(runner);
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        if (int ends[2]; closed_pipe && pipe(ends) == 0) {
            close(ends[0]);
            out = ends[1];
            signal(SIGPIPE, SIG_DFL);  // as a shell would start it, whatever this process does
        }
        const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(folder.c_str()) != 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {-1, "", "<could not run>", 0};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_whole_file(out_path),
            read_whole_file(err_path), usage.ru_maxrss};
}

}  // namespace

program_result run_program(const std::string& runner, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& folder)
{
    return run(runner, program, arguments, folder, false);
}

program_result run_program_into_closed_pipe(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::string& folder)
{
    return run("", program, arguments, folder, true);
}
