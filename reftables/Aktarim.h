// The fixed-width import engine: one scrambled data file from Tablolar into one table, as an
// upsert by key with soft deletion (rows missing from the file stay, marked IPTAL = 1). The
// catalogue holds the arguments for every table; the update commands call this with them.
#pragma once

#include <QString>
#include <array>

class Modul;

namespace reftables {

// One field slot: whether it is written, its column, its first character (from 1) and its
// length (kSatirSonu: to the end of the line). Slot 1 is the key.
struct AlanDilimi {
    bool Alan = false;
    QString FieldName;
    int Bas = 0;
    int Boy = 0;
};

using AlanDilimleri = std::array<AlanDilimi, 5>;

// Imports Tablolar/DosyaAdi into TableName. The schema step for the file runs first (also
// when the file is missing), then the file is read and the log gets "<table> tablosu verileri
// işleniyor...". The data phase (cancel marks, every row) runs in one transaction on KavanDB:
// any failure rolls it back, leaving the table as it was, and the error (db::DbError,
// common::FileError) reaches the caller. TrklanacakAlanAdi names a column whose Turkish
// ordering key goes into that name + "TRK"; Buyut stores slots 2 to 5 in Turkish upper case.
void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName, const AlanDilimleri& alanlar,
                const QString& TrklanacakAlanAdi, bool Buyut);

// The same with the slots written out one by one.
void DosyaAktar(Modul& modul, const QString& DosyaAdi, const QString& TableName, bool Alan1, const QString& FieldName1,
                int Bas1, int Boy1, bool Alan2, const QString& FieldName2, int Bas2, int Boy2, bool Alan3,
                const QString& FieldName3, int Bas3, int Boy3, bool Alan4, const QString& FieldName4, int Bas4,
                int Boy4, bool Alan5, const QString& FieldName5, int Bas5, int Boy5, const QString& TrklanacakAlanAdi,
                bool Buyut);

}  // namespace reftables
