// GManipulationHook, an observer of every step of a gesture, and the feedback hooks that draw
// next to the mouse while a gesture runs: GDrawFeedbackManipHook with its entries and
// GStringFeedbackManipHook, fed by the editors' IDrawManipFeedback and IStringFeedback, and
// GCrossHairCursorManipHook, which lets the viewer's cross-hair follow the gesture.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/graphics/urect.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GManipulator;
class UDrawPort;
class UView;

// Owned by the manipulator's hook list. GUI thread only, inside the manipulator's loop.
class GManipulationHook : public CmObject
{
public:
    VORN_DECLARE_TYPE(GManipulationHook, CmObject)

    // Every step; the manipulator's state (1 starting, 2 tracking, 3 ended) tells the phase.
    virtual void onManipulationStep(GManipulator* manipulator, const UPoint& point) = 0;
    // The framework's hooks answer 0.
    virtual int32_t getKind() const = 0;

protected:
    ~GManipulationHook() override = default;
};

// A drawing an editor shows for the manipulated point.
class IDrawManipFeedback
{
public:
    virtual ~IDrawManipFeedback() = default;
    // Draws for the point of the view through the port (on the view's window) and answers the
    // rectangle covered, in window coordinates; false when nothing was drawn.
    virtual bool draw(UView* view, const UPoint& point, UDrawPort& port, URect& rect) = 0;
};

// Feedback as a small text box beside the mouse.
class IStringFeedback : public IDrawManipFeedback
{
public:
    // The box with the text of getString, 5 pixels right of and 3 above the point, below it by
    // its own height; answers the box widened by 8 pixels. False without a text.
    bool draw(UView* view, const UPoint& point, UDrawPort& port, URect& rect) override;
    virtual bool getString(UView* view, const UPoint& point, String& text) = 0;
};

// Draws its feedback at every step and erases what it drew before each redraw and at the end,
// so at most one copy is on screen.
class GDrawFeedbackManipHook : public GManipulationHook
{
public:
    VORN_DECLARE_TYPE(GDrawFeedbackManipHook, GManipulationHook)

    // With a feedback, adds it as the first entry; owned feedback is deleted with the hook.
    explicit GDrawFeedbackManipHook(IDrawManipFeedback* feedback = nullptr, bool owned = false);
    GDrawFeedbackManipHook(const GDrawFeedbackManipHook& other);
    CmObject* clone() const override { return new GDrawFeedbackManipHook(*this); }

    void addFeedback(IDrawManipFeedback* feedback, bool owned);
    void onManipulationStep(GManipulator* manipulator, const UPoint& point) override;
    int32_t getKind() const override { return 0; }

    // What the hook drew last, in the coordinates of the view's window; empty when nothing is
    // on screen.
    const URect& getDrawnArea() const { return drawn_; }
    int32_t countEntries() const { return int32_t(entries_.size()); }

protected:
    ~GDrawFeedbackManipHook() override;

private:
    struct Entry
    {
        IDrawManipFeedback* feedback;
        bool owned;
    };

    std::vector<Entry> entries_;
    URect drawn_;
};

// The same behaviour under its own class name, for string feedback.
class GStringFeedbackManipHook : public GDrawFeedbackManipHook
{
public:
    VORN_DECLARE_TYPE(GStringFeedbackManipHook, GDrawFeedbackManipHook)

    explicit GStringFeedbackManipHook(IStringFeedback* feedback = nullptr, bool owned = false)
        : GDrawFeedbackManipHook(feedback, owned)
    {
    }
    CmObject* clone() const override { return new GStringFeedbackManipHook(*this); }

protected:
    ~GStringFeedbackManipHook() override = default;
};

// The cross-hair of the manipulated viewer (of its parent viewer for a nested one) follows the
// gesture: started at the first step with the lines asked for, moved at every step, and ended
// at the last one when the hook started it.
class GCrossHairCursorManipHook : public GManipulationHook
{
public:
    VORN_DECLARE_TYPE(GCrossHairCursorManipHook, GManipulationHook)

    GCrossHairCursorManipHook(bool vertical, bool horizontal) : vertical_(vertical), horizontal_(horizontal) {}
    CmObject* clone() const override { return new GCrossHairCursorManipHook(*this); }

    void onManipulationStep(GManipulator* manipulator, const UPoint& point) override;
    int32_t getKind() const override { return 0; }

protected:
    ~GCrossHairCursorManipHook() override = default;

private:
    bool created_ = true;
    bool vertical_;
    bool horizontal_;
};

} // namespace vorn
