// UTextEditorView: the editing operations, each through the native editor's interface.
#include "gui/controls/utexteditorview.h"

#include "base/buffer.h"
#include "base/classfactory.h"
#include "gui/os/win/mstexteditorview.h"

namespace vorn {

namespace {

FUnknown* createTextEditorView()
{
    return static_cast<CmObject*>(new UTextEditorView);
}

// The native editor's interface for one call, released when it goes; null without one.
class EditorAccess
{
public:
    explicit EditorAccess(UPlatformControl* view)
    {
        if (IPlatformControl* platform = view->getPlatformControl())
            if (platform->queryInterface(IPlatformTextEditor::iid().data(), reinterpret_cast<void**>(&editor_)) !=
                kResultOk)
                editor_ = nullptr;
    }
    ~EditorAccess()
    {
        if (editor_)
            editor_->release();
    }
    EditorAccess(const EditorAccess&) = delete;
    EditorAccess& operator=(const EditorAccess&) = delete;

    IPlatformTextEditor* operator->() const { return editor_; }
    explicit operator bool() const { return editor_ != nullptr; }

private:
    IPlatformTextEditor* editor_ = nullptr;
};

} // namespace

MetaClass UTextEditorView::metaClass("UTextEditorView", createTextEditorView, nullptr, &UPlatformControl::metaClass);

UTextEditorView::UTextEditorView() : UTextEditorView(URect(), 0) {}

UTextEditorView::UTextEditorView(const URect& frame, uint32_t style)
    : UPlatformControl(frame, ConstString(""), nullptr, style)
{
    setWantsFocus(true);
}

void UTextEditorView::setBackgroundColor(const UColor& color)
{
    if (EditorAccess editor{this})
        editor->setBackgroundColor(color);
}

void UTextEditorView::setTextFont(const UFont& font)
{
    if (EditorAccess editor{this})
        editor->setFont(font);
}

void UTextEditorView::setText(const char16_t* text)
{
    if (EditorAccess editor{this})
        editor->setText(text, true);
}

void UTextEditorView::getText(String& out)
{
    out.assign16(u"");
    EditorAccess editor{this};
    if (!editor)
        return;
    Buffer buffer;
    editor->getText(buffer, true);
    if (buffer.getData() && buffer.getFill() > 0)
        out.assign16(reinterpret_cast<const char16_t*>(buffer.getData()));
}

int32_t UTextEditorView::getTextLength()
{
    EditorAccess editor{this};
    return editor ? editor->getTextLength() : 0;
}

void UTextEditorView::setSelection(int32_t start, int32_t end)
{
    if (EditorAccess editor{this})
        editor->setSelection(start, end);
}

bool UTextEditorView::getSelection(int32_t& start, int32_t& end)
{
    EditorAccess editor{this};
    return editor && editor->getSelection(start, end);
}

void UTextEditorView::selectLine(int32_t line)
{
    if (EditorAccess editor{this})
        editor->selectLine(line);
}

int32_t UTextEditorView::lineFromChar(int32_t index)
{
    EditorAccess editor{this};
    return editor ? editor->lineFromChar(index) : -1;
}

void UTextEditorView::setCaret(int32_t position)
{
    if (EditorAccess editor{this})
        editor->setCaret(position);
}

int32_t UTextEditorView::getCaret()
{
    EditorAccess editor{this};
    return editor ? editor->getCaret() : -1;
}

bool UTextEditorView::find(const char16_t* text, int32_t flags)
{
    EditorAccess editor{this};
    return editor && editor->find(text, flags);
}

bool UTextEditorView::doCommand(const char* name)
{
    EditorAccess editor{this};
    return editor && editor->doCommand(name);
}

} // namespace vorn
