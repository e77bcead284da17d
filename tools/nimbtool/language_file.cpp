/*
 * Finds the default listing of texts and compiles a listing into the bytes of the language file,
 * with a more helpful message when the default cannot be read.
 */
#include "language_file.h"

#include "errors.h"
#include "file_io.h"
#include "ral.h"
#include "templates.h"

namespace nimbtool {

std::filesystem::path DefaultLanguageListing() {
  return TemplateDir() / "ENGLISH.TXT";
}

std::vector<std::uint8_t> LanguageFileFrom(const std::filesystem::path& listing, bool isDefault) {
  try {
    return CompileRalListing(ReadFileText(listing), listing.string());
  } catch (const FileError& e) {
    // A listing the user named keeps its plain error. Faults inside a listing are
    // DescriptionErrors and pass by this handler in both cases.
    if (!isDefault) throw;
    // The sources have moved or gone since nimbtool was built.
    throw FileError(std::string(e.what()) + " (the door's texts for " + kLanguageFileName +
                    "); name a listing with --language LISTING, or leave the language files out "
                    "with \"languages\": null in the description");
  }
}

}  // namespace nimbtool
