// UKeySelector, which lets the user jump to an item of a list or tree by typing the first letters
// of its text, and IKeySelectorClient, the items it walks.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/ukeycode.h"

#include <string>

namespace vorn {

// The items a key selector walks. Not reference counted: the view owns its selector.
class IKeySelectorClient
{
public:
    // The focused item's index (0 when none is focused), the column to search and its text;
    // false when there are no items.
    virtual bool getCurrent(int32_t& index, int32_t& column, String& text) = 0;
    // One item on, to 0 after the last, and its text; false when no text can be had.
    virtual bool getNext(int32_t& index, int32_t column, String& text) = 0;
    // Clears the selection, scrolls the item into view and selects it; an index out of range
    // does nothing.
    virtual void select(int32_t index, int32_t column) = 0;

protected:
    ~IKeySelectorClient() = default;
};

// Collects typed letters while they come at most 1,000 ms apart, and is one of the controller's
// idle clients meanwhile. GUI thread only.
class UKeySelector : public CmObject
{
public:
    VORN_DECLARE_TYPE(UKeySelector, CmObject)

    static constexpr uint32_t kTypingPause = 1000;

    // The client is not retained; it outlives the selector.
    explicit UKeySelector(IKeySelectorClient* client) : client_(client) {}
    UKeySelector& operator=(const UKeySelector&) = delete;
    // Same client, prefix and time of the last key; a copy within a prefix is an idle client of
    // its own, so that its prefix ends too.
    CmObject* clone() const override { return new UKeySelector(*this); }

    // True when the key was used for the search (also when it matched nothing). A letter typed
    // with Shift goes on with the search; a modifier key pressed alone is not used and keeps the
    // prefix; a key with any other modifier ends it.
    bool onKey(const UKeyCode& key);
    // "Idle" ends a prefix after the typing pause; answers 1 for it, 0 for other messages.
    int64_t notify(FMessage* message) override;

    // The typed characters, in lower case.
    const std::u16string& getPrefix() const { return prefix_; }

protected:
    UKeySelector(const UKeySelector& other);
    // Stops being an idle client while a prefix is active.
    ~UKeySelector() override;

private:
    void endPrefix();
    bool matches(const String& text, char16_t c) const;

    IKeySelectorClient* client_;
    std::u16string prefix_;
    int64_t lastKeyTime_ = -1;
};

} // namespace vorn
