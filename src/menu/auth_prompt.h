// The operator's authorization code for a protected program or function, typed blind.
#pragma once

#include <cstdint>

// 0 when program or function `number` may run (asking the operator for its code when it is
// protected); 22 for a wrong code or a number above 104; 66 when the company file does not
// exist; another service result when it cannot be opened or read.
int16_t ut_auth_check(const char* application, const char* company, int16_t number);
