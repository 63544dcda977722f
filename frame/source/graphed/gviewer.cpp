// GViewer: its unit and its tool.
#include "graphed/gviewer.h"

#include "graphed/gtool.h"

namespace vorn {

GViewer::GViewer(const URect& frame, const ConstString& name, uint32_t options) : UView(frame, name), options_(options)
{
}

GViewer::~GViewer()
{
    setTool(nullptr);
}

void GViewer::setTool(GTool* tool)
{
    if (tool == tool_)
        return;
    if (tool)
        tool->addRef();
    if (tool_)
        tool_->release();
    tool_ = tool;
}

} // namespace vorn
