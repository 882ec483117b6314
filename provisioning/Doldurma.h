// The initial population of a new database: everything delivered goes in, then the client
// executable. The steps of the other command folders are reached through the Modul's hooks.
#pragma once

class Modul;

namespace provisioning {

// The warning line, the bulk import, the tariff update (asking its own question), the
// supplementary information, every text template, ExeLoad and the closing "İŞLEM TAMAM: "
// line. An error ends the sequence where it happens; what earlier steps stored stays.
// ilkAdim: the set-up record's step to begin with (1, the bulk import, for a new database; a
// later one to finish an interrupted creation). Each step is recorded before it runs; the
// record says finished only when no step reported a failure.
void VeritabaniniDoldur(Modul& modul, int ilkAdim = 1);

// Stores Kavan.Exe from the tool's folder into the first ACTIVKEY row (a new row when the table
// is empty): its bytes, its size and its last-write time at two-second resolution. Without the
// file nothing is written and nothing logged.
void ExeLoad(Modul& modul);

}  // namespace provisioning
