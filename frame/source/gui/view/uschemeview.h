// USchemeView, a view that wraps one view and gives it, and everything below it, a scheme of its
// own.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class UScheme;

// GUI thread only. The scheme is not referenced: it must outlive the view (skin schemes live as
// long as their skin).
class USchemeView : public UView
{
public:
    VORN_DECLARE_CMCLASS(USchemeView, UView)

    // Wraps the view (not null): the scheme view takes the view's place in its parent (at the
    // end of the parent's children), its frame and attachment; the view fills it.
    USchemeView(UView* view, UScheme* scheme);
    // The scheme found by name among the skin's named schemes (none: the default).
    USchemeView(UView* view, const char* schemeName);

    CmObject* clone() const override { return new USchemeView(*this); }
    // The own scheme, else the process-wide default one: never the parent's.
    UScheme* getScheme() const override;

protected:
    USchemeView(const USchemeView& other) = default;
    ~USchemeView() override = default;

private:
    void wrap(UView* view);

    UScheme* scheme_ = nullptr;
};

// A new scheme view around the view, with one reference for the caller (the view's former
// parent holds one of its own). Null for a null view.
USchemeView* wrapInScheme(UView* view, UScheme* scheme);
USchemeView* wrapInScheme(UView* view, const char* schemeName);

} // namespace vorn
