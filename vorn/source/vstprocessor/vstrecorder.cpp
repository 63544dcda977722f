// VSTRecorder: the edit lock, the preload time and the record-start mark.
#include "vstprocessor/vstrecorder.h"

#include "base/classfactory.h"
#include "transport/tgtransport.h"
#include "transport/ttime.h"
#include "vstmixer/vstchannel.h"
#include "gui/values/unumericvalue.h"

namespace vorn {

namespace {

VSTRecorder* gRecorder = nullptr;
int32_t gEditDepth = 0;

} // namespace

MetaClass VSTRecorder::metaClass("VSTRecorder", nullptr, nullptr, &CmObject::metaClass);

VSTRecorder::VSTRecorder(IVstRecorderCallback* callback) : callback_(callback)
{
    gRecorder = this;
}

VSTRecorder::~VSTRecorder()
{
    if (gRecorder == this)
        gRecorder = nullptr;
}

VSTRecorder* VSTRecorder::instance()
{
    return gRecorder;
}

FLock& VSTRecorder::getEditFLock()
{
    static FLock lock("VSTRecorder edit lock");
    return lock;
}

void VSTRecorder::editLock(bool on)
{
    if (on) {
        if (gEditDepth++ == 0)
            getEditFLock().lock();
        return;
    }
    if (gEditDepth == 0)
        return;
    if (--gEditDepth == 0)
        getEditFLock().unlock();
}

int32_t VSTRecorder::getEditLockDepth()
{
    return gEditDepth;
}

void VSTRecorder::setPreload(double seconds)
{
    preloadSeconds_ = seconds;
}

bool VSTRecorder::recordStateChanged(FNode* channel)
{
    if (channel && channel->isTypeOf("VSTAudioChannel")) {
        auto* audio = static_cast<VSTAudioChannel*>(channel);
        if (audio->isRecordEnabled() && !audio->getRecordInput()) {
            audio->getRecordEnableValue()->setInt(0);
            return false;
        }
    }
    if (callback_)
        callback_->recordStateChanged(channel);
    return true;
}

bool VSTRecorder::markRecordStart(bool mark)
{
    if (!mark) {
        FScopedLock guard(lock_);
        hasRecordStart_ = false;
        recordStart_ = 0.0;
        return true;
    }
    if (hasRecordStart_)
        return false;
    TGTransport* transport = TGTransport::instance();
    recordStart_ = transport ? transport->getEnginePosition().getSeconds() : 0.0;
    hasRecordStart_ = true;
    return true;
}

} // namespace vorn
