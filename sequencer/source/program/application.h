// The application start called by the program's entry function.
#pragma once

namespace vorn {

// Names the application, runs it until it quits and answers the exit code: 0, or 1 when it
// could not start or lost its display.
int runApplication();

} // namespace vorn
