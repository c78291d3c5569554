// Runs a fuzz target once on every file of the folders (or files) given, so
// the seed corpora and every finding kept in them run under ctest without
// libFuzzer. A folder without a single file fails: an empty corpus tests nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool run_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
  std::fflush(stdout);
  // A copy of exactly the file's size, so reading past its end is caught;
  // as under libFuzzer, an empty input still comes with a valid pointer.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  static uint8_t no_byte = 0;
  LLVMFuzzerTestOneInput(input.empty() ? &no_byte : input.data(), input.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path root(argv[i]);
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    if (std::filesystem::is_directory(root, error)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(root, error)) {
      paths.push_back(root);
    } else {
      std::fprintf(stderr, "%s is neither a folder nor a file\n", argv[i]);
      return 1;
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      if (!run_file(path)) return 1;
      ++files;
    }
  }
  if (files == 0) {
    std::fprintf(stderr, "no corpus file found\n");
    return 1;
  }
  std::printf("%d files replayed\n", files);
  return 0;
}
