// A test helper: what an X server holds for its clients, counted by the X-Resource extension.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <map>
#include <sstream>
#include <string>

namespace vorn {

// The resources of every client of the server but the asking connection's own, by the name of
// their type ("WINDOW", "PIXMAP", "GC", "CURSOR", "COLORMAP", ...), with the bytes of the
// clients' pixmaps under "pixmap bytes". Empty where the server has no X-Resource extension.
class XClientResources
{
public:
    static bool isAvailable(Display* asking)
    {
        int events = 0, errors = 0;
        return XResQueryExtension(asking, &events, &errors);
    }

    // Only the client that made the resource, where one is given (any window, pixmap, ... of it):
    // a server other programs use as well.
    static std::map<std::string, long> count(Display* asking, XID ofClient = 0)
    {
        std::map<std::string, long> counts;
        if (!isAvailable(asking))
            return counts;
        XSync(asking, False);
        // An id of the asking connection's range names its own client.
        const XID own = XAllocID(asking);
        int clientCount = 0;
        XResClient* clients = nullptr;
        if (!XResQueryClients(asking, &clientCount, &clients))
            return counts;
        for (int i = 0; i < clientCount; ++i) {
            const XResClient& client = clients[i];
            if ((own & ~client.resource_mask) == client.resource_base ||
                (ofClient && (ofClient & ~client.resource_mask) != client.resource_base))
                continue;
            int typeCount = 0;
            XResType* types = nullptr;
            if (XResQueryClientResources(asking, client.resource_base, &typeCount, &types)) {
                for (int t = 0; t < typeCount; ++t)
                    if (char* name = XGetAtomName(asking, types[t].resource_type)) {
                        counts[name] += long(types[t].count);
                        XFree(name);
                    }
                XFree(types);
            }
            unsigned long bytes = 0;
            if (XResQueryClientPixmapBytes(asking, client.resource_base, &bytes))
                counts["pixmap bytes"] += long(bytes);
        }
        XFree(clients);
        return counts;
    }

    // The counts as one line, for a failure's message.
    static std::string describe(const std::map<std::string, long>& counts)
    {
        std::ostringstream out;
        for (const auto& entry : counts)
            out << entry.first << "=" << entry.second << " ";
        return out.str();
    }
};

} // namespace vorn
