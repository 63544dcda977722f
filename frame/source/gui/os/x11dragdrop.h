// The XDND protocol over an X11 display's connection: the target side that takes other
// programs' drags into this program's windows, and the foreign drag that offers this program's
// data to other programs and answers their requests for it.
#pragma once

#include "gui/os/osclipboard.h"
#include "gui/os/x11selection.h"
#include "gui/os/xdndprotocol.h"

#include <memory>

namespace vorn {

class X11Display;

// The protocol's atoms on the display's connection.
XdndAtoms xdndAtomsOf(X11Display& display);

// Answers the drags of other programs over the display's top-level windows (which announce the
// protocol). GUI thread.
class X11DropHost final : public XdndTargetHost
{
public:
    // readMs: the longest a read of a drag's data may go without progress.
    X11DropHost(X11Display& display, int32_t readMs);
    X11DropHost(const X11DropHost&) = delete;
    X11DropHost& operator=(const X11DropHost&) = delete;

    // A client message (an XEvent) that came to one of the display's windows; true when it was
    // one of the protocol's.
    bool handleClientMessage(const void* event);
    // A DestroyNotify (an XEvent): when its window was the source of the current drag, the drag
    // ends.
    void handleDestroy(const void* event);

    void send(const XdndMessage& message) override;
    std::vector<unsigned long> readTypeList(unsigned long source) override;
    std::vector<unsigned long> readActionList(unsigned long source) override;
    std::string atomName(unsigned long atom) override;
    // Within the top-level window the drag's messages come to.
    OsWindow* windowAt(Point screen) override;
    // Asked for the XdndSelection into a property of a hidden window of the host's own; the
    // answer, and each piece of data sent by increments, is awaited at most one second, the
    // whole read at most the host's read time.
    bool convert(const std::string& format, unsigned long time, std::vector<uint8_t>& bytes) override;
    OsDropReceiver* receiver() override;
    // Selects the structure events of the source window, whose DestroyNotify then comes.
    void watchSource(unsigned long source) override;

private:
    X11Display& display_;
    XdndAtoms atoms_;
    XdndTarget target_;
    unsigned long own_ = 0; // the top-level window of the current message
    unsigned long watched_ = 0; // the source window whose structure events are selected
    long watchedMask_ = 0;      // the events selected of it before
    unsigned long missing_ = 0; // a source already gone when it was to be watched
    X11SelectionReader reader_;
};

// One drag of this program's content over other programs: a hidden window of its own owns the
// XdndSelection and sends the protocol's messages. GUI thread.
class X11ForeignDrag final : public OsForeignDrag, private XdndSourceHost
{
public:
    X11ForeignDrag(X11Display& display, std::shared_ptr<const OsClipboardContent> content, uint32_t allowed);
    ~X11ForeignDrag() override;

    bool isUsable() const { return window_ != 0; }

    bool moveTo(Point screen, uint32_t modifiers) override;
    uint32_t effect() const override { return source_ ? source_->effect() : 0; }
    uint32_t drop() override;
    void leave() override;

    // The status and finished messages to the drag's window and the requests for its
    // selection; true when the event (an XEvent) was one of them.
    bool handleEvent(void* event);

private:
    void send(const XdndMessage& message) override;
    void writeTypeList(unsigned long source, const std::vector<unsigned long>& types) override;
    unsigned long awareWindowAt(Point screen, long& version) override;
    unsigned long now() override { return 0; }
    void answerRequest(void* request);

    X11Display& display_;
    std::shared_ptr<const OsClipboardContent> content_;
    XdndAtoms atoms_;
    unsigned long window_ = 0;
    unsigned long selection_ = 0;
    std::unique_ptr<XdndSource> source_;
};

} // namespace vorn
