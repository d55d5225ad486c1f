#include "platform/dos_name.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dos_error.h"
#include "platform/settings.h"

namespace dos {
namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `component` apart from case. When several do
// (the host file system tells "ab" from "AB"), the smallest name wins, so that every station
// picks the same file. False with the error set when there is none.
bool find_ignoring_case(const std::string& directory, const std::string& component, bool last, std::string& found) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) {
        if (errno == ENOTDIR) {
            set_error(E_NOTDIR, DE_PATH_NOT_FOUND);
        } else {
            set_error(E_NOENT, last ? DE_FILE_NOT_FOUND : DE_PATH_NOT_FOUND);
        }
        return false;
    }
    bool any = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, component.c_str()) != 0) continue;
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
        any = true;
    }
    ::closedir(dir);
    if (!any) set_error(E_NOENT, last ? DE_FILE_NOT_FOUND : DE_PATH_NOT_FOUND);
    return any;
}

// Splits off the drive letter. `root` receives the mapped root ("" when there is no letter).
bool map_drive(const char*& name, std::string& root) {
    root.clear();
    if (!(std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')) return true;
    char variable[] = "TMAR_DRIVE_X";
    variable[sizeof variable - 2] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    const char* mapped = environment(variable);
    if (mapped == nullptr || *mapped == '\0') {
        set_error(E_INVAL, DE_INVALID_DRIVE);
        return false;
    }
    root = mapped;
    if (root.back() != '/') root += '/';
    name += 2;
    // "C:NAME" is relative to the drive's current directory, which here is its root.
    if (*name == '\\' || *name == '/') ++name;
    return true;
}

}  // namespace

bool host_path(const char* dos_name, NameUse use, std::string& path) {
    std::string root;
    if (!map_drive(dos_name, root)) return false;

    std::string given = root;
    for (const char* p = dos_name; *p != '\0'; ++p) given += (*p == '\\') ? '/' : *p;
    if (given.empty()) {
        set_error(E_NOENT, DE_FILE_NOT_FOUND);
        return false;
    }
    // The common case costs one lstat: the name as given is there.
    if (exists(given)) {
        path = given;
        return true;
    }

    // Otherwise walk the components, matching each against its directory.
    path = (given[0] == '/') ? "/" : "";
    size_t start = 0;
    while (start < given.size()) {
        size_t end = given.find('/', start);
        if (end == std::string::npos) end = given.size();
        const std::string component = given.substr(start, end - start);
        const bool last = (end == given.size());
        start = end + 1;
        if (component.empty()) continue;
        std::string candidate = path + component;
        if (component != "." && component != ".." && !exists(candidate)) {
            std::string found;
            const int errno_before = g_errno;
            const int doserrno_before = g_doserrno;
            if (find_ignoring_case(path, component, last, found)) {
                candidate = path + found;
            } else if (last && use == NameUse::CREATE && g_errno == E_NOENT) {
                set_error(errno_before, doserrno_before);  // a new file: not a failure
            } else {
                return false;
            }
        }
        path = candidate;
        if (!last) path += '/';
    }
    return true;
}

}  // namespace dos
