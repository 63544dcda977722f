// getControlScheme: the scheme a control takes its colours, fonts, metrics and standard drawings
// from.
#pragma once

namespace vorn {

class UScheme;
class UView;

// The view's scheme (its parent's, up to the current default scheme at the top); the default
// scheme for a null view. Never null; no reference for the caller. GUI thread only.
UScheme& getControlScheme(const UView* view);

} // namespace vorn
