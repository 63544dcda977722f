// The object stack and queue: class records and copies.
#include "collect/cmstack.h"

#include "base/classfactory.h"

#include <new>

namespace vorn {

namespace {

FUnknown* createStack() { return new CmStack; }
FUnknown* createQueue() { return new CmQueue; }

} // namespace

MetaClass CmStack::metaClass("CmStack", &createStack, nullptr, &CmLinkedList::metaClass);
MetaClass CmQueue::metaClass("CmQueue", &createQueue, nullptr, &CmLinkedList::metaClass);

CmObject* CmStack::clone() const { return new (std::nothrow) CmStack(*this); }

CmObject* CmQueue::clone() const { return new (std::nothrow) CmQueue(*this); }

} // namespace vorn
