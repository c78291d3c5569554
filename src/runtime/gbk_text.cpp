#include "runtime/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace cdk {
namespace {

// One converter per direction and thread: iconv_t keeps shift state and is not
// safe to share, and opening one costs more than a short conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed for CP936");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts input; on an unconvertible or invalid sequence calls on_bad(out, in_left)
  // which returns how many input bytes to skip.
  template <typename OnBad>
  std::string run(std::string_view input, OnBad on_bad) {
    std::string out;
    out.reserve(input.size() * 3 / 2 + 8);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    char buffer[4096];
    while (in_left > 0) {
      char* o = buffer;
      size_t o_left = sizeof buffer;
      size_t r = iconv(cd_, &in, &in_left, &o, &o_left);
      out.append(buffer, static_cast<size_t>(o - buffer));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence at the end)
        size_t skip = on_bad(out, std::string_view(in, in_left));
        if (skip == 0 || skip > in_left) skip = in_left;
        in += skip;
        in_left -= skip;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& to_utf8() {
  thread_local Converter c("UTF-8", "CP936");
  return c;
}
Converter& to_gbk() {
  thread_local Converter c("CP936", "UTF-8");
  return c;
}

size_t utf8_sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::string utf8_from_gbk(std::string_view gbk) {
  return to_utf8().run(gbk, [](std::string& out, std::string_view rest) -> size_t {
    out += "\xEF\xBF\xBD";
    // A lead byte with a bad trail: drop only the lead so the next byte is read afresh.
    (void)rest;
    return 1;
  });
}

std::string gbk_from_utf8(std::string_view utf8, bool* dropped) {
  bool any = false;
  std::string out = to_gbk().run(utf8, [&any](std::string&, std::string_view rest) -> size_t {
    any = true;
    size_t n = utf8_sequence_length(static_cast<unsigned char>(rest.front()));
    return n <= rest.size() ? n : rest.size();
  });
  if (dropped) *dropped = any;
  return out;
}

}  // namespace cdk
