// Paths of the tool: its folder and delivered files matched without regard to ASCII case.
#pragma once

#include <QString>

namespace common {

// The folder with a trailing "/" (Qt's separator, valid on every platform).
QString withTrailingSeparator(const QString& folder);
// ASCII letters upper-cased, everything else unchanged ("ulkeler.txt" -> "ULKELER.TXT").
QString asciiUpper(const QString& text);
// folder/name when it exists; otherwise the entry of folder whose name equals name after
// upper-casing ASCII letters; otherwise folder/name (so that a read reports it missing).
QString findFileIgnoringCase(const QString& folder, const QString& name);

}  // namespace common
