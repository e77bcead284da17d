// Inside the markup's code sets: the byte-indexed tables of handlers.
#pragma once

#include <array>
#include <initializer_list>

namespace nimb {

template <typename Handler>
struct CodeEntry {
  char code;
  Handler handler;
};

// A table indexed by the code byte; codes without an entry hold null.
template <typename Handler>
constexpr std::array<Handler, 256> CodeTable(std::initializer_list<CodeEntry<Handler>> entries) {
  std::array<Handler, 256> table{};
  for (const auto& entry : entries) table[static_cast<unsigned char>(entry.code)] = entry.handler;
  return table;
}

}  // namespace nimb
