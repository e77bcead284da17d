// nimbtool's command line: `mkboard DIR [--from DESC.json]`, `dump FILE [--json] [--type T]`,
// `ral build TEXTS OUT.RAL`, `ral dump FILE.RAL [--json]` and `attach PATH`.
#pragma once

#include <iosfwd>

namespace nimbtool {

// Runs one command; returns the exit code: 0 done, 1 a file or description failed, 2 bad usage.
int RunNimbtool(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err);

}  // namespace nimbtool
