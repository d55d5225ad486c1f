// The value of a form field as form entry reads and writes it: a number or a text, from the
// field's value place or from the record buffer of its data file. Inside form entry only.
#pragma once

#include <cstdint>

#include "form/form.h"

struct FormValue {
    double number = 0;                // D F I J L Y
    char text[FORM_TEXT_SIZE] = "";   // C T
};

// Reads the field's value (`letter` "S" a screen field, "R" a print field): 0, or 12 (its data
// file is not open, shown at location 38) or 35.
int16_t ut_form_read_value(const uint8_t* field, FormValue& value, char letter = 'S');
// Writes the field's value: 0, or 12 (the data file is not open) or the result of ut_fld_put.
int16_t ut_form_write_value(const uint8_t* field, const FormValue& value);
// The number as one that a type holding `low` to `high` can take: the nearest bound when it
// lies beyond them (a screen field's type need not match its data file field's), 0 when it is
// not a number. Converting a number beyond an integer type is undefined.
double ut_form_within(double number, double low, double high);
// Whether the screen type holds a text.
bool ut_form_is_text_type(uint8_t type);
// The field's data number and the handle of its data file (-1 when not open).
uint16_t ut_form_data_number(const uint8_t* field);
int16_t ut_form_file_handle(const uint8_t* field, int offset_application, int offset_file);
