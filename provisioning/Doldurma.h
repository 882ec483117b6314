// The initial population of a new database: everything delivered goes in, then the client
// executable. The steps of the other command folders are reached through the Modul's hooks.
#pragma once

class Modul;

namespace provisioning {

// The warning line, the bulk import, the tariff update (asking its own question), the
// supplementary information, every text template, ExeLoad and the closing "İŞLEM TAMAM: "
// line. An error ends the sequence where it happens; what earlier steps stored stays.
void VeritabaniniDoldur(Modul& modul);

// Stores Kavan.Exe from the tool's folder into the first ACTIVKEY row (a new row when the table
// is empty): its bytes, its size and its last-write time at two-second resolution. Without the
// file nothing is written and nothing logged.
void ExeLoad(Modul& modul);

}  // namespace provisioning
