// The data file encryption tool: turns a plain data file of Tablolar/Acik into the scrambled
// file that the import engine reads, in Tablolar and in the client product's copy of it. The
// line and file work is cipher's; this is the command around it.
#pragma once

#include <QString>

class Modul;

namespace reftables {

// Scrambles Tablolar/Acik/DosyaAdi under the data-file key and writes it to Tablolar/DosyaAdi,
// then to Velkora.exe/Tablolar/DosyaAdi, then logs "<DosyaAdi> çevrimi tamamlandı". Names
// are matched without regard to ASCII letter case. A name that is not a bare file name (a
// folder part, "..", a separator) is refused before anything is read. Errors
// (common::FileError) reach the caller: a missing input writes nothing; a missing second
// folder stops after the first write, without the log line.
void DosyaSifrele(Modul& modul, const QString& DosyaAdi);

// "Dosya Sifrele": clears the log, then DosyaSifrele of "BelgeKodlari.txt" and of
// "Gumrukler.txt"; an error on the first leaves the second unconverted.
void VeriDosyalariniSifrele(Modul& modul);

}  // namespace reftables
