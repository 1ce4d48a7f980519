// Application sheets 1 and 2 and the certificate request are laid out in their
// own files as they are built; until then their pages print blank.
#include "Sheets.h"

void DrawApplicationSheet1(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &) {}
void DrawApplicationSheet2(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &) {}
void DrawRequestPages(DrawDevice &, const PageScale &, const ApplicantRecord &, const Clock &) {}
