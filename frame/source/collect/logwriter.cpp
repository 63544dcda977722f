// The log writers and logPrintf.
#include "collect/logwriter.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace vorn {

namespace {

// Formats log text on the caller's stack and passes it to a writer, which forwards it to a target
// or keeps it until one is set. The narrow and wide write methods of the collecting logger share
// one template, which decides under the lock between keeping and forwarding. Both loggers take a
// reference of their own to the target under that lock and call it after unlocking, so a target
// swapped out by another thread stays alive until the call returns.
constexpr size_t kLogBufferBytes = 32776;
constexpr size_t kLogMaxCharacters = 32767;

uint32_t tickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds are joined in 64 bits before the cut to 32, so the value wraps
    // instead of overflowing: 2 s and 345,678,901 ns give 2345.
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

tresult answerLogWriter(ILogWriter* writer, const uint8_t* iid, void** obj)
{
    writer->addRef();
    *obj = writer;
    return kResultOk;
}

void writeTo(ILogWriter& target, uint32_t time, const char* text) { target.write8(time, text); }
void writeTo(ILogWriter& target, uint32_t time, const char16_t* text) { target.write16(time, text); }

} // namespace

void logPrintf(ILogWriter* writer, const char* format, ...)
{
    if (!writer || !format)
        return;
    const uint32_t tick = tickCount();
    char text[kLogBufferBytes];
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(text, kLogMaxCharacters + 1, format, arguments);
    va_end(arguments);
    // A negative result means the formatting failed and the buffer cannot be relied on, so an
    // empty text is written; a text that was cut returns a positive count and passes.
    if (written < 0)
        text[0] = 0;
    writer->write8(tick, text);
}

FDebugLogger::FDebugLogger(const FDebugLogger& other) : ILogWriter(), CmObject(), target_(other.currentTarget()) {}

FDebugLogger::~FDebugLogger() = default;

FDebugLogger& FDebugLogger::global()
{
    static FDebugLogger logger;
    return logger;
}

tresult FDebugLogger::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && ILogWriter::iid().equals(iid))
        return answerLogWriter(this, iid, obj);
    return CmObject::queryInterface(iid, obj);
}

IPtr<ILogWriter> FDebugLogger::currentTarget() const
{
    FScopedLock guard(lock_);
    return target_;
}

void FDebugLogger::write8(uint32_t time, const char* text)
{
    if (IPtr<ILogWriter> target = currentTarget())
        target->write8(time, text);
}

void FDebugLogger::write16(uint32_t time, const char16_t* text)
{
    if (IPtr<ILogWriter> target = currentTarget())
        target->write16(time, text);
}

void FDebugLogger::setTarget(ILogWriter* target, bool flush)
{
    IPtr<ILogWriter> previous;
    {
        FScopedLock guard(lock_);
        previous = target_;
        target_ = target;
    }
    // The previous target is released outside the lock; writers that took it hold references
    // of their own.
}

FBufferLogger::FBufferLogger() { entries_.setOwnership(CmContainer::kTakesOver); }

FBufferLogger::FBufferLogger(const FBufferLogger& other) : ILogWriter(), CmObject()
{
    // The other logger's lock covers both copies, so the target and the entries belong to the same
    // moment.
    FScopedLock guard(other.lock_);
    target_ = other.target_;
    entries_.copyItemsFrom(other.entries_);
}

FBufferLogger::~FBufferLogger() = default;

tresult FBufferLogger::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && ILogWriter::iid().equals(iid))
        return answerLogWriter(this, iid, obj);
    return CmObject::queryInterface(iid, obj);
}

template <class Char>
void FBufferLogger::writeEntry(uint32_t time, const Char* text)
{
    IPtr<ILogWriter> target;
    {
        FScopedLock guard(lock_);
        target = target_;
        if (!target) {
            auto* entry = new CmTimeStampString(text, time);
            // The list did not take the entry, so its only reference is given back here.
            if (!entries_.add(entry))
                entry->release();
            return;
        }
    }
    writeTo(*target, time, text);
}

void FBufferLogger::write8(uint32_t time, const char* text) { writeEntry(time, text); }

void FBufferLogger::write16(uint32_t time, const char16_t* text) { writeEntry(time, text); }

void FBufferLogger::setTarget(ILogWriter* target, bool flush)
{
    IPtr<ILogWriter> previous;
    // Declared after previous, so the guard is destroyed first and the old target is released once
    // the lock is free.
    FScopedLock guard(lock_);
    previous = target_;
    target_ = target;
    // Without flush, or with a null target, the entries stay in the list for a later flush.
    if (!flush || !target)
        return;
    CmIterator* iterator = entries_.newIterator();
    if (!iterator)
        return;
    while (CmObject* item = iterator->next()) {
        auto* entry = static_cast<CmTimeStampString*>(item);
        const uint32_t time = uint32_t(entry->getTimeStamp());
        if (entry->isWide())
            target->write16(time, entry->text16());
        else
            target->write8(time, entry->text8());
    }
    // The iterator walks the list, so it goes before the entries do.
    deleteOwned(iterator);
    entries_.removeAll();
}

int32_t FBufferLogger::countEntries() const
{
    FScopedLock guard(lock_);
    return entries_.count();
}

} // namespace vorn
