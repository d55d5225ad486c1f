// Test helpers shared by every test executable: a scratch directory under /tmp that is
// removed afterwards, and a forked child process that the test can step in lock-step with.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace tmar_test {

// A fresh directory under /tmp (its name in lower case, so that names the system upper-cases
// still find it only one way), removed with its contents at the end of the scope.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    // The directory with a trailing "/".
    const std::string& path() const { return path_; }
    // path() + name.
    std::string file(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// A copy of a folder taken once, beside its parent (as "start"), that is put back in the
// folder's place as often as asked: each try of a kill test starts from the same files.
class FolderCopy {
public:
    explicit FolderCopy(const std::string& folder);
    void put_back() const;
    // Where the copy lies, for files a test keeps beside it.
    const std::string& path() const { return copy_; }

private:
    std::string folder_;
    std::string copy_;
};

// Whether `holds` comes true within ten seconds, asked again each millisecond: for a state
// another process reaches in its own time.
bool comes_true(const std::function<bool()>& holds);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);

// A child process running `body` with its own DOS handle table (the parent's handles are not
// shared with it). Parent and child step in turn: the child calls tell_parent() and then
// wait_for_parent(); the parent calls wait_for_child() and then tell_child().
class ChildProcess {
public:
    explicit ChildProcess(std::function<int(ChildProcess&)> body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // In the child.
    void tell_parent();
    void wait_for_parent();
    // In the parent. wait_for_child() is false when the child ended without telling.
    bool wait_for_child();
    void tell_child();
    // The exit status, or 128 + the signal number when a signal ended it.
    int wait_for_exit();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int to_parent_[2] = {-1, -1};
    int to_child_[2] = {-1, -1};
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace tmar_test
