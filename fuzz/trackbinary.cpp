// Fuzz harness of the binary form of tracks in project files: a track event of any kind (MIDI,
// folder, tempo, signature, with its implementation and automation) read as the root object of
// an object archive and, when it could be read, written back.
#include "engine/mroot.h"
#include "engine/mtrackevent.h"
#include "fuzzinput.h"
#include "storage/cmobjectarchive.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    CmObject* object = nullptr;
    {
        CmObjectArchive reader(*stream, false);
        object = reader.readObject("MTrackEvent");
    }
    if (!object)
        return 0;
    auto track = IPtr<MTrackEvent>::adopt(static_cast<MTrackEvent*>(object));
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    writer.writeObject(track.get());
    return 0;
}
