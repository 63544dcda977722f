// ICommandContainer and UCommandContainer: a panel's table from commands (category and name) to
// the values of the controls that perform them.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UControl;
class UValue;

// What a panel offers to key commands. Plain interface; GUI thread only.
class ICommandContainer
{
public:
    virtual ~ICommandContainer() = default;

    // The object that implements it; null here.
    virtual CmObject* getObject() { return nullptr; }
    // Enters the value under the command and answers it.
    virtual UValue* addCommand(UValue* value, const char* category, const char* name, int32_t flags) = 0;
    // The value of the first entry of exactly that command (flags: its flags), null (flags 0)
    // when there is none.
    virtual UValue* findCommand(const char* category, const char* name, int32_t& flags) const = 0;
    // The command of the first entry holding exactly the value; false when there is none.
    virtual bool getCommand(const UValue* value, String& category, String& name) const = 0;
    // 1 when the command's value was stepped, 0 when there is none or a real command runs it.
    virtual int32_t executeCommand(const char* category, const char* name) = 0;
};

// GUI thread only. Holds one reference to every value entered.
class UCommandContainer : public CmObject, public ICommandContainer
{
public:
    VORN_DECLARE_CMCLASS(UCommandContainer, CmObject)

    // The entry flag of a value attached to a real command.
    static constexpr int32_t kFromCommand = 0x1;

    UCommandContainer() = default;
    UCommandContainer(const UCommandContainer& other);
    UCommandContainer& operator=(const UCommandContainer&) = delete;

    CmObject* clone() const override { return new UCommandContainer(*this); }
    CmObject* getObject() override { return this; }
    // A value attached to a GCommand is entered under that command's category and name, with
    // kFromCommand.
    UValue* addCommand(UValue* value, const char* category, const char* name, int32_t flags) override;
    UValue* findCommand(const char* category, const char* name, int32_t& flags) const override;
    bool getCommand(const UValue* value, String& category, String& name) const override;
    // The value's next step as a user edit, wrapping from the maximum to the minimum.
    int32_t executeCommand(const char* category, const char* name) override;
    // The control's tooltip, four spaces and the keys of its command ("!" without keys); false
    // when the control's value has no command the key-command manager knows.
    bool appendKeysToTooltip(const UControl* control, String& text) const;
    int32_t countEntries() const { return int32_t(entries_.size()); }

protected:
    // Releases every value.
    ~UCommandContainer() override;

private:
    struct Entry
    {
        FString category;
        FString name;
        UValue* value;
        int32_t flags;
    };
    std::vector<Entry> entries_;
};

} // namespace vorn
