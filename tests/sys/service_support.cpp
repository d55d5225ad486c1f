/*
 * Gives each service test a clean start and short calls for the file services. SetUp and TearDown
 * reset the handles and memory that the system keeps between calls, and the wrappers turn their
 * arguments into one ut_service request and return its result unchanged.
 */
#include "sys/service_support.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"

#include "platform/dos_file.h"
#include "sys/memory.h"
#include "sys/system.h"

namespace tmar_test {

void console_to_stderr_at_exit() {
    // Static because the exit handler runs after this function returns; built before the handler
    // is registered, it is destroyed only after the handler has run.
    static tmar::ConsoleScript script;
    tmar::console_attach_script(&script);
    std::atexit([] { std::fputs(script.output.c_str(), stderr); });
}

void ServiceTest::SetUp() {
    for (const char* variable : {"AUSER", "APROGS", "AFILES", "OSTYPE", "TERMNO", "TMAR_TODAY"}) ::unsetenv(variable);
    dos::reset_handles();
    ut_sys_reset_for_test();
    ut_mem_reset();
}

void ServiceTest::TearDown() {
    // Locks refer to handles, so they go before the handles are reset.
    ut_svc_release_locks();
    dos::reset_handles();
    ut_mem_reset();
}

char* ServiceTest::name(const std::string& file) {
    const std::string full = directory.file(file);
    // names_ keeps the buffer until the fixture ends; later growth moves the inner vectors without
    // moving their characters, so earlier pointers stay valid.
    names_.emplace_back(full.begin(), full.end());
    names_.back().push_back('\0');
    return names_.back().data();
}

int16_t ServiceTest::open(const std::string& file, int16_t mode, int16_t* handle) {
    return ut_service(SVC_OPEN, {.name = name(file), .mode = mode, .handle_out = handle});
}

int16_t ServiceTest::create(const std::string& file, int16_t mode, int16_t* handle) {
    return ut_service(SVC_CREATE, {.name = name(file), .mode = mode, .handle_out = handle});
}

int16_t ServiceTest::read(int16_t handle, int32_t record, std::string& bytes, int16_t length) {
    bytes.assign(static_cast<size_t>(length), '\0');
    return ut_service(SVC_READ, {.buffer = bytes.data(), .record = record, .length = length, .handle = handle});
}

int16_t ServiceTest::write(int16_t handle, int32_t record, const std::string& bytes) {
    std::string copy = bytes;
    return ut_service(SVC_WRITE, {.buffer = copy.data(), .record = record, .length = static_cast<int16_t>(copy.size()),
                                  .handle = handle});
}

int16_t ServiceTest::lock(int16_t handle, int32_t record, int16_t length) {
    return ut_service(SVC_LOCK, {.record = record, .length = length, .handle = handle});
}

int16_t ServiceTest::unlock(int16_t handle, int32_t record, int16_t length) {
    return ut_service(SVC_UNLOCK, {.record = record, .length = length, .handle = handle});
}

}  // namespace tmar_test
