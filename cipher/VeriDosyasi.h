// Producing a delivered data file from its plain source: every non-blank line scrambled whole
// under the data-file key, written as the tool writes text files. Only files and text here;
// the command that names the folders and reports to the log is reftables' DosyaSifrele.
#pragma once

#include <QString>
#include <QStringList>

namespace cipher {

// The scrambled form of a plain data file: each line that holds more than spaces and control
// characters (code 32 or below), whole and untrimmed, through MetinSifrele in the encrypt
// direction under anahtar, in the input's order; blank lines are left out.
QStringList veriSatirlariSifrele(const QStringList& duzSatirlar, const QString& anahtar);

// True for a bare file name: not empty, not "." or "..", and free of "/", "\", ":" and
// control characters, so that joined to a folder it names a file directly inside it.
bool yalinDosyaAdi(const QString& ad);

// Reads kaynak (code page 1254 unless a byte-order mark says otherwise), scrambles it with
// veriSatirlariSifrele and writes the result to each of hedefler in turn, replacing what is
// there (code page 1254, CR LF after every line, no byte-order mark). Throws common::FileError
// when kaynak cannot be read (nothing written) or a target's folder is missing or the write
// fails (the targets before it stay written, the ones after it are not touched).
void veriDosyasiSifrele(const QString& kaynak, const QStringList& hedefler, const QString& anahtar);

}  // namespace cipher
