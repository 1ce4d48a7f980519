#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1251 as the WHATWG Encoding Standard maps it: every one of the 256
// bytes has a character (0x98 is U+0098), so any file reads and writes back to
// the same bytes. glibc's iconv refuses 0x98, hence this table of our own.

bool CanEncodeCp1251(QChar c);
// Whether every character of the text can be stored.
bool CanEncodeCp1251(QStringView text);
// Characters that cannot be stored become '?'; callers refuse them at input.
QByteArray ToCp1251(QStringView text);
QString FromCp1251(QByteArrayView bytes);
