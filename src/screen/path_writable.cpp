// The writability test of a directory: create a file of this station's own name there.
#include "screen/format.h"
#include "screen/path.h"
#include "sys/service.h"

int16_t ut_path_writable(const char* directory) {
    char name[256];
    ut_fmt_sprintf(name, "%sQ2YXTF%2d.TMP", directory, ut_service(SVC_STATION, {}));
    int16_t handle = -1;
    if (ut_service(SVC_CREATE, {.name = name, .mode = 1, .handle_out = &handle}) != SR_OK) {
        ut_service(SVC_DELETE, {.name = name});
        return -1;
    }
    ut_service(SVC_CLOSE, {.handle = handle});
    ut_service(SVC_DELETE, {.name = name});
    return 0;
}
