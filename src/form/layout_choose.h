// The choice of a print layout: the program's layouts listed in its screen format, and the
// operator typing the number of the one to print with.
#pragma once

#include <cstdint>

// Lists the next page of layouts in the occurrences of screen section 2. 0.
// list_state: -1 not listed yet; else the number listed last (0 after the end of the list).
int16_t ut_layout_list(int16_t* list_state);
// The dialogue of screen section 3 in which the operator types a listed layout number ("R"
// shows the next page): 0 chosen (g_layout_number), 45 backed out.
int16_t ut_layout_choose(int16_t* list_state);
