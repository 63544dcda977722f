// The macro filter's evaluation over its borrowed filters.
#include "gui/app/cmobjectfilters.h"

namespace vorn {

bool CmMacroFilter::addFilter(CmObjectFilter* filter)
{
    return filter && filters_.add(filter);
}

bool CmMacroFilter::test(CmObject* item)
{
    for (CmObjectFilter* filter : filters_) {
        bool passes = filter->test(item);
        if (any_ && passes)
            return true;
        if (!any_ && !passes)
            return false;
    }
    return !any_;
}

} // namespace vorn
