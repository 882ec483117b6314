// The free-format text templates: RTF files from Tablolar stored in YAZILAR, one row each,
// named after the file.
#pragma once

#include <QString>

class Modul;

namespace texts {

// The template name of a file: no folder, the last extension removed with its dot.
QString SablonAdi(const QString& path);

// Every ".rtf" entry of Tablolar (folders and hidden files included, as the listing gives them)
// as a new row; then "Serbest format yazıları yüklendi...". Does not create YAZILAR. An entry
// that cannot be read ends the load with its error; rows posted before it stay.
void SerbestYaziYukle(Modul& modul);

// The population's template step, safe to run again after it was interrupted: the rows named
// like a template of Tablolar go first (the identity set back to the highest remaining row, so
// that the rows come out as in one uninterrupted run), then SerbestYaziYukle.
void SerbestYazilariYenile(Modul& modul);

// "Tüm Serbest Format Yazılarını Yükle" (Button10Click): asks, then SerbestYaziYukle.
void TumSerbestYazilariYukle(Modul& modul);

// "Serbest Yazı Yükle" (SerbestYazYkle1Click): the files chosen in the dialog, each replacing
// the first template of the same name (letter case included) after asking, or as a new row.
void SecilenSerbestYazilariYukle(Modul& modul);

}  // namespace texts
