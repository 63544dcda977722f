// The clipboard object over the system clipboard.
#include "gui/os/win/trvdclipboard.h"

#include "gui/os/osclipboard.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/udataconverter.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Another program's clipboard content, read format by format from the system clipboard.
class SelectionDataObject : public PlatformDataObject
{
public:
    VORN_DECLARE_TYPE(SelectionDataObject, PlatformDataObject)

    SelectionDataObject(OsClipboard& system, uint64_t identity, std::vector<std::string> formats)
        : PlatformDataObject(identity), system_(system), formats_(std::move(formats))
    {
    }

    bool offers(const std::string& format) const override
    {
        return std::find(formats_.begin(), formats_.end(), format) != formats_.end();
    }
    bool getData(const std::string& format, std::vector<uint8_t>& bytes) override
    {
        // Only formats listed at construction are asked of the system clipboard; another one fails
        // here without a call.
        return offers(format) && system_.foreignData(format, bytes);
    }
    CmObject* clone() const override { return new SelectionDataObject(system_, getIdentity(), formats_); }

private:
    // Private, so an object goes only through release, not through a delete from outside.
    ~SelectionDataObject() override = default;

    OsClipboard& system_;
    std::vector<std::string> formats_;
};

// Typed as FObject because addSingleton takes the address of such a pointer. It stays null until
// the first instance() call, which giveUpProgramData uses as its test.
FObject* gClipboard = nullptr;

// Nulls the pointer before releasing, so code that runs during the release finds no half-dead
// object, and a second drop does nothing.
template <class T>
void drop(T*& object)
{
    if (object) {
        T* held = object;
        object = nullptr;
        held->release();
    }
}

} // namespace

TrvdClipboard& TrvdClipboard::instance()
{
    if (!gClipboard) {
        gClipboard = static_cast<CmObject*>(new TrvdClipboard(OsClipboard::instance()));
        addSingleton(&gClipboard);
    }
    return *static_cast<TrvdClipboard*>(static_cast<CmObject*>(gClipboard));
}

void TrvdClipboard::giveUpProgramData()
{
    if (!gClipboard)
        return;
    TrvdClipboard& clipboard = instance();
    // While the clipboard still holds our generation, setData(nullptr) empties it and drops both
    // objects. Otherwise the content belongs to another program, and only our own references go.
    if (clipboard.exported_ && clipboard.system_.ownsGeneration(clipboard.exportedGeneration_)) {
        clipboard.setData(nullptr);
        return;
    }
    drop(clipboard.current_);
    drop(clipboard.exported_);
    clipboard.exportedGeneration_ = 0;
}

TrvdClipboard::TrvdClipboard(OsClipboard& system) : system_(system) {}

TrvdClipboard::~TrvdClipboard()
{
    drop(current_);
    drop(exported_);
}

tresult TrvdClipboard::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IClipboard>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

// Uses up the caller's reference to the source on every path, also when the export object cannot
// be allocated. A null source empties the clipboard.
void TrvdClipboard::setData(IDataSource* source)
{
    drop(current_);
    drop(exported_);
    exportedGeneration_ = 0;
    if (!source) {
        system_.setContent(nullptr);
        return;
    }
    exported_ = new (std::nothrow) OleExportDataObject(source);
    // Released only after the export object was built on the source, as getData later hands that
    // source out again.
    source->release();
    if (!exported_) {
        system_.setContent(nullptr);
        return;
    }
    // Another program can only read what is prepared now; inside the process the source
    // itself is read back.
    std::shared_ptr<OsClipboardContent> content =
        system_.usesDisplay() ? exported_->makeContent() : std::make_shared<OsClipboardContent>();
    // Generation 0 means that nothing of ours was placed, so the export object is dropped and
    // getData cannot offer it.
    exportedGeneration_ = content ? system_.setContent(std::move(content)) : system_.setContent(nullptr);
    if (exportedGeneration_ == 0)
        drop(exported_);
}

// The converter returned is not referenced for the caller: setData, or a getData that finds other
// content, releases it.
IDataSource* TrvdClipboard::getData()
{
    if (exported_ && system_.ownsGeneration(exportedGeneration_))
        return exported_->getSource();
    drop(exported_);
    exportedGeneration_ = 0;

    uint64_t identity = 0;
    std::vector<std::string> formats;
    if (!system_.foreignFormats(identity, formats)) {
        // With nothing to read, a converter without a source answers as empty; one that already
        // has no source is reused.
        if (!current_ || current_->holdsSource()) {
            drop(current_);
            current_ = new (std::nothrow) UDataConverter(nullptr, 1);
        }
        return current_;
    }
    // The same identity means the same clipboard content, so the old converter is kept along with
    // the forms it has already converted.
    if (current_) {
        CmObject* wrapped = toCmObject(current_->getSource());
        if (wrapped && wrapped->isA("OleImportDataSource")) {
            PlatformDataObject* data = static_cast<OleImportDataSource*>(wrapped)->getDataObject();
            if (data && data->getIdentity() == identity)
                return current_;
        }
    }
    IPtr<SelectionDataObject> data =
        IPtr<SelectionDataObject>::adopt(new (std::nothrow) SelectionDataObject(system_, identity, std::move(formats)));
    // If an allocation fails, the null is passed on and the converter ends up without a source,
    // which reads as an empty clipboard.
    IPtr<OleImportDataSource> import =
        IPtr<OleImportDataSource>::adopt(data ? new (std::nothrow) OleImportDataSource(data) : nullptr);
    drop(current_);
    current_ = new (std::nothrow) UDataConverter(import, 1);
    return current_;
}

} // namespace vorn
