// How many threads the system starts at the moment. A limit on processes or threads (a user's, a
// container's pids limit) or an address-space cap that leaves no room for a thread's stack makes
// thread creation fail; code that hands work to threads and waits for it must know beforehand.
#pragma once

// Starts up to `wanted` threads, each held until all have been tried, then ends and joins them all;
// returns how many started.
unsigned ThreadsThatStart(unsigned wanted);
