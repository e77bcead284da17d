// The door's template files: the screens and frames, the sample DIE_ZOMB.CFG, NOPAGE.DAT,
// nimb.toml and the language listing. An installed nimbtool finds them in share/zombrel beside
// its own bin/; one in a build tree takes the share/ of the sources it was built from.
#pragma once

#include <filesystem>

namespace nimbtool {

std::filesystem::path TemplateDir();

// newdoor: a door directory of its own for one door (NIMB_DOORDIR) made from the templates:
// DIE_ZOMB.CFG, ANSIS, nimb.toml, an empty NOPAGE.DAT with the sample beside it and an empty
// ZOMB.LOG. A directory that already holds a DIE_ZOMB.CFG is left as it is (an error).
void MakeDoorDir(const std::filesystem::path& dir);

}  // namespace nimbtool
