// Helpers of the finder tests: a filter that passes texts holding a word and a finder that hands
// out a list of texts.
#pragma once

#include "collect/cmstring.h"
#include "collect/fmessage.h"
#include "gui/dialogs/ufinder.h"
#include "gui/view/uview.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vorn::findertest {

// Passes texts that contain its word; its parameter view is a plain view of the given size.
class WordFilter : public UObjectFilter
{
public:
    WordFilter(std::string word, std::string title, URect viewSize = URect(0, 0, 120, 30))
        : word_(std::move(word)), title_(std::move(title)), viewSize_(viewSize)
    {
    }
    // Counts each call and runs onMatch before looking at the object, so null and foreign objects
    // count too. The search is by bytes and case-sensitive: ".wav" passes "kick.wav" but not
    // "snare.aif", and an empty word passes every text.
    bool matches(CmObject* object) override
    {
        ++tested;
        if (onMatch)
            onMatch();
        if (!object || !object->isTypeOf("CmString", true))
            return false;
        String text(ConstString(static_cast<CmString*>(object)->text16()));
        return std::string(text.text8()).find(word_) != std::string::npos;
    }
    String getTitle() const override { return String(ConstString(title_.c_str())); }
    UView* createView() override
    {
        // An empty size stands for a filter without a parameter view.
        if (viewSize_.isEmpty())
            return nullptr;
        return new UView(viewSize_, ConstString(title_.c_str()));
    }
    void enableEditing(UView* view, bool enable) override
    {
        editing.push_back(enable);
        // Grows together with editing, so equal indexes belong to one call. The pointers hold no
        // reference and are meant for comparing.
        editedViews.push_back(view);
    }
    int64_t notify(FMessage* message) override
    {
        if (!message)
            return 0;
        told.push_back(message->getId().text8());
        return 5;
    }

    // Atomic, so that a test may read it while another thread is matching.
    std::atomic<int> tested{0};
    std::vector<bool> editing;
    std::vector<UView*> editedViews;
    std::vector<std::string> told;
    std::function<void()> onMatch;

private:
    std::string word_;
    std::string title_;
    URect viewSize_;
};

// Hands out its texts in order; the texts stay the finder's.
class TextFinder : public UFinder
{
public:
    explicit TextFinder(std::vector<std::string> texts) : texts_(std::move(texts)) {}
    void beginSearch(UObjectFilter*) override
    {
        // Starts again at the first text, while objects from an earlier search stay in held_ and
        // remain valid.
        next_ = 0;
        ++begun;
    }
    void endSearch() override { ++ended; }
    CmObject* nextCandidate() override
    {
        if (next_ >= texts_.size())
            return nullptr;
        IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(texts_[next_++].c_str()));
        // The caller gets a plain pointer without a reference; this entry keeps the object alive
        // once the local one goes.
        held_.push_back(text);
        return text.get();
    }
    bool getItemText(CmObject* result, String& text) override
    {
        // The cast is unchecked, so result must be an object that nextCandidate handed out.
        text = ConstString(static_cast<CmString*>(result)->text16());
        return true;
    }
    std::string resultText(int32_t index) const
    {
        CmObject* result = getResult(index);
        // The temporary String lives until the return value has been built, so the text is copied
        // in time. A null result gives empty text.
        return result ? String(ConstString(static_cast<CmString*>(result)->text16())).text8() : "";
    }

    int begun = 0;
    int ended = 0;

protected:
    ~TextFinder() override = default;

private:
    std::vector<std::string> texts_;
    size_t next_ = 0;
    std::vector<IPtr<CmString>> held_;
};

// Three of the five end in ".wav", at indexes 0, 2 and 4, so a filter for that word has to skip
// texts in between.
inline const std::vector<std::string> kTexts = {"kick.wav", "snare.aif", "hat.wav", "loop.mid", "pad.wav"};

} // namespace vorn::findertest
