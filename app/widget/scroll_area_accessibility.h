#pragma once

// Scroll areas speak to screen readers through an interface of our own. The toolkit's own one lists
// a scroll area's children as its viewport plus whichever scroll bars are visible at that moment,
// and answers a reader's "child number i" without checking i against that list: a reader that
// counted the children just before a page was covered (its scroll bars hidden) reads past the end
// and the program crashes. Ours lists the same children and checks every index.
void installScrollAreaAccessibility();
