// Text routines of the import: cutting a field out of a fixed-width line, the Turkish upper
// case of stored names and the Turkish ordering key. Pure functions; nothing here touches the
// database or the window.
#pragma once

#include <QString>

namespace reftables {

// The length that means "to the end of the line".
inline constexpr int kSatirSonu = 99999;

// The field of Satir from column Bas (counted from 1) with Uzunluk characters, kSatirSonu
// meaning the rest of the line; a cut past the end stops there, a start beyond it gives "".
// Every character with code 32 or below is trimmed from both ends.
QString Bilgi(int Bas, int Uzunluk, const QString& Satir);

// Turkish upper case: i->İ, ı->I, ç ğ ö ş ü -> Ç Ğ Ö Ş Ü, other a..z -> A..Z, rest unchanged.
QString BuyuKHarf(const QString& GelenStr);

// A key whose characters, stored in code page 1254, compare in Turkish alphabet order
// without regard to case; apostrophe, comma and full stop sort just before A.
QString TurkceSiraAnahtari(const QString& text);

// Trimmed of characters with code 32 or below at both ends (blank-line test, field trim).
QString kirp(const QString& text);

}  // namespace reftables
