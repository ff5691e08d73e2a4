#include "resources/leaftally_icon.h"

#include "resources/leaftally_icon_data.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <cstddef>

namespace
{

void AddPngIcon(wxIconBundle& icons, const unsigned char* png, std::size_t size)
{
    // Decode with a handler of our own rather than through wxImage's list of
    // registered handlers, which stays empty until wxInitAllImageHandlers()
    // has run (wxBitmap::NewFromPNGData goes through that list as well).
    wxMemoryInputStream stream(png, size);
    wxPNGHandler decoder;
    wxImage image;
    if (!decoder.LoadFile(&image, stream, false) || !image.IsOk())
    {
        return;
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    icons.AddIcon(icon);
}

} // namespace

wxIconBundle LoadLeafTallyIcons()
{
    wxIconBundle icons;
    AddPngIcon(icons, kLeafTallyIcon16, kLeafTallyIcon16Size);
    AddPngIcon(icons, kLeafTallyIcon32, kLeafTallyIcon32Size);
    AddPngIcon(icons, kLeafTallyIcon48, kLeafTallyIcon48Size);
    AddPngIcon(icons, kLeafTallyIcon64, kLeafTallyIcon64Size);
    AddPngIcon(icons, kLeafTallyIcon128, kLeafTallyIcon128Size);
    return icons;
}
