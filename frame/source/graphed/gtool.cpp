// GTool: the default finishing of a gesture.
#include "graphed/gtool.h"

#include "graphed/gmanipulator.h"

namespace vorn {

bool GTool::finishManipulation(GManipulator* manipulator)
{
    return manipulator && manipulator->finish();
}

} // namespace vorn
