// GKeyCommand, one key assignment of the command table: a command by category and name and the
// key that runs it, with its binary record form.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/ukeycode.h"

#include <cstdint>

namespace vorn {

class GKeyCommand : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GKeyCommand, CmObject)

    // A capital character is kept in lower case; the code is the key's normalised packed code.
    GKeyCommand(const char* category = nullptr, const char* name = nullptr, const UKeyCode& key = UKeyCode());
    GKeyCommand(const GKeyCommand& other) = default;
    GKeyCommand& operator=(const GKeyCommand&) = delete;

    CmObject* clone() const override { return new GKeyCommand(*this); }
    // Equal category and name.
    bool isEqual(const CmObject* other) const override;
    // By category, then name, case-sensitively.
    int32_t compare(const CmObject* other) const override;

    // Category and name as archived strings, then three bytes: the character's low byte; the
    // key type (or the character's high byte, marked by bit 7 of the third byte); the modifiers.
    bool writeBinary(CmStreamContext& archive) const override;
    // False when the archive reports an error.
    bool readBinary(CmStreamContext& archive) override;

    const FString& getCategory() const { return category_; }
    const FString& getName() const { return name_; }
    void setName(const ConstString& name) { name_ = name; }
    const UKeyCode& getKey() const { return key_; }
    uint32_t getCode() const { return code_; }
    // Whether the assignment belongs to exactly (category, name).
    bool isCommand(const ConstString& category, const ConstString& name) const;

    // The normalised packed code of a key.
    static uint32_t normalizedCode(const UKeyCode& key);

protected:
    ~GKeyCommand() override = default;

private:
    void setKey(const UKeyCode& key);

    UKeyCode key_;
    uint32_t code_ = 0;
    FString category_;
    FString name_;
};

} // namespace vorn
