// Tests of a whole project through the program's Save and Open: every kind of content the
// program makes comes back field by field, and a second save of the unchanged project gives the
// same file.
#include "sessiontesting.h"

#include "aoperator/aslot.h"
#include "audio/edit/mautofadesetting.h"
#include "audio/speakers/aspeakerarrangement.h"
#include "automation/mautomationnode.h"
#include "automation/mautomationtrack.h"
#include "automation/mparamevent.h"
#include "base/textconvert.h"
#include "collect/cmuid.h"
#include "collect/fmessage.h"
#include "devices/pstudio.h"
#include "engine/mfoldertrack.h"
#include "engine/minsertcommand.h"
#include "engine/mmarkertrackevent.h"
#include "engine/mproject.h"
#include "engine/mroot.h"
#include "engine/mtrackconnection.h"
#include "engine/mvirtualgroup.h"
#include "gui/controls/utexteditorview.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/menus/gaction.h"
#include "marker/mmarkerevent.h"
#include "midi/mmidichannelevents.h"
#include "midi/mmidievents.h"
#include "midi/mmidisysex.h"
#include "midi/mmiditrack.h"
#include "midi/pmidichannel.h"
#include "midi/pmidimixerdevice.h"
#include "project/parrange.h"
#include "project/parrsetup.h"
#include "tempobeat/msignaturetrack.h"
#include "tempobeat/mtempoevent.h"
#include "tempobeat/mtempotrackevent.h"
#include "tempobeat/mtransposetrack.h"
#include "vstaudioplug/vstplugbuiltin.h"
#include "vstmixer/tests/insertslottesting.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelvalues.h"
#include "vstmixer/vstctrleq.h"
#include "vstmixer/vstctrlpanner.h"
#include "vstmixer/vsteqvalues.h"
#include "vstmixer/vstmixerdevice.h"
#include "vstmixer/vstvolumevalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::Rows;
using testing::differences;
using testing::number;
using testing::text;

// One field compared on every event it applies to: its text, or nothing where it does not apply.
struct Field
{
    // Last part of the row key: the name "tempo" on the event at path "global0/1" gives the row
    // "global0/1 tempo".
    const char* name;
    // Writes the field's text into the string and answers whether it applies. On false the row is
    // left out altogether, whatever the string then holds, so a missing row and a row with an
    // empty value are different results.
    std::function<bool(MEvent&, std::string&)> value;
};

// The cast itself is unchecked, so className has to name T or a class derived from it. A name that
// isTypeOf does not accept gives null, which the callers test before they read anything.
template <class T>
T* as(MEvent& event, const char* className)
{
    return event.isTypeOf(className, true) ? static_cast<T*>(&event) : nullptr;
}

// The table is built at the first call and shared by later ones. Its entries capture nothing, so
// one table serves the project before the save and the one read back.
const std::vector<Field>& eventFields()
{
    // Many entries assign and test in one expression: the text goes into v, and the field applies
    // when that text is not empty. An event without a name therefore gets no "name" row, while a
    // start of zero still gets its row.
    static const std::vector<Field> fields = {
        {"class", [](MEvent& e, std::string& v) { return !(v = e.className()).empty(); }},
        {"name", [](MEvent& e, std::string& v) { return !(v = text(e.getName())).empty(); }},
        {"start", [](MEvent& e, std::string& v) { return !(v = number(e.getStart())).empty(); }},
        {"length", [](MEvent& e, std::string& v) { return !(v = number(e.getLength())).empty(); }},
        {"offset", [](MEvent& e, std::string& v) { return !(v = number(e.getOffset())).empty(); }},
        {"tail", [](MEvent& e, std::string& v) { return !(v = number(e.getTail())).empty(); }},
        {"vertical", [](MEvent& e, std::string& v) { return !(v = std::to_string(e.getVertical())).empty(); }},
        {"saved flags",
         [](MEvent& e, std::string& v) { return !(v = std::to_string(e.getFlags() & e.getSavedFlagsMask())).empty(); }},
        {"colour index",
         [](MEvent& e, std::string& v) {
             // The index comes back through the argument, and the answer tells whether there is
             // one. An index of 0 that the event really has still makes a row.
             int32_t index = 0;
             return e.getColorIndex(index) && !(v = std::to_string(index)).empty();
         }},
        {"colour value",
         [](MEvent& e, std::string& v) {
             int32_t value = 0;
             return e.getColorValue(value) && !(v = std::to_string(value)).empty();
         }},
        {"notepad",
         [](MEvent& e, std::string& v) {
             // Asked with false here, where build asks with true before it writes the text. The
             // answer can be null, and the event then has no row.
             UTextEditorBuffer* notepad = e.getNotepad(false);
             if (!notepad)
                 return false;
             // The length is passed explicitly, so the copy ends where the text ends and is
             // terminated for the ConstString made from it, whatever follows the text in the
             // buffer.
             const std::u16string typed(reinterpret_cast<const char16_t*>(notepad->getData()),
                                        size_t(notepad->textLength()));
             v = text(ConstString(typed.c_str()));
             return true;
         }},
        {"event id",
         [](MEvent& e, std::string& v) {
             // 0 stands for no identifier, whether the event has no root or the root knows none
             // for it. The part that build passes to assignEventID reads "1".
             MRoot* root = e.getRoot();
             const int32_t id = root ? root->findIDOfEvent(&e) : 0;
             return id != 0 && !(v = std::to_string(id)).empty();
         }},
        {"unique id",
         [](MEvent& e, std::string& v) {
             // Asked before getEventUID so that describing an event does not make that call where
             // there is no identifier yet. Build makes just that call on the muted part, and the
             // test then expects the part's row.
             if (!MRoot::hasEventUID(&e))
                 return false;
             String id;
             MRoot::getEventUID(&e)->appendText(id);
             return !(v = text(id)).empty();
         }},
        {"virtual group",
         [](MEvent& e, std::string& v) {
             MRoot* root = e.getRoot();
             // The root itself is not looked up as a member. The row holds the group's name and
             // the member's place, so members read back in another order show as a difference: the
             // part, added first, reads "Liés at 0".
             MVirtualGroupEvent* group = root && &e != root ? root->findVirtualGroup(&e) : nullptr;
             return group && !(v = text(group->getName()) + " at " + std::to_string(group->getGroup()->placeOf(&e))).empty();
         }},
        {"output",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MTrackEvent");
             if (!track || !track->getTrack())
                 return false;
             // A track event can be without a track behind it, hence the null test above. Type,
             // device, port and channel go into one row, so a change of any one of them shows
             // there.
             const MTrackConnection& output = track->getTrack()->getConnection();
             v = std::to_string(output.type) + " " + text(output.deviceName) + " / " + text(output.portName) + " "
                 + std::to_string(output.channelId);
             return true;
         }},
        {"track midi channel",
         [](MEvent& e, std::string& v) {
             auto* track = as<MMidiTrackEvent>(e, "MMidiTrackEvent");
             return track && !(v = std::to_string(track->getChannel())).empty();
         }},
        {"sysex",
         [](MEvent& e, std::string& v) {
             auto* sysex = as<MMidiSysex>(e, "MMidiSysex");
             if (!sysex)
                 return false;
             // Each byte is written in decimal with a space after it, the last one too: 0xF0 0x43
             // becomes "240 67 ". The expected row in the test ends in a space for this reason. A
             // message of no bytes keeps its row, with an empty value.
             for (int32_t i = 0; i < sysex->getDataLength(); ++i)
                 v += std::to_string(sysex->getByte(i)) + " ";
             return true;
         }},
        {"marker attribute",
         [](MEvent& e, std::string& v) {
             // "Take" is the key under which build stores its attribute on the marker of the
             // user's own track. Markers without that attribute get no row.
             auto* marker = as<MMarkerEvent>(e, "MMarkerEvent");
             String kept;
             return marker && marker->getUserValue("Take", kept) && !(v = text(kept)).empty();
         }},
        {"track flags",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MTrackEvent");
             // The loop flags are the editors' state and the read mark the reader's: neither is stored.
             const uint32_t notStored = MTrackEvent::kLoopActive | MTrackEvent::kSavedLoop | MAutomationTrackEvent::kRead;
             return track && !(v = std::to_string(track->getTrackFlags() & ~notStored)).empty();
         }},
        {"track height",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MTrackEvent");
             return track && !(v = std::to_string(track->getHeight())).empty();
         }},
        {"track delay",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MTrackEvent");
             return track && !(v = number(track->getDelay())).empty();
         }},
        {"midi data",
         [](MEvent& e, std::string& v) {
             auto* midi = as<MMidiEvent>(e, "MMidiEvent");
             if (!midi)
                 return false;
             // For the first note of build this reads "144 3 60 96 64": status, the channel 3 set
             // afterwards, then pitch 60 and velocity 96 from the constructor. The last number is
             // the event's own, since build does not set it.
             v = std::to_string(midi->getStatus()) + " " + std::to_string(midi->getChannel()) + " "
                 + std::to_string(midi->getData1()) + " " + std::to_string(midi->getData2()) + " "
                 + std::to_string(midi->getData3());
             return true;
         }},
        {"midi part",
         [](MEvent& e, std::string& v) {
             auto* part = as<MMidiPartEvent>(e, "MMidiPartEvent");
             if (!part)
                 return false;
             v = std::to_string(part->getTranspose()) + " " + std::to_string(part->getVelocityShift()) + " "
                 + std::to_string(part->getLayeringOrder());
             return true;
         }},
        {"tempo",
         [](MEvent& e, std::string& v) {
             auto* tempo = as<MTempoEvent>(e, "MTempoEvent");
             if (!tempo)
                 return false;
             // The type tells a ramp from a jump at the same tempo: the ramp to 96 that build sets
             // reads "96 type 1".
             v = number(tempo->getTempo()) + " type " + std::to_string(tempo->getTempoType());
             return true;
         }},
        {"signature",
         [](MEvent& e, std::string& v) {
             auto* signature = as<MTimeSignatureEvent>(e, "MTimeSignatureEvent");
             if (!signature)
                 return false;
             // Bar first, then the fraction: the event made with (4, 7, 8) reads "4: 7/8".
             v = std::to_string(signature->getBar()) + ": " + std::to_string(signature->getNumerator()) + "/"
                 + std::to_string(signature->getDenominator());
             return true;
         }},
        {"marker id",
         [](MEvent& e, std::string& v) {
             auto* marker = as<MMarkerEvent>(e, "MMarkerEvent");
             return marker && !(v = std::to_string(marker->getID())).empty();
         }},
        {"transpose",
         [](MEvent& e, std::string& v) {
             auto* transpose = as<MTransposeEvent>(e, "MTransposeEvent");
             return transpose && !(v = std::to_string(transpose->getTranspose())).empty();
         }},
        {"parameter value",
         [](MEvent& e, std::string& v) {
             auto* point = as<MParamEvent>(e, "MParamEvent");
             if (!point)
                 return false;
             // The mark tells a point that ends a curve from one of the same value that does not.
             // Build sets it for starts above 2.0, so the point at 1.0 reads "0.25" and the one at
             // 3.0 reads "0.75 end".
             v = number(point->getValue()) + (point->isCurveEnd() ? " end" : "");
             return true;
         }},
        {"midi channel",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MMidiTrackEvent");
             MTrack* implementation = track ? track->getTrack() : nullptr;
             // The type is tested before the cast below, as the track event's own class does not
             // say what kind of track stands behind it.
             if (!implementation || !implementation->isTypeOf("MMidiTrack", true))
                 return false;
             PMidiChannel* channel = static_cast<MMidiTrack*>(implementation)->getChannel();
             if (!channel)
                 return false;
             // Values are joined in this order as "tag=value ", and a tag the channel has no value
             // for is skipped. The bass reads "1025=88 1026=-20 1027=1 4006=0 ": volume and pan as
             // build edits them, and a mute of 1 although build mutes the track and never writes
             // that value itself.
             for (int32_t tag : {PMidiChannel::kTagVolume, PMidiChannel::kTagPan, PMidiChannel::kTagMute,
                                 PMidiChannel::kTagChannel})
                 if (UValue* value = channel->getValueByTag(tag))
                     v += std::to_string(tag) + "=" + std::to_string(value->getInt()) + " ";
             return true;
         }},
        {"automation",
         [](MEvent& e, std::string& v) {
             auto* track = as<MTrackEvent>(e, "MTrackEvent");
             MAutomationNode* node = track ? track->getAutomationNode() : nullptr;
             if (!node)
                 return false;
             // The whole state of the node goes into one row, "shown mode 2 isolated display 5
             // lanes 1" for the bass. The lanes are only counted here; their points are described
             // when describeEvent goes through the extra nodes.
             v = std::string(node->isAutomationShown() ? "shown" : "hidden") + " mode "
                 + std::to_string(node->getAutomationMode()) + (node->isIsolated() ? " isolated" : "") + " display "
                 + std::to_string(node->getDisplayFlags())
                 + " lanes " + std::to_string(node->countEvents());
             return true;
         }},
    };
    return fields;
}

// Every field of the event and of everything it holds, under the event's path.
void describeEvent(MEvent& event, const std::string& path, Rows& rows)
{
    // Fields that do not apply leave no row, so the set of rows under a path also tells what kind
    // of event stood there.
    for (const Field& field : eventFields()) {
        std::string value;
        if (field.value(event, value))
            rows[path + " " + field.name] = value;
    }
    // Takes only list nodes: null and nodes of another type add nothing. The second argument
    // becomes part of the child's path, empty for the event's own list and "lane " for its extra
    // nodes.
    auto describeNode = [&rows, &path](MDataNode* node, const char* what) {
        auto* list = node && node->isTypeOf("MListNode", true) ? static_cast<MListNode*>(node) : nullptr;
        if (!list)
            return;
        // Written for an empty list too, so that a list that lost its last child still differs
        // from one that had none.
        rows[path + " " + what + " count"] = std::to_string(list->countEvents());
        // Children are numbered by their place in the list, so their order is compared along with
        // their content. "root/0/0/1" is the second event of the first track in the folder that
        // stands first in the root.
        for (int32_t i = 0; i < list->countEvents(); ++i)
            if (MEvent* child = list->eventAt(i))
                describeEvent(*child, path + "/" + what + std::to_string(i), rows);
    };
    describeNode(event.getListNode(), "");
    // The extra nodes are asked for by rising index until the first null, which ends the loop. The
    // automation of a track is reached this way: the second point of the bass's lane has the path
    // "root/1/lane 0/1".
    for (int32_t i = 0; MDataNode* extra = event.getExtraNode(i); ++i)
        describeNode(extra, "lane ");
}

// Flattens the project into rows of text, so that two projects are compared by key without holding
// both open. The mixer part is not reached through the project: it reads the mixer device as it
// stands at the call. Call it while the project is open, before Close or the opening of another.
Rows describe(PArrangement& project)
{
    Rows rows;
    rows["author"] = text(project.getAuthor());
    rows["company"] = text(project.getCompany());
    rows["default title"] = text(project.getDefaultTitle());
    MRoot* root = project.getRoot();
    rows["length"] = number(root->getLength());
    // The tempo and whether it is in force are separate facts. Build sets 100 without switching it
    // on, and the row reads "100 off".
    rows["fixed tempo"] = number(root->getTempoTrack()->getFixedTempo())
                          + (root->getTempoTrack()->isFixedTempo() ? " on" : " off");
    if (PArrangeSetup* setup = project.getSetup()) {
        // Start, length and display offset in seconds, then the bar offset. For build's project
        // this is "0 600 0 bar offset -2", where 600 is the length given to the root.
        rows["setup times"] = number(setup->getStart().getSeconds()) + " " + number(setup->getLength().getSeconds())
                              + " " + number(setup->getDisplayOffset().getSeconds()) + " bar offset "
                              + std::to_string(setup->getBarOffset());
        // Four plain numbers in one row, "3 1 3 2" in the test. Build chooses the last two, pan
        // law 3 and record file type 2.
        rows["setup kinds"] = std::to_string(setup->getFrameType()) + " " + std::to_string(setup->getTimeType()) + " "
                              + std::to_string(setup->getPanLaw()) + " " + std::to_string(setup->getRecordFileType());
        rows["setup audio"] = number(setup->getSampleRate()) + " " + number(setup->getPullFactor()) + " "
                              + number(setup->getFilmPullFactor()) + " " + std::to_string(setup->getSampleSize());
    }
    describeEvent(*root, "root", rows);
    int32_t global = 0;
    // Global tracks are described apart from the root's own list and numbered in the order the
    // root gives them. The expected rows rely on that order: tempo at global0, signatures at
    // global1, the transport's markers at global2.
    for (MTrackEvent* track : root->getGlobalTracks())
        describeEvent(*track, "global" + std::to_string(global++), rows);
    rows["virtual groups"] = std::to_string(root->countVirtualGroups());
    if (MAutoFadeSetting* fades = root->getAutoFadeSettings())
        rows["auto fades"] = std::to_string(fades->getFlags()) + " " + number(fades->getFadeLength());
    // Only groups, effect channels and outputs are gone through here. The channels of MIDI tracks
    // are covered by the "midi channel" field of their track events.
    if (VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice())
        for (int32_t kind : {kChannelGroup, kChannelFx, kChannelOutput}) {
            // The kind goes into the key as its number, so an output is found under "mixer kind
            // 8/", followed by its place among the outputs.
            const std::string name = "mixer kind " + std::to_string(kind);
            rows[name + " count"] = std::to_string(mixer->countChannelsOfKind(kind));
            for (int32_t i = 0; i < mixer->countChannelsOfKind(kind); ++i) {
                auto* channel = static_cast<VSTChannel*>(mixer->getChannelOfKind(kind, i));
                const std::string at = name + "/" + std::to_string(i);
                rows[at + " name"] = channel->getDeviceNodeName();
                rows[at + " fader"] = number(channel->getVolumeValue()->getGain());
                rows[at + " mute"] = std::to_string(channel->getMuteValue()->getInt());
                rows[at + " solo defeat"] = std::to_string(channel->getSoloDefeatValue()->getInt());
                // Panner, equaliser, inserts and sends are optional parts of a channel. One that
                // is absent leaves no rows, so a part lost in the file shows as missing rows.
                if (VstCtrlPanner* panner = channel->getPanner())
                    rows[at + " pan"] = number(panner->getPanXValue()->getFloat());
                if (VstCtrlEQ* eq = channel->getEqualiserDevice())
                    rows[at + " eq band 1"] = std::to_string(eq->getOnValue(1)->getInt()) + " "
                                              + std::to_string(eq->getGainValue(1)->getInt());
                if (ASlotFolder* inserts = channel->getInserts())
                    for (int32_t n = 0; n < inserts->countSlots(); ++n) {
                        auto* slot = static_cast<APluginSlot*>(inserts->getSlot(n));
                        // Null where the slot holds no gain plug-in. Such a slot still gets its
                        // row with "on" or "off", so the number of slots and the place of a
                        // plug-in among them are compared as well.
                        VstPlugGain* gain = testing::gainOf(slot);
                        rows[at + " insert " + std::to_string(n)] =
                            std::string(slot->isOn() ? "on" : "off") + (slot->getPluginOperator() ? " plug-in" : "")
                            + (gain ? " gain " + number(gain->getGain()) : "");
                    }
                if (ASlotFolder* sends = channel->getSends())
                    for (int32_t n = 0; n < sends->countSlots(); ++n) {
                        // Switch, level and position before the fader share one row, for instance
                        // "on 0.5 pre".
                        auto* send = static_cast<ASendSlot*>(sends->getSlot(n));
                        rows[at + " send " + std::to_string(n)] = std::string(send->isOn() ? "on " : "off ")
                                                                  + number(send->getLevel())
                                                                  + (send->isPreFader() ? " pre" : "");
                    }
            }
        }
    return rows;
}

// Gives the tests below a way to insert events and one rich project. The running of menu commands
// with a file name and the temporary folder come from the session fixture it derives from.
class ProjectRoundTrip : public testing::SessionTest
{
protected:
    // Puts the event into the node by a command run as an action under the given title, as an edit
    // of the user's would be. Some contents of build skip this and go straight into a list with
    // addEvent.
    static bool insert(MEvent* event, MDataNode* node, const char16_t* title, MRoot* root)
    {
        IPtr<MInsertCommand> command = IPtr<MInsertCommand>::adopt(new MInsertCommand(event, node));
        return command->executeAsAction(title, root);
    }
    // A project of every kind of content the program makes.
    void build(PArrangement& project);
};

// The order of the insertions fixes the paths the test expects: folder root/0, bass root/1, own
// marker track root/2, transpose track root/3, and the output's device track root/4. Insert new
// content after these or adjust the rows. A failed ASSERT returns from this method alone, so the
// caller has to check for it.
void ProjectRoundTrip::build(PArrangement& project)
{
    project.setAuthor(ConstString(u"Zoë Ångström"));
    project.setCompany(ConstString(u"Studio Née"));
    project.setDefaultTitle(ConstString(u"Sérénade"));
    MRoot* root = project.getRoot();
    root->setLength(600.0);
    // The second argument is the length of the text in UTF-16 units, 14 here. It has to follow any
    // change of the text.
    ASSERT_TRUE(root->getNotepad(true)->assignText(u"Idées: tempo ↑", 14, true));

    auto* folder = new MFolderTrack(root, ConstString(u"Cordes à vide"));
    ASSERT_TRUE(insert(folder, root->getListNode(), u"Add Track", root));
    // The folder gets a colour by index and the track in it a colour by value, so both ways of
    // keeping a colour are stored.
    folder->setColorIndex(5);

    auto* lead = new MMidiTrackEvent(ConstString(u"Ĝrüße 音"));
    ASSERT_TRUE(insert(lead, folder->getListNode(), u"Add Track", root));
    lead->setColorValue(0x336699);
    lead->setHeight(70);
    lead->setDelay(0.0125);
    ASSERT_TRUE(lead->setChannel(5));
    // A track in a folder keeps its channel's volume and pan as any other track does.
    PMidiChannel* leadChannel = lead->getMidiChannelObject();
    ASSERT_NE(leadChannel, nullptr);
    // Values other than those given to the bass further down, so that channels exchanged between
    // the two tracks would show.
    leadChannel->getValueByTag(PMidiChannel::kTagVolume)->editInt(101);
    leadChannel->getValueByTag(PMidiChannel::kTagPan)->editInt(33);

    auto* part = new MMidiPartEvent(2.0, 8.0);
    ASSERT_TRUE(insert(part, lead->getListNode(), u"Draw Part", root));
    part->setName(ConstString(u"Thème ①"));
    part->setOffset(0.5);
    part->setColorIndex(3);
    // A second part in the same track, muted and otherwise plain. Its saved flags read "2", and it
    // is the event that receives the unique identifier below.
    auto* muted = new MMidiPartEvent(12.0, 4.0);
    ASSERT_TRUE(insert(muted, lead->getListNode(), u"Draw Part", root));
    muted->setMuted(true);

    auto* note = new MMidiNote(0.25, 0.5, 60, 96);
    note->setTail(0.125);
    note->setChannel(3);
    MEvent* events[] = {note,
                        new MMidiNote(1.0, 1.5, 67, 40),
                        new MMidiController(7, 90),
                        new MMidiProgramChange(12),
                        new MMidiAfterTouch(33),
                        new MMidiPitchBend(9000),
                        new MMidiPolyPressure(64, 20)};
    // The notes keep the starts they were made with. The other five events follow at 2.25, 2.5,
    // 2.75, 3.0 and 3.25, since the sum is advanced only for them. Starts thus rise in the order
    // of insertion, and the place of an event in this array is its place in the part.
    double at = 2.0;
    for (MEvent* event : events) {
        if (!event->isTypeOf("MMidiNote", true))
            event->setStart(at += 0.25);
        ASSERT_TRUE(insert(event, part->getListNode(), u"Draw", root));
    }

    const uint8_t message[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    auto* sysex = new MMidiSysex(message, int32_t(sizeof message), int32_t(sizeof message));
    // After the last of the seven events above, which makes it the eighth in the part: the test
    // finds it at "root/0/0/0/7".
    sysex->setStart(3.5);
    ASSERT_TRUE(insert(sysex, part->getListNode(), u"Draw", root));
    // Again a length in UTF-16 units, 20 for this text.
    ASSERT_TRUE(part->getNotepad(true)->assignText(u"Reprise à 2 voix — ♫", 20, true));
    // The lock is added to the flags the part already has; assigning it alone would clear them.
    part->setFlags(part->getFlags() | MEvent::kPositionLocked);
    // The first identifier given out in this root, which is why the test can expect "1".
    root->assignEventID(part);
    ASSERT_NE(MRoot::getEventUID(muted), nullptr);
    // Closed once its contents are in. The description goes through the children of a closed
    // folder all the same.
    folder->setExpanded(false, true);

    auto* bass = new MMidiTrackEvent(ConstString("Bass"));
    ASSERT_TRUE(insert(bass, root->getListNode(), u"Add Track", root));
    bass->setMuted(true);
    // The bass gets a node of its own, made with an empty connection. The settings that follow are
    // made on the node after it has been handed to the track.
    IPtr<MAutomationNode> automation = IPtr<MAutomationNode>::adopt(new MAutomationNode(root, MTrackConnection()));
    bass->setAutomationNode(automation.get());
    automation->setNodeFlag(MAutomationNode::kShowsAutomation, true);
    automation->setAutomationMode(2);
    automation->setDisplayFlags(5);
    automation->setIsolated(true);
    // One lane, for the volume: this is the "lanes 1" of the automation row.
    MAutomationTrackEvent* lane = automation->createTrackEvent(PMidiChannel::kTagVolume);
    ASSERT_NE(lane, nullptr);
    for (const auto& [start, value] : {std::pair{1.0, 0.25f}, std::pair{3.0, 0.75f}})
        ASSERT_TRUE(lane->getListNode()->addEvent(new MParamEvent(start, value, start > 2.0)));

    // A marker track of the user's in the track list, beside the one the transport uses. Each gets
    // its own markers, so contents that moved from one to the other would show.
    auto* markers = new MMarkerTrackEvent(ConstString(u"Repères"));
    ASSERT_TRUE(insert(markers, root->getListNode(), u"Add Track", root));
    MMarkerTrackEvent* transportMarkers = root->getMarkerTrackEvent();
    ASSERT_TRUE(transportMarkers->setMarker(5.0, 1));
    ASSERT_TRUE(transportMarkers->setMarker(9.0, 2));
    // From 16 to 32, hence the length "16" in the test. The identifier 1 is also that of a plain
    // marker: the two kinds are looked up separately, by findMarker and findCycleMarker, and get
    // different names.
    ASSERT_TRUE(transportMarkers->setCycleMarker(16.0, 32.0, 1));
    if (MMarkerEvent* first = transportMarkers->findMarker(1))
        first->setName(ConstString(u"Début — intro"));

    auto* own = new MMarkerEvent;
    own->setStart(20.0);
    own->setID(7);
    own->setName(ConstString(u"Pont ②"));
    // A value under a free key, which the "marker attribute" field reads back by the same key.
    ASSERT_TRUE(own->setUserValue("Take", ConstString(u"Prise n° 3")));
    ASSERT_TRUE(insert(own, markers->getListNode(), u"Add Marker", root));

    MTransposeTrackEvent* transpose = MTransposeTrackEvent::createFor(root);
    ASSERT_TRUE(insert(transpose, root->getListNode(), u"Add Track", root));
    auto* shift = new MTransposeEvent(5);
    shift->setStart(7680.0);
    // Added straight to the list, after the track itself has gone into the project.
    ASSERT_TRUE(transpose->getListNode()->addEvent(shift));

    MTempoTrackEvent* tempo = root->getTempoTrackEvent();
    // A ramp and a jump, so both tempo types are stored. They follow an event the track already
    // has, so the ramp is found at "global0/1", not at "global0/0".
    ASSERT_TRUE(tempo->setTempoAt(3840.0, 96.0f, MTempoEvent::kRamp));
    ASSERT_TRUE(tempo->setTempoAt(7680.0, 140.0f, MTempoEvent::kJump));
    // Sets the value without putting it in force, so the file has to keep a fixed tempo that is
    // switched off.
    root->getTempoTrack()->setFixedTempo(100.0f);
    auto* signature = new MTimeSignatureEvent(4, 7, 8);
    ASSERT_TRUE(root->getSignatureTrackEvent()->getListNode()->addEvent(signature));

    transpose->setUseBounding(true, true);
    root->getAutoFadeSettings()->setFlags(3);
    root->getAutoFadeSettings()->setFadeLength(0.02);
    // Selection is among the saved flags: the muted part reads "2", while the bass, muted and
    // selected, reads "3".
    bass->setSelected(true);
    // No assertion is needed here: if the cycle marker were missing, the expected row "Boucle ∞"
    // would fail in the test.
    if (MMarkerEvent* cycle = transportMarkers->findCycleMarker(1))
        cycle->setName(ConstString(u"Boucle ∞"));
    PArrangeSetup* setup = project.getSetup();
    setup->setPanLaw(3);
    setup->setRecordFileType(2);
    setup->setBarOffset(-2);
    // Comes after the fields of the setup have been given their values.
    ASSERT_TRUE(project.applyAudioSetup());

    MVirtualGroupEvent* group = root->createVirtualGroup(ConstString(u"Liés"));
    // The order of joining counts, as each member's row holds its place: the part is at 0, the
    // bass at 1.
    ASSERT_TRUE(group->getGroup()->addMember(part));
    ASSERT_TRUE(group->getGroup()->addMember(bass));

    VSTMixerDevice* mixer = VSTMixerDevice::getMixerDevice();
    ASSERT_NE(mixer, nullptr);
    // The mixer device is not the project's own object and may hold channels already. Emptying it
    // first makes "Main" output 0 and "Side Room" output 1, the places the rows name.
    mixer->removeAllChannels();
    for (const char* name : {"Main", "Side Room"})
        ASSERT_NE(mixer->addOutputBusOfType(name, ASpeakerArrangement::kStereo, false), nullptr);
    auto* output = static_cast<VSTChannel*>(mixer->getChannelOfKind(kChannelOutput, 1));
    // The output's automation opened: its device track in the device folder.
    FMessage automate("CreateAutomation");
    automate.setObject("DeviceNode", output, false);
    // 1 is the answer of a handled message. The output has to exist before this, and the track
    // made for it takes the next place in the root's list, root/4.
    ASSERT_EQ(project.notify(&automate), 1);
    // Everything below goes to the second output, so settings that came back on the wrong bus
    // would show. Gains such as 0.5 and 0.625 are exact in binary and read the same as text after
    // a round trip.
    output->getVolumeValue()->setGain(0.5f);
    output->getMuteValue()->editInt(1);
    output->getSoloDefeatValue()->editInt(1);
    if (VstCtrlPanner* panner = output->getPanner())
        panner->getPanXValue()->setFloat(0.25f, true);
    IPtr<VstOpEffect> gain = testing::newPlugin(VstPlugGain::classId(), "Gain");
    ASSERT_TRUE(gain);
    // The third slot, with the two before it left empty: a reader that packed the plug-ins
    // together would put it in another row.
    auto* insert = static_cast<APluginSlot*>(output->getInserts()->getSlot(2));
    insert->setPluginOperator(gain);
    // The gain is set through the slot after the plug-in has been put there, on the same path by
    // which describe reads it.
    testing::gainOf(insert)->setGain(0.625f);
    if (VstCtrlEQ* eq = output->getEqualiserDevice()) {
        eq->getOnValue(1)->editInt(1);
        eq->getGainValue(1)->editInt(9000);
    }

    // The type is tested before the cast. If no channel is found nothing is set, and the test's
    // row for the bass's channel then fails.
    if (MTrack* track = bass->getTrack(); track && track->isTypeOf("MMidiTrack", true))
        if (PMidiChannel* channel = static_cast<MMidiTrack*>(track)->getChannel()) {
            channel->getValueByTag(PMidiChannel::kTagVolume)->editInt(88);
            channel->getValueByTag(PMidiChannel::kTagPan)->editInt(-20);
        }
}

// Builds, saves, describes and closes, then opens the file and compares the rows. The second save
// is compared byte by byte, which also covers stored data that no field describes.
TEST_F(ProjectRoundTrip, AProjectOfEveryKindOfContentComesBackFieldByFieldAndSavesAgainToTheSameFile)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    auto* project = static_cast<PArrangement*>(made.get());
    build(*project);
    // A fatal failure in build ends build alone; without this the test would go on with half a
    // project.
    if (HasFatalFailure())
        return;
    ASSERT_EQ(runWithFile("Save As", "Whole.vpr"), 1);
    // A save has to leave the project unmodified, or Close would have unsaved changes to ask
    // about.
    ASSERT_FALSE(project->isModified());
    // Taken once saved: the project is named after its file, and its setup takes the transport's
    // state as it is written.
    const Rows saved = describe(*project);
    // A few rows of what was built, so that a description that lost a kind of content fails too.
    const std::pair<const char*, const char*> built[] = {
        {"author", "Zoë Ångström"},
        {"fixed tempo", "100 off"},
        {"root notepad", "Idées: tempo ↑"},
        {"global0/1 tempo", "96 type 1"},
        {"global1/1 signature", "4: 7/8"},
        {"global2/0 name", "Début — intro"},
        {"global2/2 length", "16"},
        {"root/0 name", "Cordes à vide"},
        {"root/0/0 name", "Ĝrüße 音"},
        {"root/0/0 track height", "70"},
        {"root/0/0 track midi channel", "5"},
        {"root/0/0/0 name", "Thème ①"},
        {"root/0/0/0 offset", "0.5"},
        {"root/0/0/0 notepad", "Reprise à 2 voix — ♫"},
        {"root/0/0/0 event id", "1"},
        {"root/0/0/0 virtual group", "Liés at 0"},
        {"root/0/0/0/0 midi data", "144 3 60 96 64"},
        {"root/0/0/0/7 sysex", "240 67 16 76 0 0 126 0 247 "},
        {"root/0/0/1 saved flags", "2"},
        {"root/1 automation", "shown mode 2 isolated display 5 lanes 1"},
        {"root/1 midi channel", "1025=88 1026=-20 1027=1 4006=0 "},
        {"root/1/lane 0/1 parameter value", "0.75 end"},
        {"root/2/0 marker attribute", "Prise n° 3"},
        {"root/3/0 transpose", "5"},
        {"global2/2 name", "Boucle ∞"},
        {"auto fades", "3 0.02"},
        {"root/1 saved flags", "3"},
        {"setup kinds", "3 1 3 2"},
        {"setup times", "0 600 0 bar offset -2"},
        {"root/4/0 class", "MDeviceTrackEvent"},
        {"root/4/0 name", "Side Room"},
        {"mixer kind 8/1 name", "Side Room"},
        {"mixer kind 8/1 fader", "0.5"},
        {"mixer kind 8/1 mute", "1"},
        {"mixer kind 8/1 eq band 1", "1 9000"},
        {"mixer kind 8/1 insert 2", "on plug-in gain 0.625"},
    };
    // Only the presence of the row is checked, since the identifier is not a value the test can
    // know. That it stays the same is checked by the comparison after reopening.
    EXPECT_TRUE(saved.count("root/0/0/1 unique id")) << "the muted part's unique identifier";
    for (const auto& [row, value] : built)
        EXPECT_TRUE(saved.count(row) && saved.at(row) == value) << row << " built as " << value << " is " << (saved.count(row) ? saved.at(row) : "");
    ASSERT_EQ(run("Close"), 1);
    // The test's own reference has to go as well. With no root left, what Open gives next can come
    // only from the file.
    made = {};
    ASSERT_EQ(MProject::getInstance()->countRoots(), 0);

    ASSERT_EQ(runWithFile("Open", "Whole.vpr"), 1);
    PArrangement* reopened = active();
    ASSERT_NE(reopened, nullptr);
    // Compared with an empty list, so that a failure prints the rows that differ.
    EXPECT_EQ(differences(saved, describe(*reopened)), std::vector<std::string>());
    EXPECT_FALSE(reopened->isModified()) << "nothing changed since it was opened";

    ASSERT_EQ(runWithFile("Save As", "Again.vpr"), 1);
    // The comparison is made inside EXPECT_TRUE, so a failure does not print two whole files.
    EXPECT_TRUE(temp_.read("Again.vpr") == temp_.read("Whole.vpr")) << "a second save of the unchanged project";
    EXPECT_EQ(run("Close"), 1);
}

// The marker track of the track list that the user made the transport's stays the transport's,
// with its markers.
TEST_F(ProjectRoundTrip, TheMarkerTrackOfTheTrackListTheTransportUsesStaysItsOwn)
{
    IPtr<GDocument> made = IPtr<GDocument>::adopt(application->newDocument(nullptr));
    ASSERT_TRUE(made && made->isTypeOf("PArrangement"));
    MRoot* root = static_cast<PArrangement*>(made.get())->getRoot();
    auto* markers = new MMarkerTrackEvent(ConstString(u"Repères"));
    ASSERT_TRUE(insert(markers, root->getListNode(), u"Add Track", root));
    // From here the transport's markers are those of a track in the list, so the file has to keep
    // which track that is besides its contents.
    root->setActiveMarkerTrack(markers);
    ASSERT_TRUE(markers->setMarker(5.0, 3));
    ASSERT_EQ(runWithFile("Save As", "Markers.vpr"), 1);
    ASSERT_EQ(run("Close"), 1);
    made = {};

    ASSERT_EQ(runWithFile("Open", "Markers.vpr"), 1);
    PArrangement* reopened = active();
    ASSERT_NE(reopened, nullptr);
    MMarkerTrackEvent* transport = reopened->getRoot()->getMarkerTrackEvent();
    ASSERT_NE(transport, nullptr);
    EXPECT_EQ(text(transport->getName()), "Repères");
    // Name and marker alone would also fit a copy kept outside the list; the parent tells that it
    // is the listed track itself.
    EXPECT_EQ(transport->getParentNode(), reopened->getRoot()->getListNode()) << "the track in the list";
    // Starts at a value other than the marker's, so a call that wrote nothing could not pass.
    double at = 0.0;
    EXPECT_TRUE(transport->getMarker(3, at));
    EXPECT_EQ(at, 5.0);
    EXPECT_EQ(run("Close"), 1);
}

// A project with one MIDI track holding one part, made as the user adds them.
class SavedEvents : public ProjectRoundTrip
{
protected:
    // Fills the four members the tests work with. Call it under ASSERT_NO_FATAL_FAILURE, as a
    // failed ASSERT in it returns early and leaves later pointers null.
    void make()
    {
        project_ = IPtr<GDocument>::adopt(application->newDocument(nullptr));
        ASSERT_TRUE(project_ && project_->isTypeOf("PArrangement"));
        root_ = static_cast<PArrangement*>(project_.get())->getRoot();
        track_ = new MMidiTrackEvent(ConstString("Lead"));
        ASSERT_TRUE(insert(track_, root_->getListNode(), u"Add Track", root_));
        part_ = new MMidiPartEvent(2.0, 8.0);
        ASSERT_TRUE(insert(part_, track_->getListNode(), u"Draw Part", root_));
        part_->setName(ConstString("Verse"));
    }
    // The open project's MIDI track and its part, as read from a file.
    void find(MMidiTrackEvent*& track, MEvent*& part)
    {
        // Cleared first, so a caller never sees an old pointer if an assertion below returns
        // early. The results go out through references because gtest's ASSERT macros need a
        // function that returns void.
        track = nullptr;
        part = nullptr;
        PArrangement* open = active();
        ASSERT_NE(open, nullptr);
        MListNode* list = open->getRoot()->getListNode();
        // Stops at the first MIDI track; other kinds of event in the list are passed over.
        for (int32_t i = 0; i < list->countEvents() && !track; ++i)
            if (list->eventAt(i)->isTypeOf("MMidiTrackEvent", true))
                track = static_cast<MMidiTrackEvent*>(list->eventAt(i));
        ASSERT_NE(track, nullptr);
        // With exactly one event in the track, the one at index 0 is the part that make drew.
        ASSERT_EQ(track->getListNode()->countEvents(), 1);
        part = track->getListNode()->eventAt(0);
    }
    // Drops the fixture's reference, then closes projects until none is active. A Close that does
    // not answer 1 ends the loop too, so a refusal cannot keep it running. The raw pointers from
    // make must not be used afterwards.
    void closeAll()
    {
        project_ = {};
        while (active() && run("Close") == 1) {
        }
    }

    // The one owning reference here; root_, track_ and part_ point into this project and are good
    // only while it lives.
    IPtr<GDocument> project_;
    MRoot* root_ = nullptr;
    MMidiTrackEvent* track_ = nullptr;
    MMidiPartEvent* part_ = nullptr;
};

// An event whose start, length or offset is no finite number cannot be stored in a file that
// opens: Save As fails and says so, writes no file, and the file saved before still opens with
// the event as it was.
TEST_F(SavedEvents, AnEventPlacedAtNoNumberFailsTheSaveAndTheEarlierFileStillOpens)
{
    ASSERT_NO_FATAL_FAILURE(make());
    ASSERT_EQ(runWithFile("Save As", "Song.vpr"), 1);
    const std::string saved = temp_.read("Song.vpr");
    const double nan = std::nan("");
    const double endless = std::numeric_limits<double>::infinity();
    // Each case names a setter by member pointer, the value to refuse and the value make left
    // there, which is put back afterwards. The part's start and length are the 2.0 and 8.0 of its
    // constructor.
    const struct
    {
        const char* what;
        MEvent* event;
        void (MEvent::*set)(double);
        double bad;
        double good;
    } cases[] = {
        {"part start", part_, &MEvent::setStart, nan, 2.0},
        {"part length", part_, &MEvent::setLength, endless, 8.0},
        {"part offset", part_, &MEvent::setOffset, -endless, 0.0},
        {"track start", track_, &MEvent::setStart, nan, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (c.event->*c.set)(c.bad);
        ::testing::internal::CaptureStderr();
        // A file name of its own for each case, so the check that no file exists speaks of this
        // attempt and not of an earlier one.
        const std::string other = std::string(c.what) + ".vpr";
        EXPECT_EQ(runWithFile("Save As", other), -1);
        // Ends the capture begun before the save. It has to be taken in each round, as gtest
        // allows one capture of a stream at a time.
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("could not be"), std::string::npos) << said;
        EXPECT_FALSE(temp_.exists(other));
        (c.event->*c.set)(c.good);
    }
    // Four failed saves under other names have left the first file byte for byte as it was.
    EXPECT_EQ(temp_.read("Song.vpr"), saved);
    closeAll();
    ASSERT_EQ(runWithFile("Open", "Song.vpr"), 1);
    MMidiTrackEvent* track = nullptr;
    MEvent* part = nullptr;
    ASSERT_NO_FATAL_FAILURE(find(track, part));
    EXPECT_EQ(part->getStart(), 2.0);
    EXPECT_EQ(part->getLength(), 8.0);
    EXPECT_EQ(text(part->getName()), "Verse");
    closeAll();
}

// A track or part name longer than the file holds is kept to the longest beginning the file
// takes: the project is saved, and opens with those names.
TEST_F(SavedEvents, ATrackOrPartNameLongerThanTheFileHoldsIsKeptToWhatItTakesAndTheProjectIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(make());
    // Each é takes two bytes in UTF-8, so this name tests a limit counted in bytes, and the part's
    // name of plain letters one where bytes and characters are the same number. The "end" must not
    // survive the cut.
    const std::u16string pasted = std::u16string(30000, u'\u00e9') + u"end";
    track_->setName(ConstString(pasted.c_str()));
    part_->setName(ConstString(std::string(60000, 'p').c_str()));
    // Kept as a string, since track_ is gone once the project is closed and the name is compared
    // again after opening.
    const std::string trackName = text(track_->getName());
    // 24998 characters of é are 49996 bytes, while the part's one-byte letters are kept up to
    // 49999. The cut is already made when the name is set, before any save.
    EXPECT_TRUE(trackName == text(ConstString(pasted.substr(0, 24998).c_str()))) << trackName.size() << " bytes kept";
    EXPECT_EQ(part_->getName().length(), 49999);
    ASSERT_EQ(runWithFile("Save As", "Named.vpr"), 1);
    closeAll();
    ASSERT_EQ(runWithFile("Open", "Named.vpr"), 1);
    MMidiTrackEvent* track = nullptr;
    MEvent* part = nullptr;
    ASSERT_NO_FATAL_FAILURE(find(track, part));
    // Compared inside EXPECT_TRUE with a count as the message, so that a failure does not print
    // tens of thousands of characters.
    EXPECT_TRUE(text(track->getName()) == trackName) << track->getName().length() << " characters read";
    EXPECT_TRUE(text(part->getName()) == std::string(49999, 'p')) << part->getName().length() << " characters read";
    closeAll();
}

// File Open of a file that is refused as damaged (cut short) answers that the command failed,
// and the project open before stays the active one; a file that opens answers 1.
TEST_F(SavedEvents, OpeningAFileRefusedAsDamagedAnswersThatItFailed)
{
    ASSERT_NO_FATAL_FAILURE(make());
    ASSERT_EQ(runWithFile("Save As", "Song.vpr"), 1);
    const std::string bytes = temp_.read("Song.vpr");
    // Makes sure that half of the file is neither empty nor the whole: even 3 bytes would be cut
    // to 1.
    ASSERT_GT(bytes.size(), 2u);
    temp_.write("Damaged.vpr", bytes.substr(0, bytes.size() / 2));
    // Kept to compare by address: the same project object has to be active after the refusal, not
    // one with equal contents.
    PArrangement* open = active();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runWithFile("Open", "Damaged.vpr"), -1);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(active(), open);
    // The refused file has left no half-read project behind; the one root is that of the project
    // made above.
    EXPECT_EQ(MProject::getInstance()->countRoots(), 1);
    closeAll();
    // The uncut file opens, so the refusal above came from the cut and not from what the file
    // holds.
    EXPECT_EQ(runWithFile("Open", "Song.vpr"), 1);
    EXPECT_NE(active(), nullptr);
    closeAll();
}

} // namespace
} // namespace vorn
