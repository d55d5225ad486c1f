/*
 * Gives a test its own copy of the demo sources and edits one text in it, so the originals in
 * install/ stay unchanged for the other tests.
 */
#include "admin/sources_support.h"

#include <gtest/gtest.h>

namespace admin_test {

namespace fs = std::filesystem;

fs::path copy_sources(const tmar_test::ScratchDirectory& scratch) {
    fs::path copy = scratch.path() + "sources";
    fs::copy(fs::path(TMAR_SOURCE_DIR) / "install", copy, fs::copy_options::recursive);
    return copy;
}

void replace_in_file(const fs::path& path, const std::string& from, const std::string& to) {
    std::string text = tmar_test::read_file(path.string());
    size_t at = text.find(from);
    // A fatal failure leaves only this function: the file stays unwritten and the calling test
    // goes on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    tmar_test::write_file(path.string(), text);
}

}  // namespace admin_test
