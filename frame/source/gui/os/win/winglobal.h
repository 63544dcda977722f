// The helpers that act on the application's frame window, and the system modal bracket: the
// owner of a dialog the system runs modally, and the program's tool windows kept from taking
// input while it is open.
#pragma once

#include "gui/os/win/iplatformwindow.h"

namespace vorn {

class UWindow;

// GUI thread only; the state is process-wide. The frame window is the one given to
// MsWindow::setApplicationFrame; without one the frame helpers do nothing.
namespace WinGlobal {

// In window mode 0 only: raises and activates the frame window.
void activateMainWindow();
// Enables or disables the frame window.
void enableMainWindow(bool enable);
// In window mode 0 only: a minimised frame window is restored, then raised and activated.
void bringMainWindowToFront();

// A holder that has a window keeps it. Otherwise the native window of the first open one of: the
// window of type 2, the last activated window, the window of type 0, then (window mode 3) type 7
// and (any mode but 0) type 1; the application's frame window when none of them has one.
void chooseDialogOwner(NativeHandle& holder);
// Opens a bracket: saved takes the modal window, which is cleared; the owner is chosen; the
// outermost bracket disables every enabled, visible tool window but the frame window. Every
// begin needs its end, also when the dialog fails.
void beginSystemModal(UWindow*& saved, NativeHandle& holder);
// Closes it: the outermost end enables the windows its begin disabled; the modal window becomes
// saved again.
void endSystemModal(UWindow* saved);

} // namespace WinGlobal

} // namespace vorn
