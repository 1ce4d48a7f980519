#pragma once

#include <QByteArrayView>

// The ICC profile of the PDF's output intent: `Gray.icc` from Debian's
// icc-profiles-free 2.0.1 (Kai-Uwe Behrmann; zlib licence, see
// pdf/Gray.icc.license), taken into the program when it is built. A version
// 2 gray profile of 420 bytes: the sheets are black on white, DeviceGray
// throughout, and PDF/A-1 takes profiles up to version 2 only.
QByteArrayView OutputProfile();
