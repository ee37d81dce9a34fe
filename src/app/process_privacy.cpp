#include "process_privacy.h"

#include "session/logging.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace process_privacy {

bool keepMemoryPrivate() {
    const rlimit none{0, 0};
    const bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
    // Also keeps other processes of the same user from attaching to this one or reading its memory.
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    if (!noCore || !notDumpable)
        qCWarning(lcApp) << "cannot keep core dumps from being written";
    return noCore && notDumpable;
}

} // namespace process_privacy
