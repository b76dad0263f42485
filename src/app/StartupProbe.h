#pragma once
// Start-up probe for the start-up benchmark (bench/startup). When the
// environment variable TARVO_STARTUP_PROBE holds a file descriptor number,
// the program writes one line to that descriptor once its first top-level
// window has been exposed and painted:
//
//     exposed <CLOCK_MONOTONIC nanoseconds> <width>x<height>
//
// and nothing else changes. Without the variable (every normal start) the
// call does nothing. Call it once, after the application object exists.
// The file holds only Qt code so that the benchmark's bare window can compile
// it in as well and both programs are measured by the same code.
void InstallStartupProbe();
