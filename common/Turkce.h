// Turkish letter case for data (never the C library's locale-dependent functions).
#pragma once

#include <QString>

namespace common {

// i->İ, ı->I, ç ğ ö ş ü -> Ç Ğ Ö Ş Ü, other a..z to ASCII capitals, everything else unchanged.
QString turkceBuyukHarf(const QString& text);

}  // namespace common
