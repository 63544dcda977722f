// PProjectFile, the binary project file: a RIFF archive of the form "PRVK" whose named parts
// are the writer's version record, the project document, the project's device set-up, the
// window layout of the project, its workspaces and the media attributes describing it.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/workspace/uwindowlayout.h"
#include "project/pappversion.h"
#include "project/parrange.h"

namespace vorn {

class FStream;

// What one project file holds once read.
struct PProjectFileContents
{
    IPtr<PArrangement> document;
    // The file's writer; a record "1.x" of internal number 150 when the file has none.
    IPtr<PAppVersion> version;
    // The windows open when the project was saved (for a file without "WindowLayouts", those its
    // older document kept on the root); null when the file keeps none or a damaged one.
    IPtr<UWindowLayout> layout;
    // For the user, translated: which of the window layout and the workspaces were damaged and
    // left out, and that the project opens with the default layout; empty when nothing was.
    String notice;
};

// Every integer of the file is big-endian, so that its chunk identifiers read as their letters.
// GUI thread.
class PProjectFile
{
public:
    static constexpr const char* kVersionPart = "Version";
    static constexpr const char* kDocumentPart = "Arrangement1";
    static constexpr const char* kDevicesPart = "Devices";
    static constexpr const char* kLayoutPart = "WindowLayouts";
    static constexpr const char* kWorkspacesPart = "ProjectLayouts";
    static constexpr const char* kMetadataPart = "Metadata";

    // Writes the parts "Version", "Arrangement1", "Devices" (the studio's set-up of the project's
    // devices, left out when the root answers none), "WindowLayouts" (the open windows,
    // captured with the project's root as context), "ProjectLayouts" (the project's workspaces
    // and presets, only once the workspace functions are initialised) and "Metadata" (the
    // document's media attributes, refreshed unless a template is saved) from the start of the
    // stream. False with a translated reason when a part cannot be written; the stream then holds
    // no archive (the caller discards it).
    static bool write(FStream& stream, const PAppVersion& writer, PArrangement& document, String& error);
    // Reads a file that write made. The application's name names the writer of a file without
    // version record. False with a translated reason, and nothing kept, when the stream holds no
    // project archive or its project cannot be read whole (a record of it that cannot be read
    // refuses the project, a damaged "Metadata" part too). The root holds the file's device
    // set-up until it is activated; the document keeps the file's media attributes and, once the
    // workspace functions are initialised, its workspaces, which its activation brings in. A
    // "WindowLayouts" or "ProjectLayouts" part that cannot be read is left out (the project then
    // has no layout or workspaces of its own, as a file without the part) and named in the
    // notice; the project is still read. Values and objects of them this build does not know
    // are skipped and the readable rest is kept, with no notice.
    static bool read(FStream& stream, const ConstString& applicationName, PProjectFileContents& contents,
                     String& error);
    // The writer of the project file in the stream, as read answers it for the file, read alone;
    // null when the stream holds no project archive.
    static IPtr<PAppVersion> readWriter(FStream& stream, const ConstString& applicationName);
    // The steps after reading: the document keeps its file's writer, becomes the active
    // project, and the file's window layout is applied with its root as context. Answers the
    // activation.
    static bool open(PProjectFileContents& contents);
};

} // namespace vorn
