// A fuzz target as a plain program: runs LLVMFuzzerTestOneInput once on every file of
// the folders it is given (the seed corpus and the past findings), so that every case
// the fuzzer ever kept is replayed by the ordinary tests, without clang. A broken
// property aborts the program; an empty corpus folder is an error too, since a replay
// of nothing proves nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The regular files of a folder and its subfolders, in name order; hidden files (the
// .gitkeep of an empty findings folder) are not cases.
std::vector<fs::path> cases_in(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    if (entry.path().filename().string().starts_with(".")) continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Usage: <target>_replay CORPUS [FINDINGS...]. The first folder must hold cases; the
// others may be empty.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS [FINDINGS...]\n", argv[0]);
    return 2;
  }
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (!fs::is_directory(argv[i], error)) {
      std::fprintf(stderr, "%s: no such folder\n", argv[i]);
      return 2;
    }
    const std::vector<fs::path> files = cases_in(argv[i]);
    if (i == 1 && files.empty()) {
      std::fprintf(stderr, "%s: the seed corpus is empty\n", argv[i]);
      return 2;
    }
    for (const fs::path& file : files) {
      // Named first, so that the input of a crash is on the log just above it.
      std::fprintf(stderr, "%s\n", file.c_str());
      const std::string bytes = bytes_of(file);
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    total += files.size();
  }
  std::printf("%zu cases replayed\n", total);
  return 0;
}
