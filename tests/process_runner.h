#pragma once

#include <string>
#include <utility>
#include <vector>

// Runs a program the way a shell would, for tests of a command-line tool.
struct ProcessOptions
{
    // Variables to set (name, value) in the child's environment.
    std::vector<std::pair<std::string, std::string>> setEnv;
    // Variables to remove from it.
    std::vector<std::string> unsetEnv;
    // Run as the unprivileged user "nobody" (the caller must be root).
    bool asNobody = false;
    // Send `interruptSignal` (SIGINT unless set) this long after the start;
    // negative: never.
    int interruptAfterMs = -1;
    int interruptSignal = 0;
    // Standard output goes to this file (opened for writing, say /dev/full)
    // instead of being captured; empty: captured.
    std::string stdoutPath;
    // Killed after this long, and the result says so.
    int timeoutMs = 60000;
};

struct ProcessResult
{
    int exitCode = -1; // -1 when it did not exit normally
    bool timedOut = false;
    bool execFailed = false; // the program could not be started (127)
    std::string out;
    std::string err;
    // From the interrupt (or the start, when none was sent) to the exit.
    long msAfterInterrupt = 0;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});
