/*
 * Drives the printer services of ut_service against host files: a test points a device variable
 * such as TMAR_LPT1 at a path in the scratch directory, opens a printer by number, writes, and
 * reads the path back. A write names no printer or handle, so the attached printer is state that
 * lasts from one service call to the next. The fixture therefore closes it after each test and
 * unsets the device variables, which outlive a test in the process environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sys/service.h"
#include "sys/service_support.h"
#include "sys/system.h"

namespace {

using tmar_test::read_file;

class Printer : public tmar_test::ServiceTest {
protected:
    void TearDown() override {
        // Closed before the base class resets the handles, so that no attached printer reaches the
        // next test.
        ut_service(SVC_PRINTER_CLOSE, {});
        // The base SetUp clears OSTYPE and its companions but not these.
        for (const char* device : {"TMAR_LPT1", "TMAR_LPT3", "TMAR_COM1", "TMAR_COM2"}) ::unsetenv(device);
        ServiceTest::TearDown();
    }
    int16_t print(const std::string& text) {
        // The service takes a writable buffer, so the constant text is copied first.
        std::string copy = text;
        return ut_service(SVC_PRINTER_WRITE, {.buffer = copy.data(), .length = static_cast<int16_t>(copy.size())});
    }
};

TEST_F(Printer, NumbersAboveThreeAreSerialPorts) {
    ::setenv("TMAR_COM1", directory.file("com1.txt").c_str(), 1);
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 4}), SR_OK);
    EXPECT_EQ(print("to COM1"), 0);
    EXPECT_EQ(ut_service(SVC_PRINTER_CLOSE, {}), 0);
    EXPECT_EQ(read_file(directory.file("com1.txt")), "to COM1");
}

TEST_F(Printer, PrinterNumbersOutsideTheLimitAreBadDevices) {
    ::setenv("TMAR_LPT1", directory.file("lpt1.txt").c_str(), 1);
    ::setenv("TMAR_COM2", directory.file("com2.txt").c_str(), 1);
    // With OSTYPE unset the highest printer is 5, so 6 is the first number refused.
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 6}), SR_BAD_DEVICE);
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = -1}), SR_BAD_DEVICE);
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 5}), SR_OK);  // COM2
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 0}), SR_OK);  // LPT1, releasing COM2
    EXPECT_EQ(print("x"), 0);
    EXPECT_EQ(ut_service(SVC_PRINTER_CLOSE, {}), 0);
    EXPECT_EQ(read_file(directory.file("lpt1.txt")), "x");
    EXPECT_EQ(read_file(directory.file("com2.txt")), "");
}

TEST_F(Printer, AnUnsetDeviceIsABadDevice) {
    // Number 3 is within the limit; the refusal comes from TMAR_LPT3 being unset.
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 3}), SR_BAD_DEVICE);
    EXPECT_EQ(ut_service(SVC_PRINTER_CLOSE, {}), 0);
}

TEST_F(Printer, WritingWithoutAPrinterAttachesTheDefaultForTheWrite) {
    EXPECT_EQ(print("lost"), -10);
    ::setenv("TMAR_LPT1", directory.file("default.txt").c_str(), 1);
    EXPECT_EQ(print("line 1\r\n"), 0);
    // The second write must add to the file, not start it afresh.
    EXPECT_EQ(print("line 2\r\n"), 0);
    EXPECT_EQ(read_file(directory.file("default.txt")), "line 1\r\nline 2\r\n");
}

// A program's end closes every handle, the printer's among them. A data file the next program
// opens may get that handle; report lines must still go to the printer, and releasing the
// printer must not close the data file.
TEST_F(Printer, AClosedPrinterHandleIsNoLongerThePrinters) {
    ::setenv("TMAR_LPT1", directory.file("lpt1.txt").c_str(), 1);
    ASSERT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 1}), SR_OK);
    EXPECT_EQ(print("first "), 0);
    // Closes by handle number, behind the printer service's back.
    for (int16_t handle = 0; handle < 20; ++handle) ut_service(SVC_CLOSE, {.handle = handle});

    tmar_test::write_file(directory.file("data.dat"), "RECORD");
    int16_t data = -1;
    ASSERT_EQ(open("data.dat", 0, &data), SR_OK);
    EXPECT_EQ(print("second"), 0);
    EXPECT_EQ(ut_service(SVC_PRINTER_CLOSE, {}), 0);

    std::string bytes;
    EXPECT_EQ(read(data, 0, bytes, 6), SR_OK);
    EXPECT_EQ(bytes, "RECORD");
    EXPECT_EQ(read_file(directory.file("data.dat")), "RECORD");
    EXPECT_EQ(read_file(directory.file("lpt1.txt")), "first second");
}

TEST_F(Printer, NetWareHasThreePrinters) {
    ::setenv("OSTYPE", "6", 1);
    ::setenv("TMAR_COM1", directory.file("com1.txt").c_str(), 1);
    // Kind 6 lowers the limit to 3, so 4 is refused although TMAR_COM1 is set.
    EXPECT_EQ(ut_service(SVC_PRINTER_OPEN, {.printer = 4}), SR_BAD_DEVICE);
}

}  // namespace
