// FMessage, the message with an identifier text and named arguments that objects receive through
// notify; IMessageObject, its interface for components; IMessageReceiver, the receiving side of
// components.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/fattributelist.h"

#include <cstdint>

namespace vorn {

class FStringIDAttribute;

// A message as components see it; results are kResultOk, or kResultFalse for failure or
// absence. Texts answered point into the message and stay valid until the argument changes.
class IMessageObject : public FUnknown
{
public:
    // {9B3554AA-04E9-4449-9034-D05B61F454F0}
    static const FUID& iid();
    // {BA8586DE-FC4A-4737-9BAD-0542C8E6B953}, answered with the same interface.
    static const FUID& secondIid();

    virtual bool isMessageId(const char* identifier) = 0;
    virtual const char* getMessageId() = 0;
    virtual tresult setMessageId(const char* identifier) = 0;
    virtual tresult setInt(const char* name, int64_t value) = 0;
    // Absent: kResultFalse and 0 in value.
    virtual tresult getInt(const char* name, int64_t& value) = 0;
    virtual tresult setFloat(const char* name, double value) = 0;
    virtual tresult getFloat(const char* name, double& value) = 0;
    virtual tresult setString8(const char* name, const char* text) = 0;
    // A 16-bit text is narrowed in place; null when absent or not a text.
    virtual const char* getString8(const char* name) = 0;
    // The message holds a reference of its own; null removes the argument.
    virtual tresult setObject(const char* name, FUnknown* object) = 0;
    // The object of an object or interface argument, without an added reference; else null.
    virtual FUnknown* getObject(const char* name) = 0;
    virtual tresult setString16(const char* name, const char16_t* text) = 0;
    // An 8-bit text is widened in place; null when absent or not a text.
    virtual const char16_t* getString16(const char* name) = 0;
    // The same as setString16 and getString16.
    virtual tresult setString(const char* name, const char16_t* text) = 0;
    virtual const char16_t* getString(const char* name) = 0;
};

// What components implement to receive posted messages; answers the receiver's result.
class IMessageReceiver : public FUnknown
{
public:
    // {47082185-6D5D-4217-928D-E11DB0418A03}
    static const FUID& iid();

    virtual int32_t receive(IMessageObject* message) = 0;
};

// Built on the stack for a call at once, or on the heap to be posted through FMessenger, which
// then owns the reference. The arguments are kept sorted by name; names are compared
// case-sensitively. Not synchronised: one thread at a time (a posted message belongs to the
// messenger until it is delivered).
class FMessage : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(FMessage, CmObject)

    // Null gives the empty identifier.
    explicit FMessage(const char* identifier = nullptr);
    // The identifier and copies of the arguments: owned objects cloned, texts copied.
    FMessage(const FMessage& other);
    FMessage& operator=(const FMessage&) = delete;
    // Public, so that a message can live on the stack; a heap message goes by release.
    ~FMessage() override;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    CmObject* clone() const override { return new FMessage(*this); }
    // The identifier as an archived string, then the stored arguments (pointers left out).
    bool writeBinary(CmStreamContext& archive) const override;
    // Replaces the identifier and the arguments by what writeBinary wrote; false, with the
    // message unchanged, for a damaged record.
    bool readBinary(CmStreamContext& archive) override;

    // The message's interface table; it shares the message's reference count.
    IMessageObject* getMessageObject() { return &face_; }

    // Case-sensitive; a null text is false.
    bool isId(const char* identifier) const;
    const FString& getId() const { return identifier_; }
    void setId(const char* identifier);

    // The setters replace the value of an argument of that name, whatever its kind.
    void setInt(const char* name, int64_t value);
    // The integer, a text read as a decimal number; 0 when absent or of another kind.
    int64_t getInt(const char* name) const;
    void setFloat(const char* name, double value);
    // The double, a text read as a number; 0 when absent or of another kind.
    double getFloat(const char* name) const;
    // Stores a copy; a null text removes the argument.
    void setString(const char* name, const char16_t* text);
    // Widens an 8-bit text in place; null when absent or not a text.
    const char16_t* getString16(const char* name) const;
    // Owned: the message takes over the caller's reference and releases it with the argument
    // (at once for a null name); else the message only points at the object, which the caller
    // keeps alive. A null object removes the argument.
    void setObject(const char* name, CmObject* object, bool owned);
    // The object of an object argument, or of an interface argument that is a CmObject; no
    // reference added; null otherwise.
    CmObject* getObject(const char* name) const;
    // A plain pointer, never freed and never stored.
    void setPointer(const char* name, void* pointer);
    // Null when absent or not a pointer.
    void* getPointer(const char* name) const;
    bool hasAttribute(const char* name) const;
    // False when absent.
    bool removeAttribute(const char* name);

    // The argument list, for walks over all arguments.
    const FAttributeList& getArguments() const { return arguments_; }

private:
    class Face final : public IMessageObject
    {
    public:
        explicit Face(FMessage& owner) : owner_(owner) {}
        tresult queryInterface(const uint8_t* iid, void** obj) override { return owner_.queryInterface(iid, obj); }
        uint32_t addRef() override { return owner_.addRef(); }
        uint32_t release() override { return owner_.release(); }
        bool isMessageId(const char* identifier) override { return owner_.isId(identifier); }
        const char* getMessageId() override { return owner_.identifier_.text8(); }
        tresult setMessageId(const char* identifier) override;
        tresult setInt(const char* name, int64_t value) override;
        tresult getInt(const char* name, int64_t& value) override;
        tresult setFloat(const char* name, double value) override;
        tresult getFloat(const char* name, double& value) override;
        tresult setString8(const char* name, const char* text) override;
        const char* getString8(const char* name) override;
        tresult setObject(const char* name, FUnknown* object) override;
        FUnknown* getObject(const char* name) override;
        tresult setString16(const char* name, const char16_t* text) override;
        const char16_t* getString16(const char* name) override;
        tresult setString(const char* name, const char16_t* text) override { return setString16(name, text); }
        const char16_t* getString(const char* name) override { return getString16(name); }

    private:
        FMessage& owner_;
    };

    static FUnknown* createFace();
    static MetaClass faceClass;
    static MetaClass secondFaceClass;

    // The argument of the name, or null; the kind is not looked at.
    FStringIDAttribute* find(const char* name) const;

    FString identifier_;
    FAttributeList arguments_;
    Face face_{*this};
};

} // namespace vorn
