// GViewer, the view that shows editable objects of an edit unit and turns a mouse-down into a
// gesture of its tool.
#pragma once

#include "gui/view/uview.h"

namespace vorn {

class GEditUnitController;
class GTool;

class GViewer : public UView
{
public:
    VORN_DECLARE_TYPE(GViewer, UView)

    enum Options : uint32_t
    {
        kTakesUnitTool = 0x1,
    };

    GViewer(const URect& frame, const ConstString& name, uint32_t options = kTakesUnitTool);

    // The unit the viewer belongs to; not referenced (the unit holds the viewer).
    GEditUnitController* getContext() const { return context_; }
    virtual void setContext(GEditUnitController* unit) { context_ = unit; }
    // One reference held; null clears it.
    GTool* getTool() const { return tool_; }
    virtual void setTool(GTool* tool);
    uint32_t getOptions() const { return options_; }
    void setOptions(uint32_t options) { options_ = options; }

protected:
    ~GViewer() override;

private:
    GEditUnitController* context_ = nullptr;
    GTool* tool_ = nullptr;
    uint32_t options_;
};

} // namespace vorn
