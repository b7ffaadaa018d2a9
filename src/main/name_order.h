#pragma once

class QCollator;

// The order of file names in the window's lists: the locale's collation, one for every list, so
// that the group list sorted by name and a group's member list agree.
const QCollator& NameCollator();
