#include "runtime/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace cdk {

std::optional<std::string> read_whole_file(const std::string& path, std::size_t max_bytes) {
  // Non-blocking, so that a FIFO without a writer is refused rather than waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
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

// The path's folder with its trailing separator; empty for a bare name.
std::string folder_prefix(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file the path names once the symbolic links of its last part are
// followed; nothing when they loop. A dangling link gives the name it holds.
std::optional<std::string> followed_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return path;  // no link: the path itself, whatever else it is
    if (static_cast<std::size_t>(n) == sizeof target || n == 0) return std::nullopt;
    std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : folder_prefix(path) + next;
  }
  return std::nullopt;
}

// A new file under a short name of its own in the folder, opened for writing.
// It is created with the mode a plain create asks for, so the kernel applies
// the process's umask: the umask is never set, not even for a moment, which
// another thread writing at the same time could otherwise catch and keep.
int create_temporary(const std::string& prefix, mode_t mode, std::string& name) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
      if (errno == EINTR) continue;
      return -1;
    }
    name = prefix + ".cdk-";
    for (unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, FileAccess access) {
  // The bytes go to a temporary file beside the target, renamed over it once
  // complete, so a failed write never leaves the target emptied or cut short.
  // Through a link, the file it names is the one replaced and the link stays.
  const std::optional<std::string> target = followed_links(path);
  if (!target) return false;
  // A replaced file keeps its rights: a file of codes that only its owner could
  // read must not become readable by all. A new one gets a plain create's.
  std::optional<mode_t> mode;
  if (access == FileAccess::OwnerOnly) {
    mode = 0600;
  } else if (struct stat st {}; ::stat(target->c_str(), &st) == 0) {
    mode = st.st_mode & 0777;
  }
  std::string temporary;
  int fd = create_temporary(folder_prefix(*target), mode ? 0600 : 0666, temporary);
  if (fd < 0) return false;
  bool ok = (!mode || ::fchmod(fd, *mode) == 0) && write_all(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), target->c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

void ignore_file_size_signal() { ::signal(SIGXFSZ, SIG_IGN); }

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
