// TextDataSource: the interface answer and the text.
#include "gui/os/win/textdatasource.h"

namespace vorn {

tresult TextDataSource::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IDataSource>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

bool TextDataSource::getText(String& out)
{
    out.append(text_);
    return true;
}

} // namespace vorn
