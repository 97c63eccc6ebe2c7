#pragma once
// Holds the process's file-size limit at `bytes` for the object's lifetime: what a full disk
// (0) or one with a few pages free looks like to every writer of the process, its threads
// included. A write past the limit fails with EFBIG instead of raising SIGXFSZ. Processes
// started before (the local cloud) keep their own limit.

#include <csignal>
#include <sys/resource.h>

namespace kltest {

struct FileSizeLimit {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

} // namespace kltest
