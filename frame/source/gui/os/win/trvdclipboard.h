// TrvdClipboard: the program's clipboard object, which puts data sources on the system
// clipboard and reads the clipboard back as data sources.
#pragma once

#include "gui/os/win/idatasource.h"

#include <cstdint>

namespace vorn {

class OleExportDataObject;
class OsClipboard;
class UDataConverter;

// Keeps the converter it handed out last, so that repeated reads of the same clipboard content
// reuse what was already read. Data this process put on the clipboard reads back as the very
// source that was put there. GUI thread.
class TrvdClipboard : public CmObject, public IClipboard
{
public:
    VORN_DECLARE_TYPE(TrvdClipboard, CmObject)

    // The process's clipboard object over the system clipboard, made on first use and
    // released at exit; not referenced for the caller.
    static TrvdClipboard& instance();
    // At the application's end: the program's own data leaves the system clipboard (what another
    // program put there since stays) and the objects read from it are let go. Nothing when no
    // clipboard object was made; the object stays for a later use.
    static void giveUpProgramData();
    // A clipboard object over the given system clipboard, which must outlive it.
    explicit TrvdClipboard(OsClipboard& system);

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TrvdClipboard(system_); }

    void setData(IDataSource* source) override;
    IDataSource* getData() override;

protected:
    ~TrvdClipboard() override;

private:
    OsClipboard& system_;
    UDataConverter* current_ = nullptr;
    OleExportDataObject* exported_ = nullptr;
    uint64_t exportedGeneration_ = 0;
};

} // namespace vorn
