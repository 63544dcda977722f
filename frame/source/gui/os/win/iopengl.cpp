// The identifiers of the OpenGL interfaces.
#include "gui/os/win/iopengl.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IOpenGLContext::iid()
{
    static const FUID id = FUID::fromInts(0x08C8678E, 0xE7994A9F, 0xB5BF2AD5, 0x6094918F);
    return id;
}

const FUID& IPlatformOpenGLContext::iid()
{
    static const FUID id = FUID::fromInts(0x92377B2B, 0xB1EC4008, 0x939BADCE, 0x900A17C7);
    return id;
}

const FUID& IOpenGLWindow::iid()
{
    static const FUID id = FUID::fromInts(0x28901D25, 0xC19949F1, 0x84BDBFDE, 0xE51AC551);
    return id;
}

} // namespace vorn
