// Every message number the library and the programs raise, and every location code they
// raise it at: one name each. A message number is a record of the message file (its text is
// the installation's); a location code names the routine that raised it on the message line
// ("TMAR17:02.02:58/6E-..."), so that a report can be traced to its code. Service results
// (sys/service.h) are raised as message numbers of their own.
#pragma once

#include <cstdint>

// ---- Message numbers --------------------------------------------------------------------
constexpr int16_t MSG_CUSTOMER_NOT_FOUND = 5;
constexpr int16_t MSG_INDEX_NOT_OPEN = 12;
constexpr int16_t MSG_NOT_AUTHORIZED = 22;
constexpr int16_t MSG_NO_COMPANY = 25;
constexpr int16_t MSG_NO_MEMORY = 26;
constexpr int16_t MSG_FILE_FULL = 31;
constexpr int16_t MSG_NO_SUCH_KEY = 33;
constexpr int16_t MSG_BAD_RECORD_NUMBER = 34;
constexpr int16_t MSG_FIELD_NOT_IN_DICTIONARY = 35;
constexpr int16_t MSG_SECTION_WITHOUT_FIELDS = 36;
constexpr int16_t MSG_FILE_NOT_IN_DICTIONARY = 37;
constexpr int16_t MSG_DICTIONARY_ENTRY = 39;
constexpr int16_t MSG_NO_INPUT_FIELD = 42;
constexpr int16_t MSG_NO_FIELD_TO_ENTER = 43;
constexpr int16_t MSG_NO_SCREEN_FORMAT = 44;
constexpr int16_t MSG_NO_VALUE_FIELD = 46;
constexpr int16_t MSG_NO_LAYOUT_SECTION = 52;
constexpr int16_t MSG_NO_LAYOUT = 55;
constexpr int16_t MSG_NO_VALUE_ENTRY = 56;
constexpr int16_t MSG_INVALID_ENTRY = 62;
constexpr int16_t MSG_NO_COMPANY_FILE = 66;
constexpr int16_t MSG_NO_ROOM_FOR_BUDGETS = 106;
constexpr int16_t MSG_ABOVE_CREDIT_LIMIT = 132;
constexpr int16_t MSG_NO_ROOM = 139;
constexpr int16_t MSG_DISCOUNT_TOO_LARGE = 141;
constexpr int16_t MSG_DISCOUNT_NOT_AFTER_MERCHANDISE = 142;
constexpr int16_t MSG_DEBIT_ON_ACCOUNT = 293;
constexpr int16_t MSG_NOT_A_KEY_FIELD = 315;
constexpr int16_t MSG_JUMP_REFUSED = 413;
constexpr int16_t MSG_PROGRAM_NOT_INSTALLED = 414;
constexpr int16_t MSG_STATION_FILE_SHORT = 415;

// ---- Location codes ---------------------------------------------------------------------
// Location 0 names no routine: the programs' own messages carry it.
constexpr int16_t LOC_NONE = 0;
constexpr int16_t LOC_KEY_ADD = 2;
constexpr int16_t LOC_KEY_FIND = 3;
constexpr int16_t LOC_FIELD_CLEAR = 13;
constexpr int16_t LOC_MENU = 21;
constexpr int16_t LOC_KEY_REMOVE = 36;
constexpr int16_t LOC_FORM_SHOW_ALL = 37;
constexpr int16_t LOC_FORM_SHOW = 38;
constexpr int16_t LOC_DRAW = 39;
constexpr int16_t LOC_CONFIRMATION = 44;
constexpr int16_t LOC_FIND_VALUE = 47;
constexpr int16_t LOC_STATION_CONFIGURATION = 50;
constexpr int16_t LOC_FIELD_GET = 51;
constexpr int16_t LOC_TITLE = 52;
constexpr int16_t LOC_PACK_KEY = 53;
constexpr int16_t LOC_RECORD = 58;
constexpr int16_t LOC_PRINT_LOAD = 62;
constexpr int16_t LOC_SCREEN_LOAD = 63;
constexpr int16_t LOC_COMPANY_FILE = 65;
constexpr int16_t LOC_PRINT_LINE = 66;
constexpr int16_t LOC_PAGE_INFO = 67;
constexpr int16_t LOC_REPORT_SELECT = 69;
constexpr int16_t LOC_FIELD_PUT = 70;
constexpr int16_t LOC_SET_VALUE = 71;
constexpr int16_t LOC_HEADER_READ = 72;
constexpr int16_t LOC_FORM_ENTER = 76;
constexpr int16_t LOC_REPORT_START = 78;
constexpr int16_t LOC_VALUE_FIELD = 79;
constexpr int16_t LOC_CHOOSE = 82;
constexpr int16_t LOC_PATH_TABLE = 87;
constexpr int16_t LOC_APPLICATION_TABLE = 91;
constexpr int16_t LOC_FORM_SET_RANGE = 94;
constexpr int16_t LOC_WORK_FILE = 96;
constexpr int16_t LOC_DICTIONARY_LOAD = 102;
constexpr int16_t LOC_OCCURRENCES = 110;
constexpr int16_t LOC_CONFIGURATION_DATE = 136;
constexpr int16_t LOC_HELP = 149;
constexpr int16_t LOC_LOOK = 152;
constexpr int16_t LOC_CUSTOMER_LOOKUP = 1721;
constexpr int16_t LOC_CUSTOMER_LOCK = 1722;
constexpr int16_t LOC_CHARGE_STEPS = 1723;
constexpr int16_t LOC_CHARGE_SPACE = 1761;
constexpr int16_t LOC_CHARGE_CREDIT = 1762;
constexpr int16_t LOC_RECEIVE = 1821;
constexpr int16_t LOC_REAPPLY = 1822;
constexpr int16_t LOC_RECEIPT_SPACE = 1861;
constexpr int16_t LOC_REAPPLY_SPACE = 1862;
constexpr int16_t LOC_SERVICE_CHARGE_SPACE = 1901;
constexpr int16_t LOC_SERVICE_CHARGE_RUN = 1902;
constexpr int16_t LOC_SERVICE_CHARGE_DIALOG = 1903;
