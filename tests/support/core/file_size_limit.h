#pragma once
// A file-size limit on this process while an instance lives, as `ulimit -f`
// sets it: a write past it fails with EFBIG (SIGXFSZ is ignored, as the
// program does at start-up). The earlier limit comes back at the end.
#include <sys/resource.h>

#include <cstddef>

namespace cdk::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::size_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

}  // namespace cdk::test
