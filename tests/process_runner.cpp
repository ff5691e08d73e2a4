/*
 * Starts a program in a forked child and collects its output, exit code and timing in the parent.
 * The child redirects its standard streams, adjusts its environment and user, and then becomes the
 * program. Meanwhile the parent polls two pipes, appends what arrives to the result, and sends the
 * interrupt or the kill when its time comes. Once both pipes have ended, or the loop is left
 * early, it reaps the child and decodes its status.
 */
#include "tests/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Runs in the child and never comes back: it ends in execv or in _exit(127). _exit skips the exit
// handlers and the unflushed stdio buffers inherited from the parent, which would otherwise run or
// be written twice.
[[noreturn]] void RunChild(const std::vector<std::string>& argv, const ProcessOptions& options,
                           int outFd, int errFd)
{
    if (!options.stdoutPath.empty())
    {
        // Without O_CREAT the file must exist already. It is opened before the change of user, so
        // with the caller's rights.
        const int file = ::open(options.stdoutPath.c_str(), O_WRONLY | O_TRUNC);
        if (file < 0)
        {
            std::fprintf(stderr, "cannot open %s: %s\n", options.stdoutPath.c_str(),
                         std::strerror(errno));
            ::_exit(127);
        }
        outFd = file;
    }
    ::dup2(outFd, STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_RDONLY);
    if (devNull >= 0)
        ::dup2(devNull, STDIN_FILENO);

    // Removal comes first, so a name in both lists ends up set.
    for (const std::string& name : options.unsetEnv)
        ::unsetenv(name.c_str());
    for (const auto& [name, value] : options.setEnv)
        ::setenv(name.c_str(), value.c_str(), 1);

    if (options.asNobody)
    {
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
        {
            std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
            ::_exit(127);
        }
    }

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
}
} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessResult result;
    // Close-on-exec keeps the pipe ends themselves out of the program; the copies that dup2 puts
    // on 1 and 2 lose the flag and stay open.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
    {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }

    const Clock::time_point start = Clock::now();
    // The parent closes its write ends right after the fork, or its reads would never meet the end
    // of the output.
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(argv, options, outPipe[1], errPipe[1]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0)
    {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }

    Clock::time_point interruptedAt = start;
    bool interrupted = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0)
    {
        const long elapsed = MsSince(start);
        if (!interrupted && options.interruptAfterMs >= 0 && elapsed >= options.interruptAfterMs)
        {
            ::kill(pid, options.interruptSignal != 0 ? options.interruptSignal : SIGINT);
            interrupted = true;
            interruptedAt = Clock::now();
        }
        if (elapsed >= options.timeoutMs)
        {
            ::kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        // Waits at most 10 ms, so that the interrupt and the timeout are noticed even while the
        // child is silent.
        if (::poll(fds, 2, 10) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i)
        {
            // A writer that closes without more data may raise POLLHUP alone; the read then
            // returns 0, which ends this pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
            {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    result.msAfterInterrupt = MsSince(interruptedAt);
    // A child ended by a signal, the timeout's SIGKILL included, keeps the exit code -1.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.execFailed = result.exitCode == 127;
    return result;
}
