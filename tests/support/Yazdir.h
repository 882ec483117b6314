// Readable QString values in failure messages (QStringList elements included), for every
// test program that includes it.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
