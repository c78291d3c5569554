/*
 * Reads and replaces whole files through POSIX descriptors and finds the executable's folder.
 * Failures come back as an empty optional or false, not as error codes. Reading and writing both
 * go on after short transfers and after calls interrupted by a signal.
 */
#include "runtime/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace cdk {

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The checks use the open descriptor, so they concern the very file that is read, even if the
  // path is renamed meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // Checked again while reading, since the file may grow after fstat or report a smaller size
    // than it delivers.
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

namespace {

bool write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once.
mode_t process_umask() {
  mode_t old = ::umask(0);
  ::umask(old);
  return old;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, FileAccess access) {
  // The bytes go to a temporary file beside the target, renamed over it once
  // complete, so a failed write never leaves the target emptied or cut short.
  std::string temporary = path + ".XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone, so the default access has to be widened: a mask
  // of 022 gives 0644.
  const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : (0666 & ~process_umask());
  // The data is flushed to disk before the rename, so the new name does not come to stand for
  // unwritten content.
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
  // close comes first in the expression so that it runs even after a failure.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

std::string with_txt_suffix(std::string_view name) {
  std::string result(name);
  if (!name.ends_with(".txt")) result += ".txt";
  return result;
}

std::string program_folder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the path is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace cdk
