#pragma once

#include <wx/string.h>

class wxDir;
class wxDirTraverserCounter;

// Walks every file and subfolder below `folder`, hidden ones included, with
// `counter`, reusing `dir` for the listing. An empty folder name walks nothing
// (rather than some default folder), and so does a folder that cannot be
// listed; neither is an error of ours, and no assertion can fire. Returns
// whether the folder could be listed. The counter's pass must have been set
// up with BeginPass() first.
bool WalkTree(wxDir& dir, const wxString& folder, wxDirTraverserCounter& counter);
