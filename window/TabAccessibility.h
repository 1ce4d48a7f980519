#pragma once

// The row of tabs as a screen reader sees it. Qt's own interface reports the
// current tab as focused at all times, so while the clerk types in a field
// the reader hears both the field and the tab as focused. Ours says
// "selected" for the current tab and "focused" only while the tab row itself
// has the keyboard focus.
//
// Installs the interface for every QTabBar of the program; safe to call more
// than once.
void InstallTabAccessibility();
