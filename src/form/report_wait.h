// What the modules of report output share among themselves: the waits for Return of a screen
// report, and the copy of the screen that a screen report gives back when it closes.
#pragma once

#include <cstdint>

inline constexpr char REPORT_WAIT_PROMPT[] = "Please Enter RTN To Continue:";

// The widest report line.
constexpr int REPORT_LINE_SIZE_LIMIT = 255;

// Waits for a key (Ctrl-Z opens the abort prompt at the cursor), then discards every key
// typed ahead.
void ut_rpt_wait_for_key();
// Reads and forgets every key that waits.
void ut_rpt_discard_keys();

// The screen as it was when a screen report started, and its repaint when the report closes.
void ut_rpt_save_screen();
void ut_rpt_restore_screen();
