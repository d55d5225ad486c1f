/*
 * Checks when ut_svc_translate shows an error report, using a scripted console that supplies the
 * keys and collects the output.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "sys/service.h"

namespace {

TEST(ServiceReport, AnUnlistedErrorIsReportedAndWaitsForAKey) {
    tmar::ConsoleScript script;
    // Two keys are queued so that an extra read would show in consumed.
    script.input = "\rX";
    tmar::console_attach_script(&script);
    const int16_t result = ut_svc_translate(SVC_READ, 22, 31);
    // Detached before script, a local object, goes out of scope.
    tmar::console_attach_script(nullptr);
    EXPECT_EQ(result, SR_UNKNOWN);
    EXPECT_EQ(script.output, "\r\nUnknown Error:Function Code:4: errno:22: doserrno:31:\r\nTouch RTN:");
    EXPECT_EQ(script.consumed, 1u);  // one key, and only one, was taken
}

TEST(ServiceReport, ListedErrorsAndCodesWithoutRowsShowNothing) {
    tmar::ConsoleScript script;
    tmar::console_attach_script(&script);
    EXPECT_EQ(ut_svc_translate(SVC_OPEN, 2, 2), SR_NOT_FOUND);
    EXPECT_EQ(ut_svc_translate(SVC_SEEK, 22, 31), SR_UNKNOWN);
    tmar::console_attach_script(nullptr);
    EXPECT_EQ(script.output, "");
}

}  // namespace
