#pragma once

#include <wx/app.h>

// The application object: creates the main window and hands over to the
// event loop. The command line is ignored on purpose.
class MyApp : public wxApp
{
public:
    bool OnInit() override;
};
