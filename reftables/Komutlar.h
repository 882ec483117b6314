// The four commands that bring the reference tables up to date from the delivered files:
// one table chosen from the list, all tables, the tables of the latest delivery, and the bulk
// import that also fills a new database. Each reports through the Modul's Pencere only.
#pragma once

#include "reftables/Katalog.h"

#include <QString>

class Modul;

namespace reftables {

// Runs one catalogue entry: its pre-steps, then its import.
void GirisiCalistir(Modul& modul, const KatalogGirisi& giris);
// True when the entry's table exists and, only then, its data file is in Tablolar.
bool VarlikTesti(Modul& modul, const KatalogGirisi& giris);

// " Tek Tablo Güncelle": caption and position are ComboBox1's text and index.
void TekTabloGuncelle(Modul& modul, const QString& caption, int position);
// "Tüm Tabloları Güncelle".
void TumTablolariGuncelle(Modul& modul);
// "En Son Değişen Tabloları Güncelle"; asks the application to end under DEGISENKAPAT.
void DegisenTablolariGuncelle(Modul& modul);
// "&Aktar": the bulk sequence with the progress bar at 0..39.
void TopluAktar(Modul& modul);

}  // namespace reftables
