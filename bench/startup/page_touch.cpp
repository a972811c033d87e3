// What first touches of memory cost a start-up on this machine, for the start-up bench.
//
//   bench_page_touch --calibrate [MiB]     prints "first-touch-us-per-page <us>": the median over five
//                                          rounds of writing one byte to each 4 KiB page of fresh
//                                          anonymous memory (huge pages off), 64 MiB by default
//   bench_page_touch --run <program> [args...]
//                                          runs the program with its output passed through, then
//                                          prints "minor-faults <n>": the page faults it took that
//                                          needed no disk read (first touches, copy-on-write, pages
//                                          of files already cached), from start to exit
//
// Under some hypervisors a fault costs ten times what it costs on bare hardware, so two start-ups
// that touch different amounts of memory compare differently from one machine to the next; the
// bench prints both figures beside its times to show how much of a gap that explains.

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;

double touchFreshMemoryUsPerPage(std::size_t bytes)
{
    void *memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return -1;
    // Transparent huge pages would turn 512 faults into one: a start-up's small allocations get none.
    madvise(memory, bytes, MADV_NOHUGEPAGE);
    auto *bytesOf = static_cast<volatile char *>(memory);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t offset = 0; offset < bytes; offset += kPage)
        bytesOf[offset] = 1;
    const auto elapsed = std::chrono::steady_clock::now() - start;
    munmap(memory, bytes);
    return std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(bytes / kPage);
}

int calibrate(int mebibytes)
{
    if (mebibytes <= 0) {
        std::fprintf(stderr, "bench_page_touch: the size must be a positive number of MiB\n");
        return 2;
    }
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        const double us = touchFreshMemoryUsPerPage(static_cast<std::size_t>(mebibytes) << 20);
        if (us < 0) {
            std::perror("bench_page_touch: mmap");
            return 1;
        }
        rounds.push_back(us);
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("first-touch-us-per-page %.2f\n", rounds[rounds.size() / 2]);
    return 0;
}

int runCounted(char **argv)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("bench_page_touch: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[0], argv);
        std::fprintf(stderr, "bench_page_touch: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("bench_page_touch: wait4");
            return 1;
        }
    }
    std::printf("minor-faults %ld\n", usage.ru_minflt);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--calibrate") == 0)
        return calibrate(argc >= 3 ? std::atoi(argv[2]) : 64);
    if (argc >= 3 && std::strcmp(argv[1], "--run") == 0)
        return runCounted(argv + 2);
    std::fprintf(stderr, "usage: bench_page_touch --calibrate [MiB] | --run <program> [args...]\n");
    return 2;
}
