// The writability test of a directory: create a file of this station's own name there. The
// name carries the station number, so stations testing the same directory at the same moment
// do not test with the same file (one would find the other's open and be refused).
#include "base/format.h"
#include "sys/path.h"
#include "sys/service.h"

namespace {

constexpr size_t TEST_NAME_SIZE = 256;

}  // namespace

int16_t ut_path_writable(const char* directory) {
    char name[TEST_NAME_SIZE];
    const int16_t length = ut_fmt_sprintf(name, "%sQ2YXTF%2d.TMP", directory, ut_service(SVC_STATION, {}));
    // A cut name would be another file, perhaps one that exists: it is neither created nor
    // deleted. No directory of so long a name takes files.
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) return -1;
    int16_t handle = -1;
    if (ut_service(SVC_CREATE, {.name = name, .mode = 1, .handle_out = &handle}) != SR_OK) {
        ut_service(SVC_DELETE, {.name = name});
        return -1;
    }
    ut_service(SVC_CLOSE, {.handle = handle});
    ut_service(SVC_DELETE, {.name = name});
    return 0;
}
