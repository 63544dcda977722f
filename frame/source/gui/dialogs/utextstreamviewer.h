// UTextStreamViewer, a read-only view of a long text stream that keeps only the offsets of its
// lines, and UKeywordList, the words it draws in their own colour.
#pragma once

#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace vorn {

class FStream;

// Whole words compared with case. GUI thread only.
class UKeywordList : public CmObject
{
public:
    VORN_DECLARE_TYPE(UKeywordList, CmObject)

    UKeywordList() = default;
    // Each text of the null-terminated array is added.
    explicit UKeywordList(const char* const* words);
    UKeywordList(const UKeywordList& other) = default;
    CmObject* clone() const override { return new UKeywordList(*this); }

    void addKeyword(const char* word);
    bool contains(const char16_t* word) const;
    const UColor& getColor() const { return color_; }
    void setColor(const UColor& colour) { color_ = colour; }

protected:
    ~UKeywordList() override = default;

private:
    UColor color_{UColor(18)};
    std::unordered_set<std::u16string> words_;
};

// The text is read from the stream whenever a line is drawn: the view holds one offset per line.
// The font's size is the line height. GUI thread only.
class UTextStreamViewer : public UView
{
public:
    VORN_DECLARE_TYPE(UTextStreamViewer, UView)

    static constexpr int32_t kMinimumWidth = 2500;
    static constexpr int32_t kTabSpaces = 4;

    // One piece of a line: a token (a run of letters, or of other printable bytes) or an advance
    // of a number of spaces.
    struct LineItem
    {
        std::string token;
        int32_t spaces = 0;
    };

    // Retains the stream (null shows nothing) and indexes its lines.
    UTextStreamViewer(const URect& frame, FStream* stream);
    // The copy shows the same stream (retained) with the other's index, font, margin and
    // keywords.
    UTextStreamViewer(const UTextStreamViewer& other);
    UTextStreamViewer& operator=(const UTextStreamViewer&) = delete;
    CmObject* clone() const override { return new UTextStreamViewer(*this); }

    // The pieces of one line's bytes (up to its CR or LF).
    static std::vector<LineItem> scanLine(const std::string& bytes);

    // A new stream is indexed; shown, the view resizes, scrolls to the top and redraws.
    void setStream(FStream* stream);
    FStream* getStream() const { return stream_; }
    void setFont(const UFont& font);
    const UFont& getFont() const { return font_; }
    void setLeftMargin(int32_t spaces);
    void setKeywords(UKeywordList* keywords);

    // The offset of every line's first byte; one entry (0) for an empty stream, none without one.
    const std::vector<int64_t>& getLineStarts() const { return lineStarts_; }
    // The bytes of the line up to its break; empty outside the index.
    std::string readLine(int32_t line) const;
    // The enclosing scroll view shows the line at its top.
    void scrollToLine(int32_t line);
    // Scrolls to the first line from firstLine on that holds the text (with case); false when
    // none does.
    bool findLine(const ConstString& text, int32_t firstLine);
    // The height follows the line count, at least the parent's; the width is at least 2,500
    // pixels and the parent's width.
    void updateSize();

    bool drawContent(const URect& rect) override;
    // Consumed: there is no selection.
    bool mouseDown(const UPoint& point) override { return true; }
    bool attached(UView* parent) override;
    // "UpdateSize": updateSize when shown; 1.
    int64_t notify(FMessage* message) override;

protected:
    ~UTextStreamViewer() override;

private:
    void buildLineIndex();
    // In a window and visible itself; the view's own isShown also asks its parents.
    bool isAttachedAndVisible() const;

    FStream* stream_ = nullptr;
    UKeywordList* keywords_ = nullptr;
    UFont font_;
    int32_t leftMargin_ = 1;
    std::vector<int64_t> lineStarts_;
};

} // namespace vorn
