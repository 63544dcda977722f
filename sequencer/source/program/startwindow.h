// The start window: the first window the program opens, showing its title and a live volume
// slider with the value's text beside it.
#pragma once

namespace vorn {

class FController;
class FSkinManager;
class UApplication;
class UIntValue;
class UWindow;

// Lets the application choose a skin from the installed packs and builds the start window from
// its "StartWindow" template, or in code (said on the error output) when no pack loads; the
// controller hands the skin's views the volume and becomes the window's controller. The window
// is not open yet; the caller holds its reference.
UWindow* buildStartWindow(UApplication& application, FSkinManager& skins, UIntValue* volume, FController& controller);

// Paints the open window and writes it to pngPath as a PNG, saying where on the output (a
// failure on the error output); false when it could not be written.
bool writeStartWindow(UWindow& window, const char* pngPath);

} // namespace vorn
