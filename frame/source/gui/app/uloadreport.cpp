// ULoadReport: collecting and joining the warnings of a load.
#include "gui/app/uloadreport.h"

#include <algorithm>

namespace vorn {

ULoadReport& ULoadReport::instance()
{
    static ULoadReport report;
    return report;
}

bool ULoadReport::beginCollecting()
{
    // Lines an earlier load left unread (one whose caller shows none, such as a project made
    // the active one again) are not this load's to tell.
    if (depth_ == 0)
        clear();
    return depth_++ == 0;
}

void ULoadReport::endCollecting()
{
    if (depth_ > 0)
        --depth_;
}

void ULoadReport::addLine(const ConstString& text)
{
    if (isCollecting() && !text.isEmpty())
        lines_.emplace_back(text);
}

void ULoadReport::addLineOnce(const char* key, const ConstString& text)
{
    if (!isCollecting() || text.isEmpty() || !key || std::find(keys_.begin(), keys_.end(), key) != keys_.end())
        return;
    keys_.emplace_back(key);
    lines_.emplace_back(text);
}

String ULoadReport::getText() const
{
    String text;
    for (const String& line : lines_) {
        if (!text.isEmpty())
            text.append(u"\n");
        text.append(line);
    }
    return text;
}

} // namespace vorn
