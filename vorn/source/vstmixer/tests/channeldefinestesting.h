// The application's mixer defines as a product sets them, for the life of a test: channels made
// meanwhile build their racks from them; afterwards the defines are absent again.
#pragma once

#include "gui/app/uapplication.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vorn::testing {

class ChannelDefines
{
public:
    // Inserts 5 of which 3 before the fader, 4 sends, master inserts 7 of which 2 before the
    // fader, equaliser places 0: counts no kind shares by chance.
    ChannelDefines()
        : ChannelDefines({{"kNumInsertsFx", 5},
                          {"kNumPreInsertsFx", 3},
                          {"kNumSendsSlotFx", 4},
                          {"kEqPosition", 0},
                          {"kNumMasterInsertsFx", 7},
                          {"kNumMasterPreInsertsFx", 2},
                          {"kMasterEqPosition", 0}})
    {
    }
    explicit ChannelDefines(std::initializer_list<std::pair<const char*, double>> defines)
    {
        for (const auto& [name, value] : defines) {
            UApplication::setDefine(name, value);
            names_.emplace_back(name);
        }
    }
    ~ChannelDefines()
    {
        for (const std::string& name : names_)
            UApplication::removeDefine(name.c_str());
    }
    ChannelDefines(const ChannelDefines&) = delete;
    ChannelDefines& operator=(const ChannelDefines&) = delete;

private:
    std::vector<std::string> names_;
};

} // namespace vorn::testing
