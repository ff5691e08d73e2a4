#pragma once

#include <cstddef>

#include "scan/exact_count.h"

// Counts the slides of a presentation from the bytes of its two streams,
// "Current User" and "PowerPoint Document": the current edit named by the CurrentUserAtom, the
// chain of UserEditAtoms behind it (newest first) with their persist directories, the
// DocumentContainer the newest edit names, and in it the SlidePersistAtoms of
// the slide list (the SlideListWithTextContainer of instance 0). Every slide
// has the size the DocumentContainer's DocumentAtom gives (the result's
// `sizes`; unknown when the atom is missing or too short).
//
// Every offset and length is checked against its stream before it is used;
// the edit chain is followed at most once per edit, so a chain that loops
// ends, and each persist directory is read once however many edits name it,
// so the work is linear in the streams' size. Not exact, with the reason, when the streams do not
// hold a presentation, are encrypted or do not hold together. Throws nothing. Either pointer may be
// null when its size is 0.
ExactPageCount CountPptSlidesInStreams(const unsigned char* currentUser,
                                       std::size_t currentUserSize, const unsigned char* document,
                                       std::size_t documentSize);
