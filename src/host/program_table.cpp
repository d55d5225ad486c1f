// The ProgramTable rows and the two ways a ProgramName is read: for its key, and for the
// executable file that holds it.
#include <cstring>

#include "host/program.h"

// Programs 35-49 and 57-99 have no row. Rows 35-41 carry programs 50-56, and SORT00 closes
// the table: the lookup result is the row index, so the order is fixed.
const ProgramEntry PROGRAM_TABLE[] = {
    {"TMAR00", "00"}, {"TMAR01", "00"}, {"TMAR02", "00"}, {"TMAR03", "00"}, {"TMAR04", "00"},
    {"TMAR05", "00"}, {"TMAR06", "00"}, {"TMAR07", "01"}, {"TMAR08", "01"}, {"TMAR09", "01"},
    {"TMAR10", "01"}, {"TMAR11", "01"}, {"TMAR12", "01"}, {"TMAR13", "01"}, {"TMAR14", "01"},
    {"TMAR15", "01"}, {"TMAR16", "01"}, {"TMAR17", "02"}, {"TMAR18", "02"}, {"TMAR19", "02"},
    {"TMAR20", "03"}, {"TMAR21", "03"}, {"TMAR22", "03"}, {"TMAR23", "03"}, {"TMAR24", "04"},
    {"TMAR25", "04"}, {"TMAR26", "04"}, {"TMAR27", "04"}, {"TMAR28", "04"}, {"TMAR29", "04"},
    {"TMAR30", "05"}, {"TMAR31", "05"}, {"TMAR32", "05"}, {"TMAR33", "05"}, {"TMAR34", "06"},
    {"TMAR50", "06"}, {"TMAR51", "06"}, {"TMAR52", "07"}, {"TMAR53", "06"}, {"TMAR54", "07"},
    {"TMAR55", "07"}, {"TMAR56", "07"}, {"SORT00", "07"}, {nullptr, nullptr},
};

namespace {

// Counted from the end of a ProgramName: "TMAR1702.OVR" ends in program digits, level digits
// and the extension, so the key stands before the last six characters and the program digits
// are the 8th and 7th from the end.
constexpr size_t KEY_WIDTH = 6;
constexpr size_t KEY_END_FROM_END = 6;
constexpr size_t PROGRAM_DIGITS_FROM_END = 8;
constexpr size_t EXTENSION_WIDTH = 4;

void copy_text(char* target, size_t size, const char* source) {
    size_t length = std::strlen(source);
    if (length >= size) length = size - 1;
    std::memcpy(target, source, length);
    target[length] = '\0';
}

}  // namespace

void ut_prog_key(const char* name, char* key) {
    if (std::strcmp(name, PRODUCT_MENU_NAME) == 0) {
        copy_text(key, PROGRAM_KEY_SIZE, name);
        return;
    }
    // A name too short to hold a whole key gives what stands before its last six characters,
    // which matches no row.
    size_t length = std::strlen(name);
    size_t end = length > KEY_END_FROM_END ? length - KEY_END_FROM_END : 0;
    size_t start = end > KEY_WIDTH ? end - KEY_WIDTH : 0;
    std::memcpy(key, name + start, end - start);
    key[end - start] = '\0';
}

void ut_prog_file_name(const char* name, const char* executable_number, char* file_name) {
    copy_text(file_name, PROGRAM_NAME_SIZE, name);
    size_t length = std::strlen(file_name);
    if (std::strcmp(name, PRODUCT_MENU_NAME) != 0 && length >= PROGRAM_DIGITS_FROM_END) {
        file_name[length - PROGRAM_DIGITS_FROM_END] = executable_number[0];
        file_name[length - PROGRAM_DIGITS_FROM_END + 1] = executable_number[1];
    }
    if (length >= EXTENSION_WIDTH) std::memcpy(file_name + length - EXTENSION_WIDTH, ".EXE", EXTENSION_WIDTH);
}
