// Large pages for the heap. The analysis of a configuration builds a tree of some hundreds of MB
// out of many small blocks; with the usual 4 KiB pages each page is faulted in on its first touch,
// which costs a large part of a first load. glibc backs its heap with transparent huge pages when
// told so before the process starts (the tunable glibc.malloc.hugetlb=1), so the program starts
// itself once more with it set, where the system gives huge pages only on request.
#pragma once

namespace kovra {

// Called first in main: may start the program again (same process, same arguments) and then
// does not return. On the second start it puts back the environment the program was started
// with, so that the programs it runs do not inherit the setting. Does nothing when the system
// gives huge pages to every process anyway or never, when the setting was given already, under
// a memory checker that replaces the allocator, or when the program file cannot be started.
void StartWithLargeHeapPages(char** argv);

}  // namespace kovra
