// UKeySelector, which lets the user jump to an entry of a list by typing the first letters of its
// text, and IKeySelectorOwner, the list it works on.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/ukeycode.h"

#include <string>

namespace vorn {

// The list a key selector works on. Not reference counted: the list owns its selector.
class IKeySelectorOwner
{
public:
    // The selected entry's index (0 when none), the column to search and its text; false for an
    // empty list.
    virtual bool getCurrentItem(int32_t& index, int32_t& column, String& text) = 0;
    // One entry on, to 0 after the last, and its text; false when there is none.
    virtual bool getNextItem(int32_t& index, int32_t column, String& text) = 0;
    // Selects and shows the entry; -1 changes nothing.
    virtual void selectItem(int32_t index) = 0;

protected:
    ~IKeySelectorOwner() = default;
};

// Collects typed letters while they come at most 1,000 ms apart. GUI thread only.
class UKeySelector : public CmObject
{
public:
    VORN_DECLARE_TYPE(UKeySelector, CmObject)

    static constexpr uint32_t kTypingPause = 1000;

    explicit UKeySelector(IKeySelectorOwner* owner) : owner_(owner) {}
    UKeySelector(const UKeySelector&) = delete;
    UKeySelector& operator=(const UKeySelector&) = delete;

    // True when the key was used for the search.
    bool handleKey(const UKeyCode& key);
    // "Idle" ends a prefix after the typing pause (1).
    int64_t notify(FMessage* message) override;

    const std::string& getPrefix() const { return prefix_; }

protected:
    // Stops being an idle client while a prefix is active.
    ~UKeySelector() override;

private:
    void endPrefix();
    bool matches(const String& text) const;

    IKeySelectorOwner* owner_;
    std::string prefix_;
    int64_t lastKeyTime_ = -1;
    char16_t character_ = 0;
};

} // namespace vorn
