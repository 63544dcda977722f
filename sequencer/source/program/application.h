// The application start called by the program's entry function.
#pragma once

namespace vorn {

// Builds the product title, runs the application until it quits and answers the exit code (0).
int runApplication();

} // namespace vorn
