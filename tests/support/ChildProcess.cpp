#include "support/ChildProcess.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zone_test {

pid_t SpawnProcess(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    // vfork: a fork of a sanitized test copied the page tables of its whole
    // heap and shadow, and every page the test wrote afterwards faulted
    // again; that was a large share of a short test's time. The child
    // shares the parent's memory until exec, so it makes only system calls.
    const pid_t pid = vfork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A test that dies (a failed check under the sanitizer, a timeout)
        // takes its server along instead of leaving it running and holding
        // the test runner's output pipe open.
        syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (syscall(SYS_getppid) != parent) _exit(127);
        syscall(SYS_execve, argv[0], argv.data(), environ);
        _exit(127);
    }
    return pid;
}

int RunProcess(const std::vector<std::string>& args) {
    pid_t pid = SpawnProcess(args);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace zone_test
