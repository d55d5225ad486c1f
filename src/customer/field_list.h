// The list of the fields a customer program offers, shown page by page in a screen section of
// 14 lines: value field 1 of a line is the field's number, value field 2 its name. Each call
// shows the next page; after the last page comes the first again.
#pragma once

#include <cstdint>

constexpr int FIELD_LIST_LINES = 14;

struct FieldList {
    int16_t section;
    int count;                       // fields 1 to count
    const char* (*name)(int field);  // the name shown for a field
    int page = 0;                    // the page shown last; 0 none yet
};

// Shows the next page; the lines a short last page leaves are blanked.
void ar_field_list_next_page(FieldList& list);
// Shows the first page again.
void ar_field_list_first_page(FieldList& list);
