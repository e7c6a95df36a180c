#pragma once

// Helpers for tests that compare the work of two input sizes in one run.

#include <malloc.h>

#include <ctime>

namespace quillmar {
namespace test {

// Processor time of the calling thread, so that other processes do not count.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Keeps memory the process frees for its own later use instead of handing it back to the
// system. A read that needs fresh pages pays the kernel for each, which costs more on one
// machine than on another; once both sizes of a comparison have been read, neither needs
// fresh pages any more.
inline void keepFreedMemory()
{
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

} // namespace test
} // namespace quillmar
