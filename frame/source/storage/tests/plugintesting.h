// A test helper: a container component of the category "VirtualFileSystem" with its file system
// and listing, serving a fixed set of entries from memory and counting the calls it gets.
#pragma once

#include "base/ibstream.h"
#include "collect/fmemorystream.h"
#include "storage/fcomponentregistry.h"
#include "storage/fpath.h"
#include "storage/fremovablefilesystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vorn {

// Everything here reports to one PluginCalls that the test owns and that the other objects hold by
// reference, so it must outlive them. A TestProvider hands out a new TestPluginFileSystem with its
// own copy of the entries for each openFileSystem call. The file system looks paths up by the text
// textOfPath makes of them, and serves matches as memory streams or through an iterator.
// makePluginFileSystem wires these pieces together without the registry, while RegisteredProvider
// puts a component class into the registry for one scope.
struct PluginCalls
{
    int initialize = 0;
    int terminate = 0;
    int writes = 0; // createStream, deleteFile, rename, move, createFolder
    // Failed attempts count too, since the counter rises before the entry is looked up.
    int opens = 0;
    // The stream given to the latest openFileSystem call. No reference is taken, so it serves to
    // compare identity, not to read from later.
    IBStream* container = nullptr;
};

// The full text of a path behind its interface, in UTF-8; of a full container path ("vfs:" text)
// only the part inside the innermost container, after a backslash.
inline std::string textOfPath(IPath* path)
{
    if (!path)
        return "<null>";
    char16_t buffer[1024];
    path->getFullPath(buffer, 1024);
    String text(buffer);
    std::string full = text.text8();
    // The literal is two backslash characters, and the last pair wins, so nested containers reduce
    // to the innermost one. A text ending in a.tst\\dir\x.txt gives \dir\x.txt, and a text without
    // such a pair comes back whole.
    const size_t inner = full.rfind("\\\\");
    return inner == std::string::npos ? full : "\\" + full.substr(inner + 2);
}

// Walks its own copy of the names, so it does not depend on the file system that made it.
class TestPluginIterator : public FObject, public IPluginFileIterator
{
public:
    explicit TestPluginIterator(std::vector<std::string> names) : names_(std::move(names)) {}

    // Both bases declare the three interface methods, so each is forwarded to FObject, which
    // leaves one reference count for the object.
    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult next(IPath* entry) override
    {
        // At the end the entry is left as it was, and further calls give the same answer until
        // reset.
        if (position_ >= names_.size())
            return kResultFalse;
        String text;
        text.assignUtf8(names_[position_++].c_str());
        // The position has already moved on, so a name that setPath refuses is not offered again;
        // its result goes to the caller.
        return entry->setPath(text.text16(), 0);
    }
    tresult reset() override
    {
        position_ = 0;
        return kResultOk;
    }

private:
    std::vector<std::string> names_;
    size_t position_ = 0;
};

// Serves the entries (full path text to content) as memory streams.
class TestPluginFileSystem : public FObject, public IPluginFileSystem
{
public:
    TestPluginFileSystem(std::map<std::string, std::string> entries, PluginCalls& calls)
        : entries_(std::move(entries)), calls_(calls)
    {
    }

    tresult queryInterface(const uint8_t* iid, void** obj) override { return FObject::queryInterface(iid, obj); }
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult openStream(IPath* path, int32_t mode, IBStream** stream) override
    {
        ++calls_.opens;
        // The match is exact, including case, so the keys of the entries must be spelled as
        // textOfPath returns them, with backslashes. The mode plays no part.
        auto found = entries_.find(textOfPath(path));
        if (found == entries_.end())
            return kResultFalse;
        FMemoryStream* memory = new FMemoryStream;
        // The length is passed explicitly, so content with zero bytes is served whole.
        memory->writeRaw(found->second.data(), int64_t(found->second.size()));
        // Writing moved the position to the end; without this step a reader would start behind the
        // content.
        memory->rewind();
        *stream = memory->getIBStream();
        return kResultOk;
    }
    tresult exists(IPath* path, FUnknown*) override
    {
        return entries_.count(textOfPath(path)) ? kResultOk : kResultFalse;
    }
    // The size is in bytes of the stored content. For an unknown path the caller's variable is not
    // written.
    tresult getFileSize(IPath* path, uint64_t* size) override
    {
        auto found = entries_.find(textOfPath(path));
        if (found == entries_.end())
            return kResultFalse;
        *size = found->second.size();
        return kResultOk;
    }
    // Both arguments are ignored: the iterator gets the full path text of every entry, whatever
    // folder was asked for, in the sorted order of the map.
    IPluginFileIterator* newIterator(int32_t, IPath*) override
    {
        std::vector<std::string> names;
        for (const auto& entry : entries_)
            names.push_back(entry.first);
        return new TestPluginIterator(names);
    }
    // The new stream is not added to the entries, so what is written to it cannot be read back
    // through openStream. Only the count shows that the call arrived.
    tresult createStream(IPath*, int32_t, IBStream** stream) override
    {
        ++calls_.writes;
        FMemoryStream* memory = new FMemoryStream;
        *stream = memory->getIBStream();
        return kResultOk;
    }
    // This and the next three calls count and report success but change nothing: after deleteFile,
    // exists still finds the entry.
    tresult deleteFile(IPath*) override { return ++calls_.writes, kResultOk; }
    tresult rename(IPath*, const char16_t*) override { return ++calls_.writes, kResultOk; }
    tresult move(IPath*, IPath*, int32_t) override { return ++calls_.writes, kResultOk; }
    tresult createFolder(IPath*) override { return ++calls_.writes, kResultOk; }

private:
    std::map<std::string, std::string> entries_;
    PluginCalls& calls_;
};

// The component: container type by extension, capabilities by name.
class TestProvider : public CmObject, public IFileSystemProvider
{
public:
    TestProvider(const char* extension, std::vector<std::string> capabilities,
                 std::map<std::string, std::string> entries, PluginCalls& calls, bool initializeFails = false)
        : extension_(extension), capabilities_(std::move(capabilities)), entries_(std::move(entries)), calls_(calls),
          initializeFails_(initializeFails)
    {
    }

    // The two plug-in interfaces are tried first, and other ids go on to CmObject.
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (answerInterface<IFileSystemProvider>(this, iid, obj) || answerInterface<IPluginBase>(this, iid, obj))
            return kResultOk;
        return CmObject::queryInterface(iid, obj);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult initialize(FUnknown*) override
    {
        ++calls_.initialize;
        // A refused start is counted as well, so a test can tell a start that failed from one that
        // was never tried.
        return initializeFails_ ? kResultFalse : kResultOk;
    }
    tresult terminate() override
    {
        ++calls_.terminate;
        return kResultOk;
    }
    tresult getContainerType(FileTypeRecord* type) override
    {
        // snprintf cuts an extension too long for the field and still ends it with a zero.
        std::snprintf(type->dosType, sizeof(type->dosType), "%s", extension_.c_str());
        std::snprintf(type->name, sizeof(type->name), "Test container");
        return kResultOk;
    }
    tresult hasCapability(const char* key) override
    {
        // A capability counts only when its name is listed exactly; an empty list refuses every
        // key.
        for (const std::string& capability : capabilities_) {
            if (capability == key)
                return kResultOk;
        }
        return kResultFalse;
    }
    IPluginFileSystem* openFileSystem(IBStream* container) override
    {
        // A later call overwrites the pointer, so only the last container is remembered.
        calls_.container = container;
        return new TestPluginFileSystem(entries_, calls_);
    }

private:
    std::string extension_;
    std::vector<std::string> capabilities_;
    std::map<std::string, std::string> entries_;
    PluginCalls& calls_;
    bool initializeFails_;
};

// A plug-in file system over a TestPluginFileSystem, made directly.
inline IPtr<FPluginFileSystem> makePluginFileSystem(std::vector<std::string> capabilities,
                                                    std::map<std::string, std::string> entries, PluginCalls& calls,
                                                    bool allowWrite = true)
{
    // The entries are copied here and again for the file system below, so a file system opened
    // through the provider would serve the same content.
    auto provider = IPtr<TestProvider>::adopt(new TestProvider("tst", std::move(capabilities), entries, calls));
    auto files = IPtr<TestPluginFileSystem>::adopt(new TestPluginFileSystem(entries, calls));
    auto container = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The cast selects one of the provider's two bases as the way to its interface. The container
    // is an empty stream, since the entries come from the map.
    return IPtr<FPluginFileSystem>::adopt(new FPluginFileSystem(files, static_cast<CmObject*>(provider.get()),
                                                                container, allowWrite));
}

// Registers one class of the category "VirtualFileSystem" for the life of the object.
class RegisteredProvider
{
public:
    using Create = CmObject* (*)(CmObject*, FComponentDescription*);

    RegisteredProvider(const char* name, Create create)
    {
        // A fresh id for each object keeps registrations under the same name apart, and the
        // destructor removes exactly this one.
        classId_.generate();
        EXPECT_TRUE(FComponentRegistry::instance().registerClass("VirtualFileSystem", name, 1, create, &classId_));
    }
    ~RegisteredProvider() { FComponentRegistry::instance().removeClass(classId_); }
    // A copy would remove the same class id a second time.
    RegisteredProvider(const RegisteredProvider&) = delete;
    RegisteredProvider& operator=(const RegisteredProvider&) = delete;

private:
    FUID classId_;
};

} // namespace vorn
