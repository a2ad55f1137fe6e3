#pragma once

#include <sys/resource.h>

// The largest file the test's process may write, for the object's lifetime: a write past it
// is cut short and the next one fails with EFBIG ("File too large"), as a full disk cuts a
// write short with ENOSPC. Unlike a full file system it needs no privileges. The signal the
// kernel sends with the failure is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};
