// The tidy-up of the port tag sections: a connection whose tags are all blank keeps no section.
// Core, so that the window and the fuzz target run the same rule.
#pragma once

class TProfileFile;

// Erases every section whose name holds "Tag of" and whose values are all blank (or that has
// none). Does not flush.
void PruneTagSections(TProfileFile &file);
