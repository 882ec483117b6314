// The tariff table GTIP2002 and the legislation table RESMIGAZETE: their layout as data, and
// GTIP2002Olustur, which creates what is missing and never touches what exists (rows,
// columns, types). Filling them is Guncelle.cpp's and Mevzuat.cpp's business.
#pragma once

#include <QList>
#include <QString>

class Modul;

namespace tariff {

struct Kolon {
    QString ad;
    QString tip;  // SQL text: "varchar(40)", "smallint"
};

// The 256 columns of the creation statement, in order (GTIP first).
QList<Kolon> bildirilenKolonlar();
// The 187 KolonEkle calls, in order (all "null").
QList<Kolon> eklenenKolonlar();
// The 273 columns of the current layout in the order a freshly created table has them.
QList<Kolon> guncelKolonlar();

// The two guarded creation batches, as sent.
QString GTIP2002Metni();
QString RESMIGAZETEMetni();

// Both tables exist afterwards and GTIP2002 has every column of the current layout.
// Nothing is caught: a refused statement ends the caller, what was added before stays.
void GTIP2002Olustur(Modul& modul);

}  // namespace tariff
