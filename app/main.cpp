/*
 * Generates the program's entry point, which creates and runs MyApp.
 */
#include "app/leaftally_app.h"

wxIMPLEMENT_APP(MyApp);
