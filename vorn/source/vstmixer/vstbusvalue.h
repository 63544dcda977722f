// VSTBusValue, the routing choice of a channel's input or output or of a send slot: the id of the
// chosen bus, the loop test that refuses feedback, the default bus of each routing and the menu
// the user picks a bus from.
#pragma once

#include "gui/values/umenuvalue.h"

#include <cstdint>
#include <vector>

namespace vorn {

class GPreferenceManager;
class UMenu;
class UMenuItem;
class VSTBusCollection;
class VSTBusFilteredValue;
class VSTChannel;
class VstOpBus;

// Which routing a bus value chooses.
enum VSTRoutingKind : int32_t
{
    kRoutingNone = 10000,
    kRoutingAudioInput = 10001,
    kRoutingSend = 10003,
    kRoutingAudioOutput = 10004,
    kRoutingSynthOutput = 10005,
    kRoutingRewireOutput = 10006,
    kRoutingGroupOutput = 10007,
    kRoutingFxOutput = 10008,
    kRoutingGroupInput = 14,
    kRoutingFxInput = 17,
};

// Bus masks of the menus: a set of bus kinds, bit (1 << kind).
constexpr uint32_t kInputBusMask = 0x1000;
constexpr uint32_t kGroupBusMask = 0x4000;
constexpr uint32_t kFxBusMask = 0x20000;
constexpr uint32_t kOutputBusMask = 0x40000;
constexpr uint32_t kSideChainBusMask = 0x80000;
constexpr uint32_t kChannelTapBusMask = 0x100000;

// The value is the tag of the chosen menu item: a bus id, 0 for no bus, kLoopBusId when the
// chosen bus was refused because it would close a feedback loop. The channel is not counted.
// GUI thread only.
class VSTBusValue : public UMenuValue
{
public:
    VORN_DECLARE_CMCLASS(VSTBusValue, UMenuValue)

    static constexpr int32_t kLoopBusId = 10000;
    // Lines of a menu page, and of a menu before children of busses go into submenus.
    static constexpr int32_t kPageLines = 32;

    // Routing kind -1, no channel; the mixer device's bus collection when there is a mixer.
    VSTBusValue();
    VSTBusValue(const VSTBusValue& other);

    CmObject* clone() const override { return new VSTBusValue(*this); }

    // Stores both and resets the value to the routing's default.
    void setKind(int32_t routingKind, VSTChannel* channel);
    int32_t getRoutingKind() const { return routingKind_; }
    VSTChannel* getChannel() const { return channel_; }
    // Called by the channel that goes away while others may still hold the value.
    void forgetChannel() { channel_ = nullptr; }
    // The send slot (0 to 7) a send value chooses for.
    void setSendIndex(int32_t index) { sendIndex_ = index; }
    int32_t getSendIndex() const { return sendIndex_; }

    // Chooses the bus of the id: a bus that would close a loop becomes kLoopBusId and the edit
    // is announced as well; an unchanged id announces nothing.
    void setInt(int32_t id) override;
    using UMenuValue::setInt;
    // Chooses the default bus of the routing (none without one); true.
    bool resetToDefault() override;
    // setInt (0).
    void disconnect() { setInt(0); }
    // The bus of the current id; null for 0 or an unknown id. No reference added.
    VstOpBus* getChosenBus() const;
    // The bus name, "child - owner" for a child bus; "No Bus" for 0, kLoopBusId or an unknown id.
    void toString(String& out) override;
    // The bus id as a 32-bit integer, stored without the loop test or a change message.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    // "Value" = bus id; restore answers true when it is present, without the loop test or a
    // change message.
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

    // Rebuilds the value's own menu (every group in submenus, pages of 32 lines) and updates the
    // range to its tags.
    void buildMenu();
    // Fills the menu with the routing's choices: kind filter -1 for all groups, or one of 14,
    // 17, 18, 19 for that group only; flat: groups in submenus of their own and paging, else
    // everything straight into the menu.
    void buildFilteredMenu(UMenu& menu, int32_t kindFilter, bool flat);
    // The input busses of the channel's width, children of wider busses in submenus.
    void addInputBusItems(UMenu& menu, int32_t width, bool flat);
    // The recording taps (kind 20) of channels of the kind; true when any was added.
    bool addChannelTapItems(UMenu& menu, int32_t channelKind, int32_t width, const char16_t* heading, bool flat);

    // Chooses the bus an older project's routing code names: the low 24 bits an index, the high
    // 8 bits the mode; a code that names no bus chooses the default.
    void resolveRoutingCode(uint32_t code);

    // The view of the sub-value name: "inputBusFlat" of an input value gives a new index proxy
    // (the caller's); the filter names give the value's own filtered value of that filter, made
    // on first request (no reference added); null for any other name, and for an input name
    // asked of an output value or the reverse.
    UValue* getFilteredValue(const char* name);

    // True when routing the channel through the bus would feed the channel with itself; false
    // for a null bus and without processing units.
    bool wouldCloseLoop(VstOpBus* bus) const;

    // The translated heading of a bus mask's group ("Groups", "FX", "Outputs", "Side-chains");
    // null for other masks.
    static const char16_t* headingOf(uint32_t mask);
    // The translated "No Bus".
    static const char16_t* noBusText();

    // The process-wide preference "autoConnectedSend": new sends take the FX bus of their slot.
    static bool isAutoConnectedSend();
    static void setAutoConnectedSend(bool on);
    // Adds the preference under "VST", bound to "VST" / "autoConnectedSend"; false when the
    // manager takes it not.
    static bool addPreference(GPreferenceManager& manager);

protected:
    // The filtered values forget this value, then are released.
    ~VSTBusValue() override;

private:
    using Lines = std::vector<UMenuItem*>;

    int32_t defaultBusId() const;
    // The bus of a routing code for each routing; null when the code names none.
    VstOpBus* resolveInputCode(int32_t index) const;
    VstOpBus* resolveSendCode(int32_t index, int32_t mode) const;
    VstOpBus* resolveOutputCode(int32_t index, int32_t mode) const;
    // Among the output busses alone, the position of the first with more than two children; -1
    // when there is none.
    static int32_t firstSurroundPosition(const VSTBusCollection& busses);
    // The child of a surround bus that speaker number index stands for in the channel-order map.
    static VstOpBus* surroundChild(VstOpBus& bus, int32_t index);
    bool isFxOrOutputChannel() const;
    // The bus is the value's choice: its id is the value, and the value is not the refused-loop mark.
    bool isChosen(const VstOpBus* bus) const;
    // The busses of the mask for every routing but the input; true when any was added.
    bool addBusItems(UMenu& menu, uint32_t mask, bool flat);
    // The group's busses into a submenu titled with its heading (flat) or straight into the menu.
    bool addGroup(UMenu& menu, uint32_t mask, int32_t kindFilter, bool flat);
    // Attaches a filled submenu (one item: that item retitled "heading - title"); false, the
    // submenu released, when it is empty.
    static bool attachSubmenu(UMenu& menu, UMenu* submenu, const char16_t* heading);
    // Hands the lines (one reference each) to the menu, in pages of 32 when flat.
    static void addPaged(UMenu& menu, Lines& lines, const char16_t* heading, bool flat);
    UMenuItem* newBusItem(VstOpBus* bus, bool disabled, bool loop, const char16_t* indent) const;
    void addNoBusItem(UMenu& menu) const;

    VSTChannel* channel_ = nullptr;
    VSTBusCollection* busCollection_ = nullptr;
    int32_t routingKind_ = -1;
    int32_t sendIndex_ = 0;
    std::vector<VSTBusFilteredValue*> filteredValues_;
};

} // namespace vorn
