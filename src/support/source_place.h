// The place in the source that called a function: file and line, taken at the call site by a
// default argument. std::source_location would do, but not every compiler the project builds
// with has it together with the standard library it uses; both GCC and clang know these
// builtins.
#pragma once

namespace nimb {

struct SourcePlace {
  const char* file = "";
  unsigned line = 0;

  static constexpr SourcePlace Here(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

}  // namespace nimb
