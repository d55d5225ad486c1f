// The check shared by the tests of the sources: a call must fail with a SourceError whose text
// begins with the expected words (the file and line, then the reason).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "admin/source_reader.h"

template <typename Call>
void expect_source_error(Call call, const std::string& expected, const std::string& context) {
    try {
        call();
        ADD_FAILURE() << "no error for: " << context;
    } catch (const admin::SourceError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}
