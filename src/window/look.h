// The look-up list of a form field: a framed window of seven lines over the entries of a data
// file, in the order of one of its key index files or by record number. The operator moves
// with the arrows, narrows the list by typing the beginning of an entry and takes one with
// Return. Nothing is read in advance; locked and deleted records never appear.
#pragma once

#include <cstdint>

constexpr int16_t LOOK_QUESTION = 0;  // does the field offer a usable list?
constexpr int16_t LOOK_RUN = 1;       // run the list

// The record number of the entry chosen last, for the program to read after a selection.
extern int32_t g_look_selected_record;

// Mode LOOK_QUESTION: 0 when the field (its in-memory screen record) has a usable look-up,
// 45 otherwise. Mode LOOK_RUN: 0 with `text` (at least 81 bytes) replaced by the chosen key
// text and g_look_selected_record set; 45 when the operator quits or the list cannot be shown.
int16_t ut_look_select(const uint8_t* field, char* text, int16_t mode);
