// The fixed-width import engine: one scrambled data file from Tablolar into one table, as an
// upsert by key with soft deletion (rows missing from the file stay, marked IPTAL = 1). The
// catalogue holds the arguments for every table; the update commands call this with them.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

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

// What one file's import changed: the kept log's counts and, for a dry run, the first keys of
// each kind (added and updated in the file's order, newly cancelled in key order).
struct AktarimOzeti {
    QString dosya;
    QString tablo;
    bool dosyaBos = false;  // a file of no bytes: the table was left as it was
    int okunan = 0;
    int eklenen = 0;
    int guncellenen = 0;
    qint64 yeniIptal = 0;
    QStringList eklenenler;
    QStringList guncellenenler;
    QStringList iptaller;
};

// A dry run's ear on the imports. While one lives, every DosyaAktar gathers the first
// kIlkAnahtarlar keys of each kind, hands its summary over when the file is done, and its
// kept-log note says that the change is rolled back. Scopes nest; the tool runs on one thread.
class DenemeGozlemcisi {
public:
    static constexpr int kIlkAnahtarlar = 10;
    explicit DenemeGozlemcisi(std::function<void(const AktarimOzeti&)> bildir);
    ~DenemeGozlemcisi();
    DenemeGozlemcisi(const DenemeGozlemcisi&) = delete;
    DenemeGozlemcisi& operator=(const DenemeGozlemcisi&) = delete;

    // The innermost living one, or nullptr.
    static DenemeGozlemcisi* etkin();
    void bildir(const AktarimOzeti& ozet) const { bildir_(ozet); }

private:
    std::function<void(const AktarimOzeti&)> bildir_;
    DenemeGozlemcisi* onceki_;
};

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
