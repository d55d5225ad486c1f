// The screen-format file and the print-layout files: loading the running program's screen
// format and its chosen print layout into memory, finding the records of a section, binding
// program variables to value fields and reading or setting their values, releasing a layout,
// and the dialogue in which the operator chooses a print layout.
//
//   screen formats  "%s%4sSCFM.DAT"    (AFILES directory, application code)
//   print layouts   "%s%4s%2sPL.DAT"   (AUSER directory, application and company code), or
//                   "%s%4s00PL.DAT"    (AFILES directory) when the first does not exist
// The record layouts are in layout/layout_record.h.
#pragma once

#include <cstdint>

// One of the two layout contexts. A context that holds nothing has handle -1 and its table
// references either 0 (never loaded) or all bits set (released, or a load that failed); no
// lookup reads a table then.
struct LayoutContext {
    int16_t handle;              // the layout file while it is open; -1 none
    int16_t report_file;         // print context: the report file handle of the report output
    int32_t highest_used;        // of the layout file
    uint32_t records;            // pool reference of the in-memory record table
    uint32_t values;             // pool reference of the ValueEntry table (a layout read from its file)
    uint32_t slots;              // pool reference of the slot area
    uint8_t report_destination;  // print context: the report destination of the report output
};
extern LayoutContext g_screen_format;
extern LayoutContext g_print_layout;

// The report state a loaded print layout sets: its line width, page length and the lines of
// a page that section lines may not use.
struct LayoutPage {
    int16_t line_width;
    int16_t page_length;
    int16_t reserved_lines;
};
extern LayoutPage g_layout_page;

// The print layout chosen by ut_layout_choose (1-255), 0 = none.
extern uint8_t g_layout_number;

// ValueEntry: a value field of a print layout that is read from its file while printing.
constexpr int VALUE_ENTRY_SIZE = 12;
constexpr int VE_MARK = 0;         // "V"; the end entry is 12 bytes 0xFF
constexpr int VE_SECTION = 1;
constexpr int VE_DATA_NUMBER = 2;  // 2 bytes
constexpr int VE_PLACE = 4;        // 4-byte value place
constexpr uint8_t VALUE_ENTRY_MARK = 'V';

// Program start: both contexts hold nothing (handles -1, references cleared), no bound
// variables, no layout chosen.
void ut_layout_reset();

// The context's record table, or nullptr when it holds none.
uint8_t* ut_layout_records(const LayoutContext& context);

// Loads the running program's screen format: 0, or the failure has been shown.
int16_t ut_form_load();
// The name of the running application's screen-format file as messages show it.
void ut_form_file_name(char* name, int size);
// The first in-memory screen record of that section and kind, or nullptr.
uint8_t* ut_form_find(int16_t section, int16_t kind);
// The first in-memory screen record of the section, or nullptr.
uint8_t* ut_form_section(int16_t section);

// Value fields by (letter "S" screen or "R" print, section, data number). 0 done; 1 a print
// layout read from its file has no such value field (reported); else the message shown (42
// the section has no field, 46 no value field of that data number in it).
int16_t ut_form_bind(char letter, int16_t section, uint16_t data_number, void* variable);
int16_t ut_form_value_ptr(char letter, int16_t section, uint16_t data_number, void** place);
// The same, handing back the place reference itself (so a slot can be told from a variable).
int16_t ut_form_value_reference(char letter, int16_t section, uint16_t data_number, uint32_t* place);
// Stores the number rounded to 4 decimals in the field's value place (8 bytes, a double).
int16_t ut_form_set_value(char letter, int16_t section, uint16_t data_number, double number);
// The number of occurrences of the section's repeated fields (0 when it does not repeat);
// 0, or 42 at location 110 when the section has no input field.
int16_t ut_form_occurrences(int16_t section, int16_t* count);
// The row and column offsets of an occurrence of the section's repeated fields (1 = the first
// place; 0 or 1, or a section that does not repeat, has no offsets). Occurrences past the
// count wrap around to the first.
void ut_form_occurrence_place(int16_t section, int16_t occurrence, int16_t* row_offset, int16_t* column_offset);

// Loads the chosen print layout (g_layout_number) of the running program: 0, or the failure
// has been shown. When the pool cannot hold its records the layout stays open and is read
// from its file while printing; only its ValueEntry table is kept.
int16_t ut_layout_load();
// The first in-memory print record of the section, or nullptr.
uint8_t* ut_layout_find_section(int16_t section);
// The ValueEntry of (section, data number) of a layout read from its file, or nullptr
// (message 52 or 56 at location 47 shown).
uint8_t* ut_layout_find_value(int16_t section, uint16_t data_number);
// Empties the print-layout ("R") or screen-format ("S") context. 0.
int16_t ut_layout_release(char letter);
// The title of layout `number` of the running program: 0 found, 55 none, else the open
// result (shown). `title` holds PF_TITLE_SIZE bytes.
int16_t ut_layout_title(const char* application, const char* company, int16_t number, char* title);
