// GPreferenceValue, the preference that edits one value: a switch, a text, a choice from a
// list, a number, a slider, a button or a password.
#pragma once

#include "gui/preferences/gpreference.h"

#include <cstdint>
#include <functional>

namespace vorn {

class UValue;

// Wraps the live value that the program reads, with a default copy taken at construction.
// The change callback links the value to the real setting: reason kShowSetting reads the
// setting into the given value, kApplySetting applies the value to the setting. GUI thread only.
class GPreferenceValue : public GPreference
{
public:
    VORN_DECLARE_CMCLASS(GPreferenceValue, GPreference)

    enum Kind : int32_t
    {
        kCheckBox = 0,
        kTextField = 1,
        kOptionMenu = 2,
        kNumberBox = 3,
        kSlider = 4,
        kFramedSlider = 5,
        kButton = 6,
        kPassword = 7,
    };

    // Reasons of the change callback.
    static constexpr int32_t kShowSetting = 0;
    static constexpr int32_t kApplySetting = 1;
    // The tag the default copy reports with.
    static constexpr int32_t kDefaultCopyTag = 10000;

    using ChangeCallback = std::function<void(UValue* value, int32_t reason)>;

    // A check box over a plain value.
    GPreferenceValue();
    // Takes over the caller's reference to the value; null makes the value of the kind (a plain
    // value, a text holding the title, or an integer 0 to 1000).
    GPreferenceValue(int32_t kind, const char16_t* title, UValue* value);
    // As above; with a callback the value reports its changes here with the tag, and the
    // callback is called once at once with (value, kShowSetting). Whatever the callback refers
    // to must outlive the preference.
    GPreferenceValue(int32_t kind, const char16_t* title, ChangeCallback callback, int32_t tag, UValue* value);
    // Shares the values, each with a reference of its own; copies kind, callback, unit,
    // description and command name.
    GPreferenceValue(const GPreferenceValue& other);
    CmObject* clone() const override { return new GPreferenceValue(*this); }

    // Sets the callback; a callback that is set attaches the live value with the tag and is
    // called at once with (value, kShowSetting).
    void setChangeCallback(ChangeCallback callback, int32_t tag);
    // The unit text shown behind text, number and password boxes; empty: none.
    void setUnit(const char16_t* unit);
    const FString& getUnit() const { return unit_; }
    // The text that tells what the preference sets.
    void setDescription(const char16_t* description);
    const FString& getDescription() const { return description_; }
    // The name of the command that steps the preference; empty: none.
    void setCommandName(const char* name);
    const FString& getCommandName() const { return commandName_; }

    bool isPageItem() const override { return true; }
    // Message 1 of the default copy resets the live value to it (the callback is not told); of
    // the live value calls the callback with (value, kApplySetting).
    void onChanged(CmObject* changedObject, int32_t message) override;

    int32_t getKind() const { return kind_; }
    // The live value, owned by the preference; never null.
    UValue* getValue() const { return value_.get(); }
    UValue* getDefaultValue() const { return defaultValue_.get(); }

protected:
    // Detaches the values, which others may still hold, before letting them go.
    ~GPreferenceValue() override;

private:
    void attachLiveValue();

    IPtr<UValue> defaultValue_;
    IPtr<UValue> value_;
    int32_t kind_ = kCheckBox;
    int32_t tag_ = 0;
    ChangeCallback callback_;
    FString unit_;
    FString description_;
    FString commandName_;
};

} // namespace vorn
