// The demo installation's sources as the tests of the tool change them: a copy of its own for
// the test, and one text of a source file replaced.
#pragma once

#include <filesystem>
#include <string>

#include "support/scratch.h"

namespace admin_test {

// A copy of install/ in the scratch directory ("sources").
std::filesystem::path copy_sources(const tmar_test::ScratchDirectory& scratch);
// Replaces the first `from` of the file by `to`; a file without it fails the test.
void replace_in_file(const std::filesystem::path& path, const std::string& from, const std::string& to);

}  // namespace admin_test
