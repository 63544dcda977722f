// IViewStorage: the interface through which a window's controller keeps its own view state in
// the window's stored layout.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

namespace vorn {

class FAttributes;
class UView;

// {320CE92B-3EA4-45B2-8ECE-5D54D2316E5F}, asked of a window's controller through queryInterface
// when the window stores or restores its state. GUI thread only.
class IViewStorage : public FUnknown
{
public:
    static const FUID& iid();

    // The view is the window being stored or restored. Each answers whether it succeeded.
    virtual bool storeViewState(UView* view, FAttributes& attributes) = 0;
    virtual bool restoreViewState(UView* view, const FAttributes& attributes) = 0;
};

} // namespace vorn
