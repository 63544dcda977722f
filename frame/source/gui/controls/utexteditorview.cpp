// The plain-text editor: the buffer's encodings, file and archive forms, the value around it,
// and the view that moves the text into and out of the native editor, routes keys and searches.
#include "gui/controls/utexteditorview.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/textconvert.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fstream.h"
#include "collect/utranslator.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/mstexteditorview.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/udelegatingscheme.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Keeps an editable plain text in a byte buffer, either 8-bit or UTF-16, and moves it between
// files, archives, a value and a native editor. The value holds a counted reference to the buffer,
// and the buffer points back to the view that shows it, a link the view clears when destroyed.
// Text reaches the screen through loadFromValue or showInView, which terminate it first, and
// returns through commitToValue or pullFromView while a native editor exists. Keys are offered to
// application commands, then to registered pass-through commands, then to the editing commands.
FUnknown* createTextEditorBuffer()
{
    return static_cast<CmObject*>(new UTextEditorBuffer(true));
}

FUnknown* createTextEditorValue()
{
    auto* value = new UTextEditorValue(nullptr);
    // The value also implements ITextAppendTarget, so the cast names the base through which
    // FUnknown is reached.
    return static_cast<IValue2*>(value);
}

FUnknown* createTextEditorView()
{
    return static_cast<CmObject*>(new UTextEditorView);
}

const uint8_t* textEditorValueId()
{
    static const FUID id = FUID::fromInts(0x32EFCFF0, 0xC2814E9D, 0x942EECED, 0x219C4688);
    return id.data();
}

// Only the first bytes of an 8-bit text are searched for the encoding marker.
constexpr uint32_t kEncodingProbe = 128;

// The native editor's interface for one call, released when it goes; null without one.
class EditorAccess
{
public:
    // A successful query brings a reference that the destructor gives back; a failed one leaves
    // null. Callers test the object before using the arrow.
    explicit EditorAccess(const UPlatformControl* view)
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
    // A copy would release the same reference a second time.
    EditorAccess(const EditorAccess&) = delete;
    EditorAccess& operator=(const EditorAccess&) = delete;

    IPlatformTextEditor* operator->() const { return editor_; }
    explicit operator bool() const { return editor_ != nullptr; }

private:
    IPlatformTextEditor* editor_ = nullptr;
};

struct CommandName
{
    const char* category;
    const char* name;
};

// The commands whose keys the application keeps, checked before the editor sees a key.
constexpr CommandName kApplicationCommands[] = {{"Edit", "Find"}, {"Edit", "Find Next"}, {"File", "Save"}};
// The commands the native editor runs on the keys the user gave them.
constexpr CommandName kEditingCommands[] = {{"Edit", "Undo"},  {"Edit", "Redo"},       {"Edit", "Copy"},
                                            {"Edit", "Paste"}, {"Edit", "Cut"},        {"Edit", "Select All"},
                                            {"Edit", "Select None"}};

// The pass-through commands; reachable until exit.
std::vector<IPtr<GCommand>>& passThroughCommands()
{
    // The vector is allocated and not freed, so its commands are not released during static
    // destruction at exit.
    static auto* commands = new std::vector<IPtr<GCommand>>;
    return *commands;
}

bool isAssigned(GCommandManager& manager, const char* category, const char* name, const UKeyCode& key)
{
    for (const UKeyCode& assigned : manager.getKeys(category, name))
        if (assigned.isEqual(key))
            return true;
    return false;
}

// Runs the command through the application; a command known only by its keys runs as a
// temporary record.
bool performCommand(GCommandManager& manager, const char* category, const char* name)
{
    // The result matters to keyDown: a command that returns false does not consume the key.
    if (GCommand* command = manager.findCommand(category, name))
        return command->execute();
    IPtr<GCommand> temporary = IPtr<GCommand>::adopt(new GCommand(category, name, ConstString(name)));
    return temporary->execute();
}

} // namespace

const FUID& ITextAppendTarget::iid()
{
    static const FUID id = FUID::fromInts(0x39775E18, 0x4AF34ED7, 0xAF85ADDF, 0x4C4739A4);
    return id;
}

// ---------------------------------------------------------------------------------------------
// UTextEditorBuffer

MetaClass UTextEditorBuffer::metaClass("UTextEditorBuffer", createTextEditorBuffer, nullptr, &CmBuffer::metaClass, 1);

UTextEditorBuffer::UTextEditorBuffer(bool wide) : wide_(wide) {}

// The view link is left out of the copy, so changes to the copy do not show up in the original's
// view.
UTextEditorBuffer::UTextEditorBuffer(const UTextEditorBuffer& other)
    : CmBuffer(other), cursor_(other.cursor_), wide_(other.wide_)
{
}

UTextEditorBuffer::~UTextEditorBuffer() = default;

// Counts units up to the first zero, or up to the fill when there is none, because some paths
// count the terminator in the fill and others do not. A wide "Hi" gives 2 with a fill of 4 as well
// as with a fill of 6.
int32_t UTextEditorBuffer::textLength() const
{
    const uint8_t* data = getData();
    if (!data)
        return 0;
    if (wide_) {
        const uint32_t units = getFill() / 2;
        for (uint32_t i = 0; i < units; ++i)
            if (data[2 * i] == 0 && data[2 * i + 1] == 0)
                return int32_t(i);
        return int32_t(units);
    }
    const void* zero = std::memchr(data, 0, getFill());
    return zero ? int32_t(static_cast<const uint8_t*>(zero) - data) : int32_t(getFill());
}

bool UTextEditorBuffer::terminate()
{
    // The zero unit is written behind the used bytes and the fill stays as it was, so repeated
    // calls do not lengthen the text.
    const uint32_t needed = getFill() + uint32_t(unitSize());
    if (getSize() < needed && !grow(needed))
        return false;
    std::memset(getData() + getFill(), 0, size_t(unitSize()));
    return true;
}

// The length is in units, and a negative one counts as 0. The text is copied into a fresh buffer
// first, so a failed allocation leaves the old content and the source may lie inside this buffer.
// A wide "Hi" allocates 6 bytes and sets the fill to 4, leaving the terminator uncounted.
bool UTextEditorBuffer::assignText(const void* text, int32_t length, bool wide)
{
    const uint32_t unit = wide ? 2 : 1;
    const uint32_t bytes = uint32_t(length > 0 ? length : 0) * unit;
    Buffer fresh(bytes + unit);
    if (!fresh.getData())
        return false;
    if (bytes)
        std::memcpy(fresh.getData(), text, bytes);
    std::memset(fresh.getData() + bytes, 0, unit);
    fresh.setFillSize(bytes);
    takeFrom(fresh);
    wide_ = wide;
    return true;
}

bool UTextEditorBuffer::toWideString(uint32_t codePage)
{
    if (wide_)
        return true;
    // The flag changes only after the conversion succeeded, so it keeps describing the bytes
    // actually held. The same holds for the opposite direction below.
    if (!CmBuffer::toWideString(codePage))
        return false;
    wide_ = true;
    return true;
}

bool UTextEditorBuffer::toMultibyteString(uint32_t codePage)
{
    if (!wide_)
        return true;
    if (!CmBuffer::toMultibyteString(codePage))
        return false;
    wide_ = false;
    return true;
}

void UTextEditorBuffer::reset(bool wide)
{
    // The flag is changed without converting anything, which is why the content is emptied with
    // it.
    wide_ = wide;
    setFillSize(0);
}

// Only letters and digits count, so a text of nothing but punctuation, such as "---", gives false.
bool UTextEditorBuffer::hasVisibleText() const
{
    const uint8_t* data = getData();
    if (!data)
        return false;
    if (!wide_) {
        for (uint32_t i = 0; i < getFill(); ++i)
            if (std::isalpha(data[i]) || std::isdigit(data[i]))
                return true;
        return false;
    }
    if (getFill() < 2)
        return false;
    const uint32_t units = getFill() / 2;
    for (uint32_t i = 0; i < units; ++i) {
        char16_t unit = 0;
        // Copied bytewise because the byte buffer promises no alignment for 16-bit reads.
        std::memcpy(&unit, data + 2 * i, 2);
        if (isLetterUnit(unit) || isDigitUnit(unit))
            return true;
    }
    return false;
}

// Takes at most n units, turns line ends and tabs into spaces and trims the result. For a tab,
// "One", a line feed and "Two" with n = 5, the cut holds the tab, "One" and the line feed, and the
// preview is "One". A cut of blanks alone gives an empty string and false.
bool UTextEditorBuffer::getPreview(String& out, int32_t n) const
{
    const int32_t length = textLength();
    if (getFill() == 0 || length == 0) {
        out.assign16(u"");
        return false;
    }
    // A count below 0 takes no units: the string forms would leave out's earlier text in place.
    const int32_t count = std::clamp(n, 0, length);
    if (wide_) {
        std::vector<char16_t> units(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(units.data(), getData(), size_t(count) * 2);
        out.assign16(units.data(), count, false);
    } else {
        out.assign8(reinterpret_cast<const char*>(getData()), count, false);
    }
    for (int32_t i = 0; i < out.length(); ++i) {
        const char16_t c = out.getChar16(i);
        if (c != u'\n' && c != u'\r' && c != u'\t')
            continue;
        // The string keeps the width it was assigned with, so the replacement goes through the
        // setter of that width.
        if (out.isWide())
            out.setChar16(i, u' ');
        else
            out.setChar8(i, ' ');
    }
    out.trim();
    return !out.isEmpty();
}

void UTextEditorBuffer::detectEncoding()
{
    if (wide_)
        return;
    // Texts of three bytes or fewer are left as they are.
    const uint32_t n = std::min(getFill(), kEncodingProbe);
    if (n <= 3)
        return;
    const uint8_t* data = getData();
    if (data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        // The three bytes of the UTF-8 byte order mark go before the conversion, otherwise they
        // would become a character at the start of the text.
        insertGap(0, -3);
        toWideString(kCodePageUtf8);
        return;
    }
    static constexpr char kMarker[] = "encoding=\"utf-8\"";
    const uint32_t markerLength = uint32_t(sizeof(kMarker) - 1);
    // The marker has 16 characters, so with 128 bytes probed the last start tried is 112. The text
    // is lowered for the comparison, so "UTF-8" matches too. Without a match the text stays 8-bit.
    for (uint32_t start = 0; start + markerLength <= n; ++start) {
        bool same = true;
        for (uint32_t k = 0; k < markerLength && same; ++k)
            same = std::tolower(data[start + k]) == kMarker[k];
        if (same) {
            toWideString(kCodePageUtf8);
            return;
        }
    }
}

bool UTextEditorBuffer::writeTo(FStream& stream, bool wideOut) const
{
    // The working copy: line feeds become CR LF, carriage returns go, one terminator follows.
    const uint32_t unit = uint32_t(unitSize());
    const uint32_t units = getFill() / unit;
    Buffer work;
    // The growth step covers the whole text plus a quarter for the added carriage returns, which
    // keeps reallocations few: a fill of 4000 gives 5008, unless the default is larger.
    work.setGrowth(std::max<uint32_t>(Buffer::kDefaultGrowth, getFill() + getFill() / 4 + 8));
    const uint8_t* data = getData();
    for (uint32_t i = 0; i < units; ++i) {
        char16_t c = 0;
        if (wide_)
            std::memcpy(&c, data + 2 * i, 2);
        else
            c = char16_t(data[i]);
        // Dropping each carriage return and adding one before each line feed gives CR LF for both
        // kinds of input line end, without doubling an existing one. A carriage return standing
        // alone disappears.
        if (c == u'\r')
            continue;
        bool ok = true;
        if (c == u'\n')
            ok = wide_ ? work.putChar16(u'\r') : work.put('\r');
        ok = ok && (wide_ ? work.putChar16(c) : work.put(uint8_t(c)));
        if (!ok)
            return false;
    }
    if (!(wide_ ? work.putChar16(0) : work.put(0)))
        return false;
    // With the same width on both sides the working copy goes out as it is, its terminator
    // included.
    if (wideOut == wide_)
        return stream.writeRaw(work.getData(), work.getFill()) == int64_t(work.getFill());

    if (wide_) {
        const auto* text = reinterpret_cast<const char16_t*>(work.getData());
        int32_t length = 0;
        // The terminator put above ends this loop. Conversion therefore covers the text up to its
        // first zero unit, and an empty text succeeds without writing.
        while (text[length])
            ++length;
        if (length == 0)
            return true;
        // The first call asks for the size, the second must fill exactly that many bytes; anything
        // else counts as failure before the stream is touched.
        const int32_t needed = wideToMultiByte(kCodePageUtf8, text, length, nullptr, 0);
        if (needed <= 0)
            return false;
        std::vector<char> converted(static_cast<size_t>(needed));
        if (wideToMultiByte(kCodePageUtf8, text, length, converted.data(), needed) != needed)
            return false;
        return stream.writeRaw(converted.data(), needed) == int64_t(needed);
    }
    const auto* text = reinterpret_cast<const char*>(work.getData());
    const int32_t length = int32_t(std::strlen(text));
    if (length == 0)
        return true;
    const int32_t needed = multiByteToWide(kCodePageSystem, text, length, nullptr, 0);
    if (needed <= 0)
        return false;
    std::vector<char16_t> converted(static_cast<size_t>(needed));
    if (multiByteToWide(kCodePageSystem, text, length, converted.data(), needed) != needed)
        return false;
    const int64_t bytes = int64_t(needed) * 2;
    return stream.writeRaw(converted.data(), bytes) == bytes;
}

void UTextEditorBuffer::showInView()
{
    if (!view_)
        return;
    // The view gets only a pointer and the width, no length, so the text must end with a zero
    // unit.
    terminate();
    view_->setText(getData(), wide_);
}

void UTextEditorBuffer::pushToView()
{
    if (!view_)
        return;
    // Runs first because it may change both the bytes and wide_, which showInView passes on.
    detectEncoding();
    showInView();
}

void UTextEditorBuffer::pullFromView()
{
    // A view that is hidden or not yet shown has no native editor and so no text to give.
    if (!view_ || !view_->hasPlatformEditor())
        return;
    view_->getText(*this);
    cursor_ = view_->getCaret();
}

bool UTextEditorBuffer::writeBinary(CmStreamContext& archive) const
{
    FStreamer& streamer = archive.getStreamer();
    // These five integers are placeholders that readBinary skips for version 1 and later; both
    // loops must keep the same count.
    for (int i = 0; i < 5; ++i)
        if (!streamer.writeInt32(0))
            return false;
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    store(*attributes);
    return attributes->writeBinary(archive);
}

bool UTextEditorBuffer::readBinary(CmStreamContext& archive)
{
    FStreamer& streamer = archive.getStreamer();
    if (archive.getVersion() >= 1) {
        int32_t ignored = 0;
        for (int i = 0; i < 5; ++i)
            if (!streamer.readInt32(ignored))
                return false;
        IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
        if (!attributes->readBinary(archive)) {
            // When the attributes cannot be read, restore is not called, so the present text and
            // cursor stay and are shown again.
            showInView();
            return true;
        }
        return restore(*attributes);
    }
    // The legacy record: the plain buffer, the cursor and two unused integers, 8-bit text of
    // the system code page.
    if (!CmBuffer::readBinary(archive))
        return false;
    int32_t cursor = 0;
    int32_t ignored = 0;
    if (!streamer.readInt32(cursor) || !streamer.readInt32(ignored) || !streamer.readInt32(ignored))
        return false;
    cursor_ = cursor;
    // Must be set before the conversion: toWideString returns at once on a buffer already marked
    // wide and would leave the 8-bit bytes unconverted.
    wide_ = false;
    toWideString(kCodePageSystem);
    showInView();
    return true;
}

bool UTextEditorBuffer::store(FAttributes& attributes) const
{
    // What the user sees is what is stored.
    const_cast<UTextEditorBuffer*>(this)->pullFromView();
    attributes.setInt(ConstString("Cursor"), cursor_);
    // The text is copied into the attribute, so the tree stays valid when the buffer changes.
    const int32_t length = textLength();
    if (wide_) {
        std::vector<char16_t> text(size_t(length) + 1, 0);
        if (length)
            std::memcpy(text.data(), getData(), size_t(length) * 2);
        attributes.setString16(ConstString("Text"), text.data(), true);
    } else {
        std::vector<char> text(size_t(length) + 1, 0);
        if (length)
            std::memcpy(text.data(), getData(), size_t(length));
        attributes.setString8(ConstString("Text"), text.data(), true);
    }
    return true;
}

// A non-empty "Data" entry takes precedence over "Text" and is read as 8-bit text of the system
// code page; "Text" keeps the width it was stored with. With neither entry the present text stays,
// and a missing "Cursor" keeps the present position.
bool UTextEditorBuffer::restore(const FAttributes& attributes)
{
    const uint32_t legacySize = attributes.getBinarySize(ConstString("Data"));
    const void* legacy = attributes.getBinaryData(ConstString("Data"));
    String text;
    if (legacy && legacySize > 0) {
        if (assignText(legacy, int32_t(legacySize), false))
            toWideString(kCodePageSystem);
    } else if (attributes.getString(ConstString("Text"), text)) {
        if (text.isWide())
            assignText(text.text16(), text.length(), true);
        else
            assignText(text.text8(), text.length(), false);
    }
    int32_t cursor = 0;
    if (attributes.getInt32(ConstString("Cursor"), cursor))
        cursor_ = cursor;
    showInView();
    return true;
}

// ---------------------------------------------------------------------------------------------
// UTextEditorValue

MetaClass UTextEditorValue::metaClass(nullptr, createTextEditorValue, textEditorValueId(), &UValue::metaClass);

// Either way the value ends up with one reference of its own: added to a buffer passed in, or the
// creation reference of a new one. The destructor gives it back.
UTextEditorValue::UTextEditorValue(UTextEditorBuffer* buffer)
{
    if (buffer) {
        buffer->addRef();
        buffer_ = buffer;
    } else {
        buffer_ = new UTextEditorBuffer(true);
    }
}

// The copy shares the buffer with the original, so text changed through one value is seen through
// the other.
UTextEditorValue::UTextEditorValue(const UTextEditorValue& other) : UValue(other), buffer_(other.buffer_)
{
    buffer_->addRef();
}

UTextEditorValue::~UTextEditorValue()
{
    buffer_->release();
}

tresult UTextEditorValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (ITextAppendTarget::iid().equals(iid)) {
        addRef();
        *obj = static_cast<ITextAppendTarget*>(this);
        return kResultOk;
    }
    return UValue::queryInterface(iid, obj);
}

void UTextEditorValue::setBuffer(UTextEditorBuffer* buffer)
{
    // Refusing null keeps buffer_ set for the life of the value, which the other methods rely on
    // without checking.
    if (!buffer || buffer == buffer_)
        return;
    buffer->addRef();
    buffer_->release();
    buffer_ = buffer;
}

// Only textLength units are handed out, so a terminator counted in the fill does not become part
// of the string.
void UTextEditorValue::toString(String& out)
{
    const int32_t length = buffer_->textLength();
    if (buffer_->isWide()) {
        std::vector<char16_t> units(size_t(length) + 1, 0);
        if (length)
            std::memcpy(units.data(), buffer_->getData(), size_t(length) * 2);
        out.assign16(units.data(), length);
    } else {
        out.assign8(reinterpret_cast<const char*>(buffer_->getData()), length, false);
    }
}

// The result is wide whatever the buffer held before, and a null text empties it. The view is told
// directly and reloads if this value is the one it shows.
void UTextEditorValue::fromString(const char16_t* text)
{
    buffer_->reset(true);
    if (text)
        buffer_->putText16(text);
    buffer_->endString16();
    if (UTextEditorView* view = buffer_->getEditorView())
        view->onChanged(this, kMsgChanged);
}

void UTextEditorValue::appendText(const char16_t* text, bool scrollToEnd)
{
    if (!text)
        return;
    // The terminator the text ends with goes; the appended text brings its own.
    const uint32_t unit = buffer_->isWide() ? 2 : 1;
    const uint32_t fill = buffer_->getFill();
    // Without this step the new text would land behind a zero unit and textLength would stop
    // before it. A wide "Hi" with its terminator has a fill of 6, which drops to 4 before the text
    // is appended.
    if (fill >= unit) {
        const uint8_t* last = buffer_->getData() + fill - unit;
        if (last[0] == 0 && (unit == 1 || last[1] == 0))
            buffer_->setFillSize(fill - unit);
    }
    if (buffer_->isWide()) {
        buffer_->putText16(text);
        buffer_->endString16();
    } else {
        const int32_t length = int32_t(std::char_traits<char16_t>::length(text));
        const int32_t needed = length ? wideToMultiByte(kCodePageUtf8, text, length, nullptr, 0) : 0;
        std::vector<char> converted(size_t(needed) + 1, 0);
        if (needed)
            wideToMultiByte(kCodePageUtf8, text, length, converted.data(), needed);
        buffer_->putData(converted.data(), uint32_t(needed));
        buffer_->put(0);
    }
    if (UTextEditorView* view = buffer_->getEditorView()) {
        // The native editor gets only the added text instead of a full reload, so typing not yet
        // committed stays in it.
        view->appendText(text);
        if (scrollToEnd)
            view->setCaret(view->getLength());
    }
}

// ---------------------------------------------------------------------------------------------
// UTextEditorView

MetaClass UTextEditorView::metaClass("UTextEditorView", createTextEditorView, nullptr, &UPlatformControl::metaClass);

namespace {

// The value a view made for itself: released once by the view's constructor, so that the
// control holds the only reference.
UValue* newValueOn(UTextEditorBuffer* buffer)
{
    // Done before the view exists, so the first text it loads already has its final width.
    if (buffer)
        buffer->detectEncoding();
    return new UTextEditorValue(buffer);
}

} // namespace

UTextEditorView::UTextEditorView() : UTextEditorView(URect(), static_cast<UTextEditorBuffer*>(nullptr), 0) {}

UTextEditorView::UTextEditorView(const URect& frame, UTextEditorBuffer* buffer, uint32_t style)
    : UPlatformControl(frame, ConstString(""), newValueOn(buffer), style)
{
    value_->release();
    init();
}

UTextEditorView::UTextEditorView(const URect& frame, UValue* value, uint32_t style)
    : UPlatformControl(frame, ConstString(""), value ? value : newValueOn(nullptr), style)
{
    // Only a value made here has a creation reference to give back; a value passed in still
    // belongs to the caller as well.
    if (!value)
        value_->release();
    init();
}

UTextEditorView::UTextEditorView(const URect& frame, uint32_t style)
    : UTextEditorView(frame, static_cast<UTextEditorBuffer*>(nullptr), style)
{
}

// init is not run for a copy, so the buffer's link is not moved to the new view.
UTextEditorView::UTextEditorView(const UTextEditorView& other)
    : UPlatformControl(other), findText_(other.findText_), findFlags_(other.findFlags_), font_(other.font_),
      background_(other.background_)
{
}

UTextEditorView::~UTextEditorView()
{
    if (UTextEditorBuffer* buffer = getBuffer())
        if (buffer->getEditorView() == this)
            buffer->setEditorView(nullptr);
}

void UTextEditorView::init()
{
    setWantsFocus(true);
    font_.setSize(12);
    UScheme* scheme = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
    if (scheme)
        background_ = scheme->getColor(UScheme::kListBack);
    // A buffer links to one view at a time, so the view set last receives what the buffer shows.
    if (UTextEditorBuffer* buffer = getBuffer())
        buffer->setEditorView(this);
}

UTextEditorBuffer* UTextEditorView::getBuffer() const
{
    // The type is checked before the cast. For other kinds of value the result is null, and
    // loading and committing go through the value's string instead.
    if (!value_ || !value_->isTypeOf("UTextEditorValue", true))
        return nullptr;
    return static_cast<UTextEditorValue*>(value_)->getBuffer();
}

bool UTextEditorView::setBuffer(UTextEditorBuffer* buffer, bool commitFirst)
{
    if (!buffer || !value_->isTypeOf("UTextEditorValue", true))
        return false;
    // Must come before the swap, since commitToValue writes into the buffer the value holds at
    // that moment.
    if (commitFirst)
        commitToValue();
    auto* value = static_cast<UTextEditorValue*>(value_);
    UTextEditorBuffer* old = value->getBuffer();
    // The old buffer may live on elsewhere and would otherwise keep pushing its text into this
    // view. It must not be touched after value->setBuffer, which may release its last reference.
    if (old->getEditorView() == this)
        old->setEditorView(nullptr);
    value->setBuffer(buffer);
    buffer->setEditorView(this);
    loadFromValue();
    return true;
}

void UTextEditorView::setBackgroundColor(const UColor& color)
{
    // Kept even without a native editor; attached applies the stored colour and font once there is
    // one.
    background_ = color;
    if (EditorAccess editor{this})
        editor->setBackgroundColor(color);
}

void UTextEditorView::setFont(const UFont& font)
{
    font_ = font;
    if (EditorAccess editor{this})
        editor->setFont(font);
}

void UTextEditorView::setText(const void* text, bool wide)
{
    if (EditorAccess editor{this})
        editor->setText(text, wide);
}

void UTextEditorView::appendText(const char16_t* text)
{
    if (EditorAccess editor{this})
        editor->appendText(text);
}

void UTextEditorView::getText(Buffer& buffer, bool wide)
{
    // Emptied first, so without a native editor the caller gets an empty buffer rather than its
    // old content.
    buffer.setFillSize(0);
    EditorAccess editor{this};
    if (!editor)
        return;
    editor->getText(buffer, wide);
    // The native editor leaves its terminator outside the used size; here it counts.
    const uint32_t unit = wide ? 2 : 1;
    const uint32_t text = buffer.getFill();
    // If the buffer cannot grow, the text stays without a counted terminator. Otherwise a wide
    // "Hi" goes from 4 used bytes to 6.
    if (buffer.getSize() < text + unit && !buffer.grow(text + unit))
        return;
    std::memset(buffer.getData() + text, 0, unit);
    buffer.setFillSize(text + unit);
}

void UTextEditorView::getText(String& out)
{
    out.assign16(u"");
    Buffer buffer;
    getText(buffer, true);
    // Two bytes are the terminator alone, which means an empty text. For 6 bytes, 6 / 2 - 1 gives
    // the two units of "Hi".
    if (buffer.getData() && buffer.getFill() > 2)
        out.assign16(reinterpret_cast<const char16_t*>(buffer.getData()), int32_t(buffer.getFill() / 2 - 1));
}

int32_t UTextEditorView::getLength()
{
    EditorAccess editor{this};
    return editor ? editor->getLength() : 0;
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

bool UTextEditorView::getSelectedText(Buffer& buffer)
{
    EditorAccess editor{this};
    return editor && editor->getSelectedText(buffer, true);
}

void UTextEditorView::selectLine(int32_t line)
{
    if (EditorAccess editor{this})
        editor->selectLine(line);
}

int32_t UTextEditorView::lineFromChar(int32_t index)
{
    EditorAccess editor{this};
    return editor ? editor->lineFromChar(index) : 0;
}

void UTextEditorView::setCaret(int32_t position)
{
    if (EditorAccess editor{this})
        editor->setCaret(position);
}

int32_t UTextEditorView::getCaret()
{
    EditorAccess editor{this};
    return editor ? editor->getCaret() : 0;
}

bool UTextEditorView::hasPlatformEditor() const
{
    EditorAccess editor{this};
    return bool(editor);
}

void UTextEditorView::selectCaretLine()
{
    EditorAccess editor{this};
    if (editor)
        editor->selectLine(editor->lineFromChar(editor->getCaret()));
}

bool UTextEditorView::doCommand(const char* name)
{
    EditorAccess editor{this};
    return editor && editor->doCommand(name);
}

bool UTextEditorView::findText(const ConstString& text, int32_t flags)
{
    // Text and flags are remembered before any check, so they are kept even if nothing is found or
    // no editor exists. An empty text ends the search without an alert.
    findText_.assign(text);
    findFlags_ = flags;
    if (findText_.isEmpty())
        return false;
    EditorAccess editor{this};
    if (!editor)
        return false;
    const bool found = editor->find(findText_.text16(), flags);
    if (!found)
        showAlert(UTranslator::translateText(u"Text not found."), kAlertWarning);
    return found;
}

void UTextEditorView::loadFromValue()
{
    // Encoding first, as it may change the width; then the terminator, as setText passes no
    // length; the caret last, since its position refers to the new text. Without a native editor
    // the two setters do nothing, and attached loads again.
    if (UTextEditorBuffer* buffer = getBuffer()) {
        buffer->detectEncoding();
        buffer->terminate();
        setText(buffer->getData(), buffer->isWide());
        setCaret(buffer->getCursor());
        return;
    }
    String text;
    value_->toString(text);
    setText(text.text16(), true);
}

void UTextEditorView::commitToValue()
{
    // Without a native editor getText would only empty the buffer, and the text would be lost.
    if (!hasPlatformEditor())
        return;
    if (UTextEditorBuffer* buffer = getBuffer()) {
        getText(*buffer);
        buffer->setCursor(getCaret());
        // The buffer was filled without the value taking part, so the value has to be told. Going
        // through fromString instead would load the text back into the editor.
        value_->edited();
        return;
    }
    Buffer text;
    getText(text, true);
    if (text.getData())
        value_->fromString(reinterpret_cast<const char16_t*>(text.getData()));
}

// The list is shared by the editor views, and nothing filters duplicates. A null category or name
// is ignored.
void UTextEditorView::addPassThroughCommand(const char* category, const char* name)
{
    if (!category || !name)
        return;
    passThroughCommands().push_back(IPtr<GCommand>::adopt(new GCommand(category, name, ConstString(name))));
}

void UTextEditorView::setFontOfFirstChild(UView* view, const UFont& font)
{
    if (!view)
        return;
    UView* first = view->getFirstSubView();
    if (first && first->isTypeOf("UTextEditorView", true))
        static_cast<UTextEditorView*>(first)->setFont(font);
}

bool UTextEditorView::keyDown(const UKeyCode& key)
{
    // A command run below may close the view; this reference keeps it alive until the method
    // returns.
    IPtr<UTextEditorView> keep(this);
    if (GCommandManager* manager = GCommandManager::instance()) {
        // A command that is assigned the key but returns false does not stop the search, so a
        // later command with the same key still gets its turn.
        for (const CommandName& command : kApplicationCommands)
            if (isAssigned(*manager, command.category, command.name, key) &&
                performCommand(*manager, command.category, command.name))
                return true;
        // A copy: a command that runs may register further pass-through commands.
        const std::vector<IPtr<GCommand>> passThrough = passThroughCommands();
        for (const IPtr<GCommand>& command : passThrough) {
            const FString& category = command->getCategory();
            const FString& name = command->getName();
            if (isAssigned(*manager, category.text8(), name.text8(), key) &&
                performCommand(*manager, category.text8(), name.text8()))
                return true;
        }
    }
    // Reached only when no application or pass-through command took the key; it is sent before an
    // editing command runs.
    if ((style_ & kTypingMessages) && value_->getControllerObject()) {
        FMessage typing("TextEditTyping");
        typing.setObject("View", this, false);
        value_->getControllerObject()->notify(&typing);
    }
    // The first editing command with this key decides the result. A key assigned to none of them
    // is returned as not handled.
    if (GCommandManager* manager = GCommandManager::instance())
        for (const CommandName& command : kEditingCommands)
            if (isAssigned(*manager, command.category, command.name, key))
                return doCommand(command.name);
    return false;
}

void UTextEditorView::onFocusLost()
{
    if (style_ & kCommitOnFocusLoss) {
        // The commit precedes the change message, so whoever reacts to it reads the new text from
        // the value.
        commitToValue();
        changed(kMsgChanged);
    }
    UPlatformControl::onFocusLost();
}

void UTextEditorView::onChanged(CmObject* changedObject, int32_t message)
{
    // Decided before the base class call, during which value_ could change. The cast makes both
    // pointers refer to the same base, as the value has several.
    const bool fromValue = changedObject && changedObject == static_cast<CmObject*>(value_);
    UPlatformControl::onChanged(changedObject, message);
    if (fromValue && message == kMsgChanged)
        loadFromValue();
}

bool UTextEditorView::removed(UView* parent)
{
    // Committing needs the native editor, so it happens before the base class takes the view down.
    if (style_ & kCommitOnRemove)
        commitToValue();
    return UPlatformControl::removed(parent);
}

bool UTextEditorView::attached(UView* parent)
{
    if (!UPlatformControl::attached(parent) || !getPlatformControl())
        return false;
    // Font and colour set before this point were only stored, and the text could not be shown; all
    // three are handed to the new native editor here.
    if (EditorAccess editor{this}) {
        editor->setFont(font_);
        editor->setBackgroundColor(background_);
    }
    loadFromValue();
    return true;
}

} // namespace vorn
