// Quoting what a file or a person supplied inside a message: a bounded excerpt with control
// characters made visible, so that a huge or binary value cannot flood a message box or a log.
#pragma once

#include <QString>

namespace common {

// At most kAlintiSiniri characters of text (then "…" and the full length), with tab, CR, LF
// and other control characters written as \t, \r, \n and \xHH (a backslash stays as it
// is: server names hold one).
inline constexpr int kAlintiSiniri = 200;
QString alinti(const QString& text);

}  // namespace common
