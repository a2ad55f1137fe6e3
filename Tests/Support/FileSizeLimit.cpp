/*
 * Lowers the process's soft file size limit and later puts it back.
 */
#include "Support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <csignal>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back first, so SIGXFSZ stays ignored while the lower one applies.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}
