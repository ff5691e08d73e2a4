#include "resources/leaftally_icon.h"

#include <wx/app.h>
#include <wx/msw/private.h>

wxIconBundle LoadLeafTallyIcons()
{
    // The icon group "LeafTallyIcon" of resources/leaftally.rc, every size
    // it holds, from the program's own resources.
    return wxIconBundle("LeafTallyIcon", wxGetInstance());
}
