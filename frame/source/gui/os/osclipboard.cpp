// The X selection and in-process clipboards.
#include "gui/os/osclipboard.h"

#include "base/startthread.h"
#include "base/x11connection.h"
#include "gui/os/x11selection.h"
#include "gui/os/x11selectionreply.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>

namespace vorn {

const std::vector<uint8_t>* OsClipboardContent::find(const std::string& format) const
{
    for (const auto& entry : formats)
        if (entry.first == format)
            return &entry.second;
    return nullptr;
}

namespace {

class InProcessClipboard : public OsClipboard
{
public:
    bool usesDisplay() const override { return false; }

    uint64_t setContent(std::shared_ptr<const OsClipboardContent> content) override
    {
        content_ = std::move(content);
        current_ = content_ ? ++counter_ : 0;
        return current_;
    }
    bool ownsGeneration(uint64_t generation) const override { return generation != 0 && generation == current_; }
    bool foreignFormats(uint64_t& identity, std::vector<std::string>&) override
    {
        identity = 0;
        return false;
    }
    bool foreignData(const std::string&, std::vector<uint8_t>&) override { return false; }

private:
    std::shared_ptr<const OsClipboardContent> content_;
    uint64_t current_ = 0;
    uint64_t counter_ = 0;
};

// Errors on the clipboard's own connections (a requestor window that went away) are passed over.
void ignoreError(Display*, const X11Error&) {}

// Formats larger than this go by increments (INCR), in pieces of this size.
constexpr size_t kIncrementSize = 256 * 1024;

class X11Clipboard : public OsClipboard
{
public:
    X11Clipboard(Display* serving, Display* reading, std::chrono::milliseconds stalledTransfer)
        : serve_(serving), read_(reading), stalledTransfer_(stalledTransfer)
    {
        serveRoute_ = routeX11Errors(serve_, &ignoreError);
        readRoute_ = routeX11Errors(read_, &ignoreError);
        noteX11ConnectionLoss(serve_, lost_);
        noteX11ConnectionLoss(read_, lost_);
        owner_ = XCreateWindow(serve_, DefaultRootWindow(serve_), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                               0, nullptr);
        reader_ = std::make_unique<X11SelectionReader>(read_, "VORN_SELECTION", &lost_);
        clipboard_ = XInternAtom(serve_, "CLIPBOARD", False);
        targets_ = XInternAtom(serve_, "TARGETS", False);
        timestamp_ = XInternAtom(serve_, "TIMESTAMP", False);
        incr_ = XInternAtom(serve_, "INCR", False);
        // Bytes one ChangeProperty request may carry, with room for the request's own header.
        const long units = XExtendedMaxRequestSize(serve_) ? XExtendedMaxRequestSize(serve_) : XMaxRequestSize(serve_);
        maxBytes_ = std::min(size_t(units) * 4 - 64, kIncrementSize);
        XFlush(serve_);
        XSync(read_, False);
        ok_ = ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0;
        if (ok_ && !startThread(thread_, [this] { serveRequests(); })) {
            // Nothing would serve the selection: open takes the clipboard inside the process.
            ::close(wake_[0]);
            ::close(wake_[1]);
            ok_ = false;
        }
    }

    ~X11Clipboard() override
    {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stop_ = true;
            }
            wake();
            thread_.join();
        }
        if (ok_) {
            ::close(wake_[0]);
            ::close(wake_[1]);
        }
        XDestroyWindow(serve_, owner_);
        reader_.reset();
        XCloseDisplay(serve_);
        XCloseDisplay(read_);
        stopRoutingX11Errors(serveRoute_);
        stopRoutingX11Errors(readRoute_);
    }

    bool isOk() const { return ok_; }
    bool usesDisplay() const override { return true; }

    uint64_t setContent(std::shared_ptr<const OsClipboardContent> content) override
    {
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            offered_.clear();
            content_ = std::move(content);
            if (content_) {
                for (const auto& entry : content_->formats)
                    offered_.push_back({XInternAtom(serve_, entry.first.c_str(), False), &entry.second});
                XSetSelectionOwner(serve_, clipboard_, owner_, CurrentTime);
                if (XGetSelectionOwner(serve_, clipboard_) == owner_)
                    generation = ++counter_;
                else
                    content_.reset();
            } else if (XGetSelectionOwner(serve_, clipboard_) == owner_) {
                XSetSelectionOwner(serve_, clipboard_, None, CurrentTime);
            }
            current_ = generation;
            XFlush(serve_);
        }
        wake();
        return generation;
    }

    bool ownsGeneration(uint64_t generation) const override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation == 0 || generation != current_)
                return false;
        }
        // The serving thread hears of another program's taking the clipboard only when its
        // SelectionClear arrives, which may be later than this question: the server itself is
        // asked (over the reading connection, which belongs to the GUI thread).
        return XGetSelectionOwner(read_, clipboard_) == owner_;
    }

    bool foreignFormats(uint64_t& identity, std::vector<std::string>& formats) override
    {
        identity = 0;
        formats.clear();
        const Window owner = XGetSelectionOwner(read_, clipboard_);
        if (owner == None || owner == owner_)
            return false;
        std::vector<uint8_t> bytes;
        int format = 0;
        if (!convert(targets_, bytes, format) || format != 32)
            return false;
        const size_t count = std::min(bytes.size() / sizeof(long), kMaxForeignFormats);
        for (size_t i = 0; i < count; ++i) {
            long atom = 0;
            std::memcpy(&atom, bytes.data() + i * sizeof(long), sizeof(long));
            if (Atom(atom) == targets_ || Atom(atom) == timestamp_)
                continue;
            if (char* name = XGetAtomName(read_, Atom(atom))) {
                formats.emplace_back(name);
                XFree(name);
            }
        }
        // The owner's window and the time it took the clipboard tell one content from the
        // next; an owner that does not tell the time gets a new identity on every read.
        long time = 0;
        if (convert(timestamp_, bytes, format) && format == 32 && bytes.size() >= sizeof(long)) {
            std::memcpy(&time, bytes.data(), sizeof(long));
            identity = (uint64_t(owner) << 32) ^ uint64_t(uint32_t(time));
        } else {
            identity = (uint64_t(1) << 63) | ++anonymous_;
        }
        if (identity == 0)
            identity = 1;
        return true;
    }

    bool foreignData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        bytes.clear();
        const Window owner = XGetSelectionOwner(read_, clipboard_);
        if (owner == None || owner == owner_)
            return false;
        return reader_->readBytes(clipboard_, XInternAtom(read_, format.c_str(), False), CurrentTime, bytes);
    }

private:
    void wake()
    {
        if (ok_) {
            const char byte = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
        }
    }

    // The serving thread: answers requests for the offered formats until stopped. Every Xlib
    // call that flushes also reads what has arrived into Xlib's queue, where poll cannot see it:
    // the last call before poll must be the XPending that found the queue empty (it sends the
    // answers too), or a request read by a later call waits unanswered until the next wake.
    void serveRequests()
    {
        const int fd = ConnectionNumber(serve_);
        for (;;) {
            int timeoutMs = -1;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_)
                    return;
                // A requestor that went quiet no longer keeps its content alive; the poll below
                // wakes when the oldest transfer is due.
                dropStalledTransfers();
                while (XPending(serve_) > 0 && !lost_) {
                    XEvent event;
                    XNextEvent(serve_, &event);
                    handle(event);
                }
                timeoutMs = msUntilStall();
            }
            // Without the server nobody asks any more (and the broken connection never waits).
            if (lost_)
                return;
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            ::poll(fds, 2, timeoutMs);
            if (fds[1].revents & POLLIN) {
                char drain[64];
                while (::read(wake_[0], drain, sizeof(drain)) > 0) {
                }
            }
        }
    }

    // An incremental transfer under way: the next piece goes when the requestor deleted the last.
    struct Transfer
    {
        Window requestor;
        Atom property;
        Atom target;
        std::shared_ptr<const OsClipboardContent> keep;
        const std::vector<uint8_t>* data;
        size_t offset;
        std::chrono::steady_clock::time_point lastPiece;
    };

    // Under the lock, on the serving thread: the requestor deleted the property, so the next
    // piece (an empty one at the end, which ends the transfer) is written.
    void continueTransfer(const XPropertyEvent& event)
    {
        if (event.state != PropertyDelete)
            return;
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != event.window || it->property != event.atom)
                continue;
            const size_t piece = std::min(maxBytes_, it->data->size() - it->offset);
            XChangeProperty(serve_, it->requestor, it->property, it->target, 8, PropModeReplace,
                            it->data->data() + it->offset, int(piece));
            it->offset += piece;
            it->lastPiece = std::chrono::steady_clock::now();
            if (piece == 0) {
                const Window requestor = it->requestor;
                transfers_.erase(it);
                stopWatching(requestor);
            }
            return;
        }
    }

    // Stops hearing of the window's properties once no transfer to it is left.
    void stopWatching(Window requestor)
    {
        for (const Transfer& transfer : transfers_)
            if (transfer.requestor == requestor)
                return;
        XSelectInput(serve_, requestor, NoEventMask);
    }

    void dropStalledTransfers()
    {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = transfers_.size(); i-- > 0;)
            if (now - transfers_[i].lastPiece > stalledTransfer_) {
                const Window requestor = transfers_[i].requestor;
                transfers_.erase(transfers_.begin() + long(i));
                stopWatching(requestor);
            }
    }

    // Under the lock: the milliseconds until the oldest transfer stalls, or -1 without transfers.
    int msUntilStall() const
    {
        if (transfers_.empty())
            return -1;
        auto last = transfers_.front().lastPiece;
        for (const Transfer& transfer : transfers_)
            last = std::min(last, transfer.lastPiece);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            last + stalledTransfer_ - std::chrono::steady_clock::now());
        // One millisecond more, so that the wake finds the transfer past its time.
        return int(std::max<int64_t>(left.count() + 1, 0));
    }

    // A new request replaces an unfinished transfer to the same property of the same window:
    // the requestor gave that one up, and its deletions now belong to the new answer.
    void dropTransferTo(Window requestor, Atom property)
    {
        const auto end = std::remove_if(transfers_.begin(), transfers_.end(), [&](const Transfer& t) {
            return t.requestor == requestor && t.property == property;
        });
        if (end == transfers_.end())
            return;
        transfers_.erase(end, transfers_.end());
        stopWatching(requestor);
    }

    // Under the lock, on the serving thread.
    void handle(XEvent& event)
    {
        if (event.type == PropertyNotify) {
            continueTransfer(event.xproperty);
            return;
        }
        if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
            // A clear that was queued before this process took the clipboard again is stale.
            if (XGetSelectionOwner(serve_, clipboard_) == owner_)
                return;
            content_.reset();
            offered_.clear();
            current_ = 0;
            return;
        }
        if (event.type != SelectionRequest)
            return;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        // Obsolete clients name no property: the target then names it.
        const Atom property = request.property != None ? request.property : request.target;
        dropTransferTo(request.requestor, property);
        XSelectionEvent reply = selectionReplyTo(request, None);
        if (request.selection == clipboard_ && content_ && request.owner == owner_) {
            if (request.target == targets_) {
                std::vector<long> atoms = {long(targets_), long(timestamp_)};
                for (const auto& offer : offered_)
                    atoms.push_back(long(offer.first));
                XChangeProperty(serve_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
                reply.property = property;
            } else if (request.target == timestamp_) {
                const long time = long(uint32_t(current_));
                XChangeProperty(serve_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&time), 1);
                reply.property = property;
            } else {
                for (const auto& offer : offered_)
                    if (offer.first == request.target) {
                        if (offer.second->size() > maxBytes_) {
                            // By increments: the size first, then a piece after each deletion.
                            XSelectInput(serve_, request.requestor, PropertyChangeMask);
                            const long size = long(offer.second->size());
                            XChangeProperty(serve_, request.requestor, property, incr_, 32, PropModeReplace,
                                            reinterpret_cast<const unsigned char*>(&size), 1);
                            transfers_.push_back(Transfer{request.requestor, property, request.target, content_,
                                                          offer.second, 0, std::chrono::steady_clock::now()});
                        } else {
                            XChangeProperty(serve_, request.requestor, property, request.target, 8,
                                            PropModeReplace, offer.second->data(), int(offer.second->size()));
                        }
                        reply.property = property;
                        break;
                    }
            }
        }
        XSendEvent(serve_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    }

    // Asks the owner for the target and reads the answer, also when it comes by increments;
    // false, with no bytes, when no answer (or piece) came in time or the owner refused.
    bool convert(Atom target, std::vector<uint8_t>& bytes, int& format)
    {
        return reader_->read(clipboard_, target, CurrentTime, bytes, format);
    }

    Display* serve_;
    Display* read_;
    const std::chrono::milliseconds stalledTransfer_;
    uint64_t serveRoute_ = 0;
    uint64_t readRoute_ = 0;
    Window owner_ = None;
    std::unique_ptr<X11SelectionReader> reader_;
    Atom clipboard_ = None;
    Atom targets_ = None;
    Atom timestamp_ = None;
    Atom incr_ = None;
    size_t maxBytes_ = 0;
    bool ok_ = false;
    // Set when a connection to the server broke; read by both threads.
    std::atomic<bool> lost_{false};

    mutable std::mutex mutex_;
    std::shared_ptr<const OsClipboardContent> content_;
    std::vector<std::pair<Atom, const std::vector<uint8_t>*>> offered_;
    std::vector<Transfer> transfers_;
    uint64_t current_ = 0;
    uint64_t counter_ = 0;
    bool stop_ = false;
    int wake_[2] = {-1, -1};
    std::thread thread_;

    uint64_t anonymous_ = 0;
};

} // namespace

std::unique_ptr<OsClipboard> OsClipboard::open(const char* displayName, int32_t stalledTransferMs)
{
    if (displayName && *displayName) {
        Display* serve = XOpenDisplay(displayName);
        Display* read = serve ? XOpenDisplay(displayName) : nullptr;
        if (serve && read) {
            auto clipboard = std::make_unique<X11Clipboard>(serve, read,
                                                            std::chrono::milliseconds(std::max(stalledTransferMs, 0)));
            if (clipboard->isOk())
                return clipboard;
        } else if (serve) {
            XCloseDisplay(serve);
        }
    }
    return std::make_unique<InProcessClipboard>();
}

OsClipboard& OsClipboard::instance()
{
    static const std::unique_ptr<OsClipboard> clipboard = open(std::getenv("DISPLAY"));
    return *clipboard;
}

} // namespace vorn
