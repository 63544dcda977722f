// The XDND state machines: the target's answers to enter, position, leave and drop, and the
// source's messages as the pointer moves, with the status and finished answers it waits for.
#include "gui/os/xdndprotocol.h"

#include "gui/os/oswindow.h"

#include <algorithm>
#include <utility>

namespace vorn {

bool OsDragData::offers(const std::string& format) const
{
    const std::vector<std::string>& all = formats();
    return std::find(all.begin(), all.end(), format) != all.end();
}

namespace {

// The data of a drag that comes from another program: converted from the drag's selection on
// demand, each format once.
class XdndDragData final : public OsDragData
{
public:
    XdndDragData(XdndTargetHost* host, uint64_t identity, std::vector<std::string> formats)
        : host_(host), identity_(identity), formats_(std::move(formats))
    {
    }

    uint64_t identity() const override { return identity_; }
    const std::vector<std::string>& formats() const override { return formats_; }

    bool data(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        bytes.clear();
        auto cached = cache_.find(format);
        if (cached != cache_.end()) {
            bytes = cached->second;
            return true;
        }
        if (!host_ || !offers(format) || !host_->convert(format, time_, bytes))
            return false;
        cache_[format] = bytes;
        return true;
    }

    void setTime(unsigned long time) { time_ = time; }
    // The drag is over: nothing more can be read.
    void detach() { host_ = nullptr; }

private:
    XdndTargetHost* host_;
    uint64_t identity_;
    std::vector<std::string> formats_;
    std::map<std::string, std::vector<uint8_t>> cache_;
    unsigned long time_ = 0;
};

Point pointOf(long packed)
{
    return Point(int32_t((unsigned long)(packed) >> 16 & 0xFFFF), int32_t(packed & 0xFFFF));
}

} // namespace

uint32_t xdndEffectOf(const XdndAtoms& atoms, unsigned long action)
{
    if (action == 0)
        return OsDropEffect::kNone;
    if (action == atoms.actionMove)
        return OsDropEffect::kMove;
    if (action == atoms.actionLink)
        return OsDropEffect::kLink;
    return OsDropEffect::kCopy;
}

unsigned long xdndActionOf(const XdndAtoms& atoms, uint32_t effect)
{
    if (effect & OsDropEffect::kCopy)
        return atoms.actionCopy;
    if (effect & OsDropEffect::kMove)
        return atoms.actionMove;
    if (effect & OsDropEffect::kLink)
        return atoms.actionLink;
    return 0;
}

// ---- XdndTarget ----

XdndTarget::~XdndTarget()
{
    if (data_)
        static_cast<XdndDragData*>(data_.get())->detach();
}

const std::shared_ptr<OsDragData>& XdndTarget::data() const
{
    return data_;
}

void XdndTarget::end()
{
    // The data of a drop under way stays readable until the receiver's drop returns.
    if (data_ && data_.get() != inDrop_)
        static_cast<XdndDragData*>(data_.get())->detach();
    data_.reset();
    if (source_)
        host_.watchSource(0);
    source_ = 0;
    version_ = 0;
    moved_ = false;
    dropping_ = false;
    effect_ = OsDropEffect::kNone;
    allowed_ = OsDropEffect::kNone;
}

bool XdndTarget::handle(unsigned long own, const XdndMessage& message)
{
    const unsigned long type = message.type;
    if (type != atoms_.enter && type != atoms_.position && type != atoms_.leave && type != atoms_.drop)
        return false;
    const unsigned long from = (unsigned long)(message.data[0]);
    OsDropReceiver* receiver = host_.receiver();

    if (type == atoms_.enter) {
        // A new drag replaces one whose leave never came; a drag whose drop is under way has
        // its answer in the drop.
        if (source_ && moved_ && !dropping_ && receiver)
            receiver->dragLeave();
        end();
        const long version = (unsigned long)(message.data[1]) >> 24;
        if (version > kXdndVersion || from == 0)
            return true;
        std::vector<unsigned long> types;
        if (message.data[1] & 1)
            types = host_.readTypeList(from);
        else
            for (int i = 2; i < 5; ++i)
                if (message.data[i])
                    types.push_back((unsigned long)(message.data[i]));
        std::vector<std::string> formats;
        for (unsigned long atom : types) {
            std::string name = host_.atomName(atom);
            if (!name.empty())
                formats.push_back(std::move(name));
        }
        source_ = from;
        version_ = version;
        host_.watchSource(from);
        data_ = std::make_shared<XdndDragData>(&host_, (uint64_t(from) << 20) ^ ++drags_, std::move(formats));
        return true;
    }
    if (from != source_ || !source_)
        return true;

    if (type == atoms_.position) {
        const Point screen = pointOf(message.data[2]);
        static_cast<XdndDragData*>(data_.get())->setTime((unsigned long)(message.data[3]));
        // Before version 2 the source names no action: a copy is meant. Besides the action it
        // proposes (a move while the user holds Shift) a source may list the others it offers:
        // of those only the copy is taken, which drops from other programs make, so that no
        // listed move or link the user did not ask for reaches the source as performed.
        allowed_ = OsDropEffect::kCopy;
        if (version_ >= 2) {
            allowed_ = xdndEffectOf(atoms_, (unsigned long)(message.data[4]));
            for (unsigned long action : host_.readActionList(source_))
                if (action == atoms_.actionCopy)
                    allowed_ |= OsDropEffect::kCopy;
        }
        effect_ = OsDropEffect::kNone;
        if (receiver) {
            moved_ = true;
            effect_ = receiver->dragMove(host_.windowAt(screen), data_, screen, allowed_) & allowed_;
        }
        XdndMessage status;
        status.window = source_;
        status.type = atoms_.status;
        status.data[0] = long(own);
        // Bit 1: positions are wanted everywhere, not only outside a rectangle.
        status.data[1] = (effect_ ? 1 : 0) | 2;
        status.data[4] = long(xdndActionOf(atoms_, effect_));
        host_.send(status);
        return true;
    }
    if (type == atoms_.leave) {
        if (moved_ && !dropping_ && receiver)
            receiver->dragLeave();
        end();
        return true;
    }
    // The drop. The source repeating it while the receiver's nested loop runs gets no second
    // drop and no second finished message: the drop under way answers once.
    if (dropping_)
        return true;
    dropping_ = true;
    if (version_ >= 1)
        static_cast<XdndDragData*>(data_.get())->setTime((unsigned long)(message.data[2]));
    // The receiver may run a nested loop in which this drag ends or another one enters: the
    // answer goes to the dropping source in its version, and only the dropped drag is ended.
    const unsigned long source = source_;
    const long version = version_;
    const uint32_t allowed = allowed_;
    // The source hears of no other effect than the one its last status accepted.
    const uint32_t accepted = effect_;
    const std::shared_ptr<OsDragData> dropped = data_;
    OsDragData* const outerDrop = std::exchange(inDrop_, dropped.get());
    const auto finish = [&](uint32_t performed) {
        inDrop_ = outerDrop;
        XdndMessage finished;
        finished.window = source;
        finished.type = atoms_.finished;
        finished.data[0] = long(own);
        if (version >= 5) {
            finished.data[1] = performed ? 1 : 0;
            finished.data[2] = long(xdndActionOf(atoms_, performed));
        }
        if (data_ == dropped)
            end();
        else
            static_cast<XdndDragData*>(dropped.get())->detach();
        host_.send(finished);
    };
    uint32_t performed = OsDropEffect::kNone;
    // A receiver that throws still ends the drop, and the source hears of it as refused, so
    // that the next drag is taken; the exception goes on to the event loop.
    try {
        if (receiver && moved_) {
            if (accepted)
                performed = receiver->drop(allowed) & accepted;
            else
                receiver->dragLeave();
        }
    } catch (...) {
        finish(OsDropEffect::kNone);
        throw;
    }
    finish(performed);
    return true;
}

void XdndTarget::sourceGone(unsigned long window)
{
    if (!source_ || window != source_ || dropping_)
        return;
    if (moved_)
        if (OsDropReceiver* receiver = host_.receiver())
            receiver->dragLeave();
    end();
}

// ---- XdndSource ----

XdndSource::XdndSource(const XdndAtoms& atoms, XdndSourceHost& host, unsigned long sourceWindow,
                       std::vector<unsigned long> types, uint32_t allowed)
    : atoms_(atoms), host_(host), source_(sourceWindow), types_(std::move(types)), allowed_(allowed)
{
}

XdndMessage XdndSource::message(unsigned long type) const
{
    XdndMessage m;
    m.window = target_;
    m.type = type;
    m.data[0] = long(source_);
    return m;
}

bool XdndSource::moveTo(Point screen, uint32_t modifiers)
{
    if (dropped_)
        return target_ != 0;
    long version = 0;
    const unsigned long under = host_.awareWindowAt(screen, version);
    if (under != target_) {
        leave();
        if (under && version >= 1) {
            target_ = under;
            version_ = std::min(version, kXdndVersion);
            XdndMessage enter = message(atoms_.enter);
            enter.data[1] = long((unsigned long)(version_) << 24) | (types_.size() > 3 ? 1 : 0);
            for (size_t i = 0; i < 3 && i < types_.size(); ++i)
                enter.data[2 + i] = long(types_[i]);
            if (types_.size() > 3)
                host_.writeTypeList(source_, types_);
            host_.send(enter);
        }
    }
    if (!target_)
        return false;
    point_ = screen;
    uint32_t wanted = (modifiers & 1) ? OsDropEffect::kMove : OsDropEffect::kCopy;
    if (!(wanted & allowed_))
        wanted = allowed_;
    action_ = xdndActionOf(atoms_, wanted);
    if (waiting_)
        pending_ = true;
    else
        sendPosition();
    return true;
}

void XdndSource::sendPosition()
{
    XdndMessage position = message(atoms_.position);
    position.data[2] = long((uint32_t(point_.x) & 0xFFFF) << 16 | (uint32_t(point_.y) & 0xFFFF));
    position.data[3] = long(host_.now());
    position.data[4] = long(action_);
    waiting_ = true;
    pending_ = false;
    host_.send(position);
}

void XdndSource::handle(const XdndMessage& message)
{
    if (!target_ || (unsigned long)(message.data[0]) != target_)
        return;
    if (message.type == atoms_.status) {
        waiting_ = false;
        accepted_ = (message.data[1] & 1) != 0;
        // A target of version 1 names no action: it takes what was asked for.
        const unsigned long action = version_ >= 2 ? (unsigned long)(message.data[4]) : action_;
        effect_ = accepted_ ? (xdndEffectOf(atoms_, action) & allowed_) : OsDropEffect::kNone;
        if (pending_ && !dropped_)
            sendPosition();
    } else if (message.type == atoms_.finished && dropped_) {
        finished_ = true;
        if (version_ >= 5)
            performed_ = (message.data[1] & 1) ? xdndEffectOf(atoms_, (unsigned long)(message.data[2])) : 0;
        else
            performed_ = effect_;
    }
}

bool XdndSource::drop()
{
    if (!target_ || dropped_)
        return false;
    if (!accepted_ || !effect_) {
        leave();
        return false;
    }
    dropped_ = true;
    XdndMessage drop = message(atoms_.drop);
    drop.data[2] = long(host_.now());
    host_.send(drop);
    return true;
}

void XdndSource::leave()
{
    if (target_ && !dropped_)
        host_.send(message(atoms_.leave));
    if (!dropped_) {
        target_ = 0;
        version_ = 0;
        waiting_ = false;
        pending_ = false;
        accepted_ = false;
        effect_ = OsDropEffect::kNone;
    }
}

} // namespace vorn
