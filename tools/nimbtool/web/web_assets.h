// The page of `nimbtool web` (assets/ of these sources), compiled into the program at build
// time: nothing is read or fetched at run time.
#pragma once

#include <string_view>

namespace nimbtool::web {

struct Asset {
  std::string_view path;  // "/index.html"
  std::string_view type;  // its Content-Type
  std::string_view bytes;
};

// The asset at `path` ("/" is "/index.html"); nullptr when there is none.
const Asset* FindAsset(std::string_view path);

}  // namespace nimbtool::web
