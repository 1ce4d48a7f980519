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

// The byte order mark some tools put at the start of a UTF-8 text.
inline constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

// Whether the bytes are text in UTF-8 rather than Windows-1251: they start
// with the byte order mark, or they are valid UTF-8 (no overlong forms, no
// surrogates, nothing beyond U+10FFFF) and hold at least one multi-byte
// sequence. Plain ASCII is the same in both and answers false. Text in
// Windows-1251 is practically never valid UTF-8: its letters are bytes from
// 0xC0 up, which UTF-8 allows only as the first of a sequence, and a letter
// is rarely followed by the punctuation that could continue one.
bool ReadsAsUtf8(QByteArrayView bytes);
