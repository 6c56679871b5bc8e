// What runs in a tool's child between its start and its exec, and in the guard it makes:
// the tools' room's own (tool_runner.cpp starts the tools with it).
#pragma once

#include <QList>

#include <memory>

#include <sys/types.h>
#include <unistd.h>

namespace mezzanine {

// The code that runs in a tool's child before its exec (ChildSetup's call and the guard) is built
// without AddressSanitizer and UndefinedBehaviorSanitizer (make test-asan). That child shares
// this process's memory: QProcess starts it with a vfork-like clone, and the guard is made with
// CLONE_VM. A sanitized frame marks its bounds in the sanitizer's shadow memory, which is then
// this process's shadow too, and a frame that ends in an exec is never unmarked, so that this
// process would later take its own sound stack for a bad one. The child calls nothing built
// with the sanitizers either: it is given plain values (ChildSetup) and makes system calls.
#define MEZZANINE_UNSANITIZED_CHILD __attribute__((no_sanitize("address", "undefined")))

// The lifeline: a pipe whose write end only this process holds. When the process ends,
// however it ends (a crash, SIGKILL, the OOM killer), the kernel closes that end, and every
// guard reading the other end sees it close.
struct Lifeline {
    int read_end = -1;
    int write_end = -1;
};

// The guard's name, as its first argument: a pause, which holds the whole group, lets the
// guard go on (see hold_group).
inline constexpr char GUARD_NAME[] = "mezzanine-guard";

// What a tool's child is given, taken in this process before the start: the descriptors it
// keeps open past the exec, this process's id and the lifeline. QProcess copies this object;
// every copy shares the one list of descriptors, so that the pointer to it stays good.
struct ChildSetup {
    ChildSetup(const QList<int>& inherit_fds, const Lifeline& lifeline)
        : kept(std::make_shared<const QList<int>>(inherit_fds)),
          fds(kept->constData()),
          fd_count(kept->size()),
          parent(::getpid()),
          line(lifeline)
    {
    }
    MEZZANINE_UNSANITIZED_CHILD void operator()() const;

    std::shared_ptr<const QList<int>> kept;
    const int* fds;
    qsizetype fd_count;
    pid_t parent;
    Lifeline line;
};

}  // namespace mezzanine
