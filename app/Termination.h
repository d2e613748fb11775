#pragma once

// Whether the process was asked to end (SIGTERM, SIGINT, a logout). Set from the signal
// handler itself, so that long work on the GUI thread can read it between its steps
// even while no event is handled; message boxes then go to standard error instead of
// waiting for an answer nobody will give.
bool TerminationRequested() noexcept;
// Async-signal-safe.
void RequestTermination() noexcept;
