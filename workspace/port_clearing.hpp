#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace varno {

// Whether the process runs the file `program`: as its executable, or as the script an
// interpreter (sh, python3, node, ...) was started with, taken to be the interpreter's
// first argument that is not an option ("-", -c and -s mean there is no script file).
// Names are resolved through symbolic links (a relative script against the process's
// folder) and the files compared by identity, so a copy or a namesake elsewhere is never
// taken for the program. A process whose file was replaced after it started (an update)
// runs the program when the path it was started from, links resolved, is the program's.
bool process_runs(pid_t pid, const std::filesystem::path& program);

// Whether a process listening on the TCP port (as lsof lists them) runs `tool`.
bool tool_listens(std::uint16_t port, const std::filesystem::path& tool);

// SIGKILLs every process listening on the TCP port (as lsof lists them) that runs
// `tool`, and waits up to `wait` for them to end. Any other listener is left alone. A port
// that loopback_port_free finds free is left at once, without running lsof.
void kill_tool_listeners(std::uint16_t port, const std::filesystem::path& tool,
                         std::chrono::milliseconds wait);

// Whether a TCP socket can be bound to 127.0.0.1 on the port right now. It also sees
// listeners of other users, which lsof does not list. Only "address in use" counts as
// taken; a port the system refuses for another reason is left for the session to try.
bool loopback_port_free(std::uint16_t port);

}  // namespace varno
