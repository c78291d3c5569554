// Writes the tool's settings file for a given server, so the run command can
// start the tool with its connection panel already filled in.
//   cdk_write_settings PATH HOST USER PASSWORD PORT
// The arguments come from the shell as UTF-8; the file holds GBK.
#include <cstdio>
#include <string>

#include "connection/settings_file.h"
#include "runtime/gbk_text.h"

namespace {

bool to_gbk(const char* name, const char* utf8, std::string& out) {
  bool dropped = false;
  out = cdk::gbk_from_utf8(utf8, &dropped);
  if (dropped) {
    std::fprintf(stderr, "cdk_write_settings: %s has characters GBK cannot hold\n", name);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s PATH HOST USER PASSWORD PORT\n", argv[0]);
    return 2;
  }
  cdk::ConnectionSettings settings;
  if (!to_gbk("HOST", argv[2], settings.host) || !to_gbk("USER", argv[3], settings.user) ||
      !to_gbk("PASSWORD", argv[4], settings.password) || !to_gbk("PORT", argv[5], settings.port)) {
    return 2;
  }
  if (!cdk::write_settings_file(argv[1], settings)) {
    std::fprintf(stderr, "cdk_write_settings: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
