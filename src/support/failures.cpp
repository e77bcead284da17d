#include "support/failures.h"

#include <cstdio>
#include <utility>

namespace nimb {

namespace {

// The file name from "src/" on, so the number does not depend on where the tree was built.
// A header reached through a layer's include folder (build/layers/<library>/) counts from there.
std::string_view ModuleName(std::string_view file) {
  if (const auto src = file.rfind("src/"); src != std::string_view::npos) {
    return file.substr(src + 4);
  }
  if (const auto layers = file.rfind("layers/"); layers != std::string_view::npos) {
    const auto library = file.find('/', layers + 7);
    if (library != std::string_view::npos) return file.substr(library + 1);
  }
  return file;
}

}  // namespace

std::uint16_t ModuleSegment(std::string_view sourceFile) {
  std::uint32_t hash = 2166136261u;  // FNV-1a, folded to 16 bits
  for (unsigned char c : ModuleName(sourceFile)) hash = (hash ^ c) * 16777619u;
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

RuntimeFailure::RuntimeFailure(int number, SourcePlace where)
    : std::runtime_error("runtime error " + std::to_string(number)),
      number_(number),
      segment_(ModuleSegment(where.file)),
      offset_(static_cast<std::uint16_t>(where.line)),
      source_(std::string(ModuleName(where.file)) + ":" + std::to_string(where.line)) {}

RuntimeFailure::RuntimeFailure(int number, std::string cause, SourcePlace where)
    : RuntimeFailure(number, where) {
  cause_ = std::move(cause);
}

std::string RuntimeFailure::place() const {
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment_, offset_);
  return text;
}

}  // namespace nimb
