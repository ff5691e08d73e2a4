#include "count/tree_walk.h"

#include <wx/dir.h>

#include "count/dir_traverser_counter.h"

bool WalkTree(wxDir& dir, const wxString& folder, wxDirTraverserCounter& counter)
{
    // wxDir asserts on an empty name, and Traverse() asserts on a folder that
    // did not open, so both are settled here.
    if (folder.empty() || !dir.Open(folder))
        return false;
    dir.Traverse(counter, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    return true;
}
