// Reading back what a program wrote: a field of a record of an open data file, read through
// the record layer, and the records in use of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmar_test {

// A field of a record (record 0: the header section) as a number; a record or field that
// cannot be read fails the test and gives 0.
double field_number(int16_t handle, int32_t record, uint16_t field);
// The field as a text, trailing blanks kept; "" when it cannot be read (the test fails).
std::string field_text(int16_t handle, int32_t record, uint16_t field);
// The record numbers in use of the file, in order.
std::vector<int32_t> records_in_use(int16_t handle);

}  // namespace tmar_test
