// UDependentContentView, a view whose content is built from a skin template and built again
// whenever an observed object announces a change.
#pragma once

#include "base/fstring.h"
#include "gui/view/uview.h"

#include <cstdint>

namespace vorn {

class IController;
class UIWizard;

// GUI thread only. The content is the view's only child; a rebuild replaces it completely.
class UDependentContentView : public UView
{
public:
    VORN_DECLARE_CMCLASS(UDependentContentView, UView)

    enum Options : int32_t
    {
        // After a rebuild the view and its ancestors change size by the content's change.
        kFit = 0x1,
        // The content takes the client rectangle and follows all four edges.
        kFill = 0x2,
    };

    // Observes observed (retained; null observes nothing and builds once) and builds the
    // template for the controller (not retained), or for its sub-controller of that name. The
    // builder is retained; null takes the global one.
    UDependentContentView(const URect& frame, FObject* observed, const ConstString& templateName,
                          IController* controller, const char* subControllerName, UIWizard* wizard,
                          int32_t options);
    // Shares the observed object, controller and builder, each registration and reference its
    // own; the content child is the UView copy's.
    UDependentContentView(const UDependentContentView& other);
    CmObject* clone() const override { return new UDependentContentView(*this); }

    // A change notice 1 of the observed object rebuilds.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Replaces the content by a new one built from the template; without one the view collapses
    // to zero size at its top-left corner.
    void rebuild();

    UView* getContent() const { return content_; }
    int32_t getOptions() const { return options_; }

protected:
    ~UDependentContentView() override;

private:
    void observe();

    int32_t options_;
    FObject* observed_;
    IController* controller_;
    String subControllerName_;
    String templateName_;
    UView* content_ = nullptr;
    UIWizard* wizard_;
};

} // namespace vorn
