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
    // The tags the default copy and the edit copy report with.
    static constexpr int32_t kDefaultCopyTag = 10000;
    static constexpr int32_t kEditCopyTag = 20000;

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
    // Makes the edit copy on first use and fills it from the real setting; the dialog edits the
    // copy, so that Cancel leaves the live value alone. Answers the row of the kind over the
    // edit copy in the rectangle, owned by the caller; null for a kind outside 0 to 7.
    UView* createEditor(const URect& rect) override;
    // The live value takes the edit copy's value (not for buttons, which act at once).
    void applyEdit() override;
    // The edit copy takes the default copy's value; the live value changes on apply only.
    void resetToDefault() override;
    // Releases the edit copy.
    void endEdit() override;
    // Stores section and key and registers the current value under the key when it is missing.
    void bind(const char* section, const char* key) override;
    // With section and key: the real setting written under the key; a password protected for the
    // user (nothing written when it cannot be protected).
    void storeToDefaults() override;
    // With section and key: the stored value applied to the real setting, which is then read
    // back, so a setting that refuses the stored value keeps its own. A protected password is
    // revealed; one stored in the clear earlier is read as it is.
    void loadFromDefaults() override;
    // A configuration: the edit copy when editing, else the live value, in its own form; a
    // password's text protected (false, nothing written, when it cannot be protected).
    bool store(FAttributes& attributes) const override;
    // Into the edit copy when editing, else into the live value, which is then applied.
    bool restore(const FAttributes& attributes) override;
    // One step of the preference's command, from the real setting as it is now: a check box
    // toggles, an option menu advances and wraps from the last entry to the first, both as
    // edits. The new integer; -1 while the dialog edits the preference or for the other kinds.
    int32_t stepForCommand();
    // Message 1 of the default copy resets the live value to it (the callback is not told); of
    // the live value calls the callback with (value, kApplySetting).
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The width of the rows' fields is measured in units of 80 pixels, 120 for a Japanese,
    // Chinese or Korean user interface; the start procedure "GPreferenceValue" sets it.
    static void updateWidthUnit();
    static int32_t getWidthUnit();

    int32_t getKind() const { return kind_; }
    // The live value, owned by the preference; never null.
    UValue* getValue() const { return value_.get(); }
    UValue* getDefaultValue() const { return defaultValue_.get(); }
    // The copy the dialog edits; null outside the dialog. Owned by the preference.
    UValue* getEditValue() const { return editValue_.get(); }

protected:
    // Detaches the values, which others may still hold, before letting them go.
    ~GPreferenceValue() override;

    bool hasChangeCallback() const { return bool(callback_); }

private:
    // A password kept as text: stored in the defaults and in configurations only protected for
    // the user, never in the clear.
    bool isSecret() const;
    UView* makeRow(const URect& rect);
    void attachLiveValue();
    void showSetting(UValue* value) const;
    void applySetting(UValue* value) const;

    IPtr<UValue> defaultValue_;
    IPtr<UValue> value_;
    IPtr<UValue> editValue_;
    int32_t kind_ = kCheckBox;
    int32_t tag_ = 0;
    ChangeCallback callback_;
    FString unit_;
    FString description_;
    FString commandName_;
};

// A check box over a plain bool of the owning code, which reads the bool directly. GUI thread
// only.
class GPrefBoolValue : public GPreferenceValue
{
public:
    VORN_DECLARE_CMCLASS(GPrefBoolValue, GPreferenceValue)

    // The bool must outlive the preference; its value becomes the default and the live value.
    GPrefBoolValue(const char16_t* title, bool* flag);
    // Shares the values and the bool.
    GPrefBoolValue(const GPrefBoolValue& other) = default;
    CmObject* clone() const override { return new GPrefBoolValue(*this); }

    // The live value shows the bool, then the row is made as for any check box.
    UView* createEditor(const URect& rect) override;
    // Stores section and key and registers the bool (0 or 1) when the key is missing.
    void bind(const char* section, const char* key) override;
    void storeToDefaults() override;
    // The bool becomes the stored integer not 0, and the live value follows.
    void loadFromDefaults() override;
    // "State", 1 or 0: the edit copy's value when editing, else the bool.
    bool store(FAttributes& attributes) const override;
    // "State" above 0 into the edit copy when editing, else into the bool, which the live value
    // follows. Without "State" nothing changes (false).
    bool restore(const FAttributes& attributes) override;
    // A change of the live value goes to the change callback when there is one, else to the bool.
    void onChanged(CmObject* changedObject, int32_t message) override;

    bool* getFlag() const { return flag_; }

protected:
    ~GPrefBoolValue() override = default;

private:
    bool* flag_;
};

} // namespace vorn
