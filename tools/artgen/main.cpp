// artgen: writes the pager's screens and animation frames into a directory (share/ANSIS).
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "art_files.h"

int main(int argc, char** argv) {
  // A leading dash counts as a request for the usage text, so a mistyped option does not create a
  // directory of that name.
  if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
    std::cerr << "usage: artgen DIRECTORY   (writes the screens and frames, e.g. share/ANSIS)\n";
    return 2;
  }
  try {
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const artgen::ArtFile& file : artgen::AllArt()) {
      std::ofstream out(dir / file.name, std::ios::binary | std::ios::trunc);
      out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
      // A file that could not be opened ends up here too, since writing to a failed stream leaves
      // it failed. Files written earlier in the loop stay.
      if (!out) throw std::runtime_error("cannot write " + (dir / file.name).string());
    }
  } catch (const std::exception& failure) {
    std::cerr << "artgen: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
