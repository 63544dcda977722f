// The alert box: showAlert and showAlertWithView, UAlertController, which drives one box (its
// button and check-box values, conditions, message and result), and IAlertService, the box for
// components loaded at run time.
#pragma once

#include "base/fobject.h"
#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class UModalDialog;
class UView;

// Alert kinds.
enum UAlertKind : int32_t
{
    kAlertWarning = 0,
    kAlertQuestion = 1,
    kAlertInformation = 2,
};

// {37BDB6A1-65FB-4994-9886-04549461A2BB}. The class registry hands out one static service under
// this identifier (no object while the GUI controller's idle is suspended); counting does
// nothing. GUI thread only.
class IAlertService : public FUnknown
{
public:
    static const FUID& iid();

    // showAlert with kind 0 and no not-again flag.
    virtual int32_t showWarning(const char16_t* message, const char16_t* button1, const char16_t* button2,
                                const char16_t* button3) = 0;
    // showAlert with kind 1.
    virtual int32_t askQuestion(const char16_t* message, const char16_t* button1, const char16_t* button2,
                                const char16_t* button3, bool* notAgain) = 0;
};

// Drives one alert box: the values "button1" (tag 101), "button2" (102) and "button3" (103,
// only with a title) and "notAgain" (104, only with a flag), plain values starting at 0, and the
// message text or view. Texts and the flag are borrowed and must outlive run. GUI thread only.
class UAlertController : public UValueContainer
{
public:
    VORN_DECLARE_CMCLASS(UAlertController, UValueContainer)

    // Button tags and the message value's tag.
    static constexpr int32_t kMessageTag = 100;
    static constexpr int32_t kButton1Tag = 101;
    static constexpr int32_t kButton2Tag = 102;
    static constexpr int32_t kButton3Tag = 103;
    static constexpr int32_t kNotAgainTag = 104;

    // A null button 1 title takes the translated "OK"; a null button 2 or 3 title leaves that
    // button out. The controller takes over the caller's reference of a message view (null: the
    // message text is shown).
    UAlertController(const char16_t* message, UView* messageView, int32_t kind, const char16_t* button1,
                     const char16_t* button2, const char16_t* button3, bool* notAgain);
    // Kind, texts, view (a reference of its own), flag and result.
    UAlertController(const UAlertController& other);

    CmObject* clone() const override { return new UAlertController(*this); }

    // Shows the box modally (the wait cursor off meanwhile when called on the GUI thread) and
    // answers the result: 1, 2 or 3 for the pressed button, 0 when the box closed otherwise.
    int32_t run();
    int32_t getResult() const { return result_; }
    int32_t getKind() const { return kind_; }

    // "message": a UStringValue (tag 100) with the message text, made on the first request when
    // there is a text; other names as the container answers.
    UValue* getValue(const char* name) override;
    // "skipAddStandardButtons" always; "hasButton2", "hasButton3", "hasNotAgainOption" when that
    // value exists; "hasMessageView"; "isWarning", "isQuestion", "isInformation" by kind.
    bool testCondition(const char* name) override;
    // A button value of at least 1 sets the result (1, 2, 3) and closes the box later; the
    // check box sets the not-again flag to whether it is above 0.
    void onChanged(CmObject* changedObject, int32_t message) override;

    // The texts of the box's parts, for the layout and for skins: the title of button n (1 to
    // 3; null when there is none) and the check box's title for the kind.
    const char16_t* getButtonTitle(int32_t index) const;
    const char16_t* getNotAgainTitle() const;
    // The dialog run builds; its content: icon area, message, check box and button row. The
    // caller owns it.
    UModalDialog* createDialog();

protected:
    // Releases the message view.
    ~UAlertController() override;

private:
    int32_t kind_;
    const char16_t* message_;
    UView* messageView_;
    const char16_t* buttons_[3];
    bool* notAgain_;
    int32_t result_ = 0;
};

// A modal alert box with the message, the kind's icon area and up to three buttons; the result
// is the number of the pressed button (1, 2 or 3), 0 when the box closed without one. A null
// button 1 gives one "OK" button. notAgain, when given, shows a check box whose state it gets.
// GUI thread only.
int32_t showAlert(const char16_t* message, int32_t kind, const char16_t* button1 = nullptr,
                  const char16_t* button2 = nullptr, const char16_t* button3 = nullptr, bool* notAgain = nullptr);
// The same as a question (kind 1).
int32_t showAlert(const char16_t* message, const char16_t* button1, const char16_t* button2 = nullptr,
                  const char16_t* button3 = nullptr, bool* notAgain = nullptr);
// The same with a view in the message area; the alert takes over the caller's reference.
int32_t showAlertWithView(UView* view, int32_t kind, const char16_t* button1 = nullptr,
                          const char16_t* button2 = nullptr, const char16_t* button3 = nullptr,
                          bool* notAgain = nullptr);

} // namespace vorn
