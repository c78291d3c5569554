// cdk_bench_launch OUT_FILE PROGRAM [ARG...]: runs the program and writes its
// exit status and peak resident memory (KiB) to OUT_FILE. The benchmarks
// measure memory through this small process because a child's maxrss also
// holds the memory of the process that spawned it (Linux carries it over at
// exec), which for the benchmark itself would be its whole heap. Uses libc only.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_FILE PROGRAM [ARG...]\n", argv[0]);
    return 2;
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
    std::fprintf(stderr, "cdk_bench_launch: cannot start %s\n", argv[2]);
    return 127;
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return 126;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out || std::fprintf(out, "%d %ld\n", code, usage.ru_maxrss) < 0 || std::fclose(out) != 0) return 125;
  return code;
}
