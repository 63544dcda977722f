// The identifiers of the component controller interfaces.
#include "gui/app/iplugcontroller.h"

namespace vorn {

const FUID& IPlugController::iid()
{
    static const FUID id = FUID::fromInts(0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);
    return id;
}

const FUID& IPlugController2::iid()
{
    static const FUID id = FUID::fromInts(0x4C9BD1A4, 0x68FB4D77, 0x8DEDCCF9, 0x4F01415D);
    return id;
}

const FUID& IPlugController3::iid()
{
    static const FUID id = FUID::fromInts(0xE9E38A1D, 0xBFA84FBF, 0xA35B5F00, 0x907B66E1);
    return id;
}

const FUID& IPlugCommandTarget::iid()
{
    static const FUID id = FUID::fromInts(0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711);
    return id;
}

const FUID& IPlugApplyTarget::iid()
{
    static const FUID id = FUID::fromInts(0x4E1CA221, 0x835F4145, 0xAA605EE8, 0x1C07BE14);
    return id;
}

const FUID& IPlugViewFactory::iid()
{
    static const FUID id = FUID::fromInts(0x5DB44BA4, 0xF1F741D5, 0xBD3121B9, 0x58BA994B);
    return id;
}

const FUID& IPlugViewFactory2::iid()
{
    static const FUID id = FUID::fromInts(0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116);
    return id;
}

const FUID& IPlugSkinProvider::iid()
{
    static const FUID id = FUID::fromInts(0x0466B783, 0xA08611D5, 0xBECC00A0, 0xC9A636BC);
    return id;
}

const FUID& IPlugEditorProvider::iid()
{
    static const FUID id = FUID::fromInts(0xBB0E69FE, 0x9D7242C8, 0xB875F92A, 0xBE66FAAA);
    return id;
}

const FUID& IPlugResources::iid()
{
    static const FUID id = FUID::fromInts(0x4B99140E, 0x67E44D4C, 0xA93F8F4F, 0xCEE79F70);
    return id;
}

const FUID& IPlugParameterNotifier::iid()
{
    static const FUID id = FUID::fromInts(0x6A1937C8, 0x5B9B4C5F, 0xBAA6082C, 0xEEAB330F);
    return id;
}

const FUID& IPlugParameterOptions::iid()
{
    static const FUID id = FUID::fromInts(0xAF872C18, 0x62314AFF, 0xB5865060, 0x90323835);
    return id;
}

const FUID& IPlugViewDescription::iid()
{
    static const FUID id = FUID::fromInts(0xA06AB933, 0xE27C4279, 0xA90D7BCB, 0x0CB10074);
    return id;
}

} // namespace vorn
