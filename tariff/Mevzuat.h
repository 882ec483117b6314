// The legislation document store: one delivered document file into RESMIGAZETE under a fixed
// title, a PDF as base64 text in MIME lines, any other file as its text lines. The tariff
// update calls it once per document; the list of documents lives in Guncelle.cpp.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Modul;

namespace tariff {

// Base64 (RFC 4648 alphabet, "=" padding) with CR LF after every 76th character, also after
// the last one; a final partial line has no line break.
QByteArray Base64Yap(QByteArrayView bytes);
// Base64Yap of a whole file at a full path; throws common::FileError when it cannot be read.
QByteArray DosyaBase64(const QString& path);

// Logs Mesaj, stores the file Tablolar/Dosya in the row titled Baslik (created when there is
// none, RESMIGAZETEID kept otherwise), then moves the progress bar to ProgressBarPos.
// SifreCoz decrypts every line of a text document with the legislation key.
void MevzuatYukle(Modul& modul, const QString& Mesaj, const QString& Baslik, const QString& Dosya, int ProgressBarPos,
                  bool SifreCoz);

}  // namespace tariff
