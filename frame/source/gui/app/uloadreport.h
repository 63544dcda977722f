// ULoadReport, the application's load report: the warnings a load collects, shown together by
// whoever ran the load.
#pragma once

#include "base/fstring.h"

#include <string>
#include <vector>

namespace vorn {

// One report for the whole program. GUI thread only.
class ULoadReport
{
public:
    static ULoadReport& instance();

    // Loads nest: the report collects from the first begin to its matching end; the first
    // begin empties the report of what an earlier load left. Answers whether this begin
    // started the collecting (the caller then ends it).
    bool beginCollecting();
    void endCollecting();
    bool isCollecting() const { return depth_ > 0; }
    // Ignored when the text is empty or nothing collects.
    void addLine(const ConstString& text);
    // As addLine, but only the first line of the key until the report is cleared.
    void addLineOnce(const char* key, const ConstString& text);
    const std::vector<String>& getLines() const { return lines_; }
    // The lines one per line, in the order they came.
    String getText() const;
    void clear()
    {
        lines_.clear();
        keys_.clear();
    }

private:
    std::vector<String> lines_;
    std::vector<std::string> keys_;
    int32_t depth_ = 0;
};

// The report collects from construction to destruction.
class ULoadCollecting
{
public:
    ULoadCollecting() : outermost_(ULoadReport::instance().beginCollecting()) {}
    ~ULoadCollecting() { ULoadReport::instance().endCollecting(); }
    ULoadCollecting(const ULoadCollecting&) = delete;
    ULoadCollecting& operator=(const ULoadCollecting&) = delete;

    // No load around this one collects: the lines are this load's to show.
    bool isOutermost() const { return outermost_; }

private:
    bool outermost_;
};

} // namespace vorn
