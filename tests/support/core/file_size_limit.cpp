#include "support/core/file_size_limit.h"

#include <stdexcept>

#include "runtime/file_io.h"

namespace cdk::test {

FileSizeLimit::FileSizeLimit(std::size_t bytes) {
  ignore_file_size_signal();
  if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("cannot read the file-size limit");
  rlimit limited = previous_;
  limited.rlim_cur = static_cast<rlim_t>(bytes);
  if (previous_.rlim_max != RLIM_INFINITY && limited.rlim_cur > previous_.rlim_max)
    limited.rlim_cur = previous_.rlim_max;
  if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("cannot set the file-size limit");
}

FileSizeLimit::~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

}  // namespace cdk::test
