// The start window: the first window the program opens, showing its title and a live volume
// slider with the value's text beside it.
#pragma once

namespace vorn {

class UController;

// Opens the start window. With a display the call runs the controller's main loop until the user closes the
// window (or another program destroys it); without one (headless) it paints the window once
// and writes it to pngPath as a PNG. Answers the process exit code: 0, or 1 when the window
// cannot be opened or written, or the connection to the X server was lost.
int runStartWindow(UController& controller, const char* pngPath);

} // namespace vorn
