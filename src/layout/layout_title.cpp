// The title of a print layout, looked up in the open print-layout file or in the file opened
// for the purpose.
#include <cstring>

#include "data/dictionary.h"
#include "layout/layout.h"
#include "layout/layout_files.h"
#include "layout/layout_record.h"
#include "sys/config.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

int16_t ut_layout_title(const char* application, const char* company, int16_t number, char* title) {
    int16_t handle = g_print_layout.handle;
    // A context without an open file holds a negative handle. When one is open it is used as it
    // is, and application and company play no part.
    const bool opened_here = handle < 0;
    if (opened_here) {
        char name[FILE_PATH_SIZE];
        const int16_t result = ut_layout_open(application, company, name, &handle);
        if (result != SR_OK) return ut_msg_show(LOC_TITLE, result, name);
    }
    FileHeader header{};
    int16_t result = ut_rec_read_header(&header, handle);
    if (result == SR_OK) {
        const uint8_t key[3] = {g_program.program, static_cast<uint8_t>(number), 0};
        uint8_t record[LAYOUT_RECORD_SIZE];
        // The key holds the number in one byte, so 257 would find layout 1; numbers outside 1 to
        // 255 count as not found without a search.
        const int32_t found = number < 1 || number > 255
                                  ? 0
                                  : ut_rec_search_first(1, header.highest_used, key, sizeof key, record,
                                                        LAYOUT_RECORD_SIZE, 0, handle, 0, 0);
        if (found > 0) {
            const char* text = reinterpret_cast<const char*>(record + PF_TITLE);
            // At most 15 characters are taken, so `title` needs room for 16 bytes; it stays
            // untouched when no layout is found.
            const size_t length = strnlen(text, PF_TITLE_SIZE - 1);
            std::memcpy(title, text, length);
            title[length] = '\0';
        }
        // A negative search result is a negated error number, turned positive again here.
        result = found > 0 ? 0 : found == 0 ? MSG_NO_LAYOUT : static_cast<int16_t>(-found);
    }
    // A failed header read also comes through here, so a file opened above is closed on every
    // path.
    if (opened_here) ut_service(SVC_CLOSE, {.handle = handle});
    return result;
}
