// The application icon, compiled into the program.
#pragma once

#include <wx/iconbndl.h>

// Returns the application icon at 16, 32, 48, 64 and 128 pixels: on Windows
// the icon group "LeafTallyIcon" of the program's resources, elsewhere decoded
// from the PNG data compiled in, whether or not the wxImage handlers have
// been registered.
wxIconBundle LoadLeafTallyIcons();
