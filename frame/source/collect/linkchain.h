// The walks along a chain of links that the linked lists share: a chain starts at its head and
// goes on by each link's next until null; Walk says how to step and what object a link holds.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// Walk for lists whose nodes hold their object: node->next and node->item.
struct NodeWalk
{
    template <class Node>
    static Node* next(const Node* node)
    {
        return node->next;
    }
    template <class Node>
    static CmObject* item(const Node* node)
    {
        return node->item;
    }
};

// Walk for intrusive lists, whose links are the objects: link->getNext().
struct LinkWalk
{
    template <class Link>
    static Link* next(const Link* link)
    {
        return link->getNext();
    }
    template <class Link>
    static CmObject* item(Link* link)
    {
        return link;
    }
};

// The first link whose object is equal to the key (CmObject::isEqual); null for a null key.
template <class Walk, class Link>
Link* findEqualLink(Link* head, const CmObject* key)
{
    if (!key)
        return nullptr;
    for (Link* link = head; link; link = Walk::next(link))
        if (Walk::item(link)->isEqual(key))
            return link;
    return nullptr;
}

// How many objects of the chain are equal to the key; 0 for a null key.
template <class Walk, class Link>
int32_t countEqualLinks(Link* head, const CmObject* key)
{
    if (!key)
        return 0;
    int32_t equal = 0;
    for (Link* link = head; link; link = Walk::next(link))
        if (Walk::item(link)->isEqual(key))
            ++equal;
    return equal;
}

// The index of the first object equal to the key; -1 for none or a null key.
template <class Walk, class Link>
int32_t indexOfEqualLink(Link* head, const CmObject* key)
{
    if (!key)
        return -1;
    int32_t index = 0;
    for (Link* link = head; link; link = Walk::next(link), ++index)
        if (Walk::item(link)->isEqual(key))
            return index;
    return -1;
}

// The index of the object itself (compared by address); -1 for none or null.
template <class Walk, class Link>
int32_t indexOfObjectLink(Link* head, const CmObject* object)
{
    if (!object)
        return -1;
    int32_t index = 0;
    for (Link* link = head; link; link = Walk::next(link), ++index)
        if (Walk::item(link) == object)
            return index;
    return -1;
}

} // namespace vorn
