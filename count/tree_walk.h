#pragma once

#include <wx/string.h>

class wxDirTraverser;

// Walks every file and subfolder below `folder`, hidden ones included, with
// `sink`, the way wxDir::Traverse() does: in each folder the subfolders
// first (links to folders included), each one depth-first, then the other
// entries, both in the order the file system lists them; OnDir() decides
// whether a subfolder is entered, OnOpenError() what happens to one that
// cannot be listed, and wxDIR_STOP from any of them ends the whole walk.
//
// Unlike wxDir it lists each folder once and takes the entries' types from
// the listing, where wxDir lists every folder twice and asks the file system
// for the type of every entry in both listings: four system calls per file
// and pass that the count does not need.
//
// An empty folder name walks nothing (rather than some default folder), and
// so does a folder that cannot be listed; neither is an error of ours, and no
// assertion can fire. Returns whether the folder could be listed.
bool WalkTree(const wxString& folder, wxDirTraverser& sink);
