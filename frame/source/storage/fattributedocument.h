// Attribute document files: the safe save beside an "_old" copy, the read with its fallback
// folders, the XML file type of attribute documents and the replace question.
#pragma once

#include "base/fstring.h"

#include <functional>

namespace vorn {

class FFileType;
class FNPath;
class FStream;

// The file type of attribute documents: "Tarvolund XML File", type code "TEXT", extension "xml".
const FFileType& attributeXmlFileType();

// Asks the user whether to replace a file: the question and the two button titles, translated;
// true when the user chose the first ("Replace"). Installed by the user interface; while none is
// installed an existing file is never replaced by a save that asks.
using ReplaceQuestion = bool (*)(const String& question, const String& replaceButton, const String& cancelButton);
void setReplaceQuestion(ReplaceQuestion question);

// A file of the user settings folder with the attribute XML type (the extension added when
// the name lacks it); the caller releases it.
FNPath* newAttributeDocumentPath(const ConstString& fileName, int32_t standardFolder);

// Opens a new file for the document. The data goes to a temporary file beside the target, which
// replaces the target only when finishSafeWrite succeeds; an existing target is kept meanwhile
// as its "_old" copy as well. Null (nothing changed) when asking was declined or the file
// cannot be made. copyPath receives the copy's path, or stays null when there was no file.
FStream* openSafeWriteStream(const ConstString& fileName, bool ask, FNPath*& copyPath);
// Closes the stream. On success the new file is put in place and the copy deleted; on failure
// (or when the new file cannot be put in place) the new data is dropped and the previous file
// is what remains. Answers whether the new file is in place. Releases the stream and the copy
// path.
bool finishSafeWrite(bool result, FStream* stream, FNPath* copyPath);
// Told of every file that setAsideUnreadableFile moved out of the way: its name and the name it
// is kept under. Installed by the program, which tells the user; while none is installed a file
// is set aside silently. GUI thread.
using SetAsideNotice = void (*)(const String& name, const String& keptAs);
void setSetAsideNotice(SetAsideNotice notice);
// Moves a document of the user settings folder that could not be read out of the way, to
// "<name> (unreadable).xml" beside it, else "<name> (unreadable 2).xml" and so on up to 99, so
// that the next save does not write over what the user may still want back; when the document is
// missing, its "_old" copy, which openReadStream read in its place. False when there is no such
// file or no free name (the file then stays where it is).
bool setAsideUnreadableDocument(const ConstString& fileName);
// The same for a file at any path: afterwards the path names the file at its new place.
bool setAsideUnreadableFile(FNPath& path);
// The two steps of setAsideUnreadableFile, for a reader that must not tell the user while it
// holds a lock: the move, keptAs receiving the name the file is kept under, and the notice.
bool moveUnreadableFileAside(FNPath& path, String& keptAs);
void tellSetAside(const String& name, const String& keptAs);
// The file from the user settings folder, else its "_old" copy there (left by a save that was
// cut off), else the program folder; null when none opens, and when the user's file, or without
// it its copy, is there but does not open, which the caller handles as a file it cannot read
// (setAsideUnreadableDocument).
// The caller releases the stream.
FStream* openReadStream(const ConstString& fileName);
// Reads a settings document through read (a reading of fileName through openReadStream, true
// when it read the document). When read fails on a file of the user's, the file or its copy read
// in its place, that file is set aside (setAsideUnreadableDocument) and read runs again, so that
// the program folder's file is read as for a user who has none. Answers whether a read
// succeeded. Each read starts afresh: it must not build on what a failed one left.
bool loadSettingsDocument(const ConstString& fileName, const std::function<bool()>& read);

} // namespace vorn
