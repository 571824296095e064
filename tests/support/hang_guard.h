#pragma once
// Waiting without deciding by the clock: a test waits for what must happen until it happens, and only a hang
// (far past any machine's speed) ends the wait. For calls that might never return (a read of a FIFO that waits
// for a writer, a hash of an endless device), the call runs in a forked copy of the test process, which is killed
// when it has not ended in time, so a fault fails the test instead of hanging it. The copy's address space is
// bounded too (outside sanitizer builds), so an endless read into memory ends it instead of the machine's memory.
#include <chrono>
#include <functional>
#include <optional>

namespace qo::test {

// How long a test waits for what must happen (a reply, a message, a file, a window, a process's end) before it
// takes the wait for a hang. Far beyond what the slowest or busiest machine needs: it never decides a property.
inline constexpr std::chrono::milliseconds HANG_GUARD = std::chrono::minutes(2);

// Asks `condition` every 10 ms until it holds (true) or `limit` has passed (false): for what another thread or
// process brings about in its own time.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = HANG_GUARD);

// Runs `work` in a forked child (its address space bounded to 2 GiB) and returns its result (0..255), or nothing
// when the child did not end within `limit` or ended by a signal. Only for tests without threads of their own: a
// fork copies the calling thread.
std::optional<int> run_guarded(const std::function<int()>& work, std::chrono::milliseconds limit = HANG_GUARD);

}  // namespace qo::test
