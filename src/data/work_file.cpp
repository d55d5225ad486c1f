// The station's work file. Its directory is the path-table entry named by byte 28 of the last
// record of the company's dictionary, the record the dictionary loader never reads.
#include "data/work_file.h"

#include <cstdio>
#include <cstring>

#include "data/dictionary.h"
#include "data/dictionary_format.h"
#include "sys/config.h"
#include "sys/message_sink.h"
#include "sys/messages.h"
#include "sys/program_context.h"
#include "sys/service.h"

namespace {

int16_t station() { return ut_service(SVC_STATION, {}); }

// The work file's name without its directory, for places where the directory isn't known or isn't
// wanted.
void bare_name(char* name, size_t size) {
    std::snprintf(name, size, "%.4s%02dWK.DAT", g_program.application, station());
}

}  // namespace

// Rebuilds the file's name from `which`, so callers need not have one at hand; a value other than
// the dictionary's or the path table's names the work file. The result comes back unchanged, which
// lets callers report and return in one statement.
int16_t ut_work_error(int16_t which, int16_t result) {
    char name[32] = "";
    if (which == WORK_ERROR_DICTIONARY)
        std::snprintf(name, sizeof name, "%.4s%.2sFR.DAT", g_program.application, g_program.company);
    else if (which == WORK_ERROR_PATH_TABLE)
        std::snprintf(name, sizeof name, "UTPATHTB.DAT");
    else
        bare_name(name, sizeof name);
    ut_msg_show(LOC_WORK_FILE, result, name);
    return result;
}

// The dictionary's header gives the number of its highest used record, and a byte of that record
// picks the path-table entry. When the dictionary can't be opened, `name` still receives the bare
// file name; on later failures it is left as the caller had it.
int16_t ut_work_name(char* name) {
    char file[16];
    std::snprintf(file, sizeof file, "%.4s%.2sFR.DAT", g_program.application, g_program.company);
    char dictionary_name[FILE_PATH_SIZE];
    ut_cfg_file_path(dictionary_name, "AUSER", file);
    int16_t dictionary = -1;
    int16_t result = ut_service(SVC_OPEN, {.name = dictionary_name, .mode = 0, .handle_out = &dictionary});
    if (result != SR_OK) {
        bare_name(name, WORK_NAME_SIZE);
        return ut_work_error(WORK_ERROR_DICTIONARY, result);
    }
    uint8_t header_bytes[FILE_HEADER_SIZE];
    result = ut_service(SVC_READ, {.buffer = header_bytes, .record = 0, .length = FILE_HEADER_SIZE, .handle = dictionary});
    if (result != SR_OK) {
        ut_service(SVC_CLOSE, {.handle = dictionary});
        return result;
    }
    const FileHeader header = ut_rec_header_from_bytes(header_bytes);
    uint8_t last[DICT_RECORD_LENGTH];
    result = ut_service(SVC_READ,
                        {.buffer = last, .record = header.highest_used, .length = DICT_RECORD_LENGTH, .handle = dictionary});
    // Closed before the result is looked at, so a failed read doesn't leave the handle open.
    ut_service(SVC_CLOSE, {.handle = dictionary});
    if (result != SR_OK) return ut_work_error(WORK_ERROR_DICTIONARY, result);

    char directory[PATH_RECORD_SIZE];
    result = ut_cfg_path(last[DR_WORK_PATH_INDEX], directory);
    if (result != 0) return result;
    // Ends the directory inside its buffer, whatever the path-table entry held, because the "%s"
    // below reads up to a NUL.
    directory[PATH_RECORD_SIZE - 1] = '\0';
    // No separator is put between directory and name, so the entry must end with its own.
    // Application "ABCD" at station 7 gives the directory followed by "ABCD07WK.DAT".
    std::snprintf(name, WORK_NAME_SIZE, "%s%.4s%02dWK.DAT", directory, g_program.application, station());
    return 0;
}

// On success the caller owns the open handle and must close it. On a failed create or write the
// file is deleted first and the service's own result is then reported, not that of the delete.
int16_t ut_work_create(const void* buffer, int16_t length, int16_t* handle) {
    char name[WORK_NAME_SIZE];
    int16_t result = ut_work_name(name);
    if (result != 0) return result;
    result = ut_service(SVC_CREATE, {.name = name, .mode = 1, .handle_out = handle});
    if (result != SR_OK) {
        ut_work_delete();
        return ut_work_error(WORK_ERROR_WORK_FILE, result);
    }
    result = ut_service(SVC_WRITE,
                        {.buffer = const_cast<void*>(buffer), .record = 0, .length = length, .handle = *handle});
    if (result != SR_OK) {
        // Closed first: a file still open here would keep its share lock and its space.
        ut_service(SVC_CLOSE, {.handle = *handle});
        *handle = -1;
        ut_work_delete();
        return ut_work_error(WORK_ERROR_WORK_FILE, result);
    }
    return 0;
}

// Works the name out afresh, so it needs nothing kept from ut_work_create. The delete's own result
// is dropped: having no file to delete counts as success.
int16_t ut_work_delete() {
    char name[WORK_NAME_SIZE] = "";
    const int16_t result = ut_work_name(name);
    if (result != 0) return result;
    if (name[std::strspn(name, " ")] == '\0') return 0;
    ut_service(SVC_DELETE, {.name = name});
    return 0;
}
