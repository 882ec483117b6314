// Turkish Windows code page 1254, the system's ANSI code page, written out here so that the
// conversion does not depend on which codecs the platform's Qt was built with.
#pragma once

#include <QByteArray>
#include <QString>

namespace common {

QString fromCp1254(const QByteArray& bytes);
// Characters the code page lacks become "?", as Windows' best-fit-free conversion does.
QByteArray toCp1254(const QString& text);
// The text as it comes back after a round trip through code page 1254.
QString roundTripCp1254(const QString& text);

}  // namespace common
