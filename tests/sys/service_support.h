// Shared set-up of the service tests: a fresh start of the system in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch.h"
#include "sys/service.h"

namespace tmar_test {

// For a death test: the console writes into memory, and what it wrote goes to standard
// error when the process exits, where the death test reads it.
void console_to_stderr_at_exit();

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A DOS name in a buffer the service may upper-case.
    char* name(const std::string& file);
    int16_t open(const std::string& file, int16_t mode, int16_t* handle);
    int16_t create(const std::string& file, int16_t mode, int16_t* handle);
    int16_t read(int16_t handle, int32_t record, std::string& bytes, int16_t length);
    int16_t write(int16_t handle, int32_t record, const std::string& bytes);
    int16_t lock(int16_t handle, int32_t record, int16_t length);
    int16_t unlock(int16_t handle, int32_t record, int16_t length);

    ScratchDirectory directory;

private:
    std::vector<std::vector<char>> names_;
};

}  // namespace tmar_test
