// The catalogue of reference tables: for every table its caption in the single-table list,
// its data file and field layout, and its place in each multi-table command. Fixed data of
// the tool, held as one plain table in Katalog.cpp; nothing reads it from a file.
#pragma once

#include "reftables/Aktarim.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace reftables {

enum class GirisTuru {
    Aktarim,  // an import with the entry's arguments
    Kosullu,  // imported only when its table and its data file are both there
    Tarife,   // the tariff update instead of an import
};

// The commands that walk the catalogue.
enum class KatalogKomutu { Tek, Hepsi, Degisen, Yigin };

// One slot as the table in code writes it.
struct DilimTanimi {
    bool Alan = false;
    const char16_t* FieldName = u"";
    int Bas = 0;
    int Boy = 0;
};

// One row of the catalogue. A place of 0 means the command does not import the table;
// yigin2 is a second place in the bulk sequence (only GENELSEKRETERLIKLER has one).
struct KatalogSatiri {
    int sira;  // list position, -1 for the entry without a caption
    const char16_t* baslik;
    GirisTuru tur;
    const char16_t* tablo;
    const char16_t* dosya;
    bool Buyut;
    int hepsi;
    int degisen;
    int yigin;
    int yigin2;
    DilimTanimi dilimler[5];
};

// A command's deviation from a row: another data file, or other slots, for one table.
struct KatalogSapmasi {
    const char16_t* tablo;
    KatalogKomutu komut;
    const char16_t* dosya;    // nullptr: the row's file
    DilimTanimi dilimler[5];  // slot 1 without a column: the row's slots
};

// A column change run immediately before every import of a table (KolonDegistir arguments).
struct OnAdim {
    const char16_t* onceTablo;  // the table whose import it precedes
    const char16_t* tablo;
    const char16_t* kolon;
    quint16 eskiBoy;
    quint16 yeniBoy;
    const char16_t* bosluk;
    bool anahtariYenile;
    const char16_t* anahtarAdi;
};

// An entry as a command runs it, with that command's deviations applied.
struct KatalogGirisi {
    int sira = -1;
    QString baslik;
    GirisTuru tur = GirisTuru::Aktarim;
    QString TableName;
    QString DosyaAdi;
    AlanDilimleri alanlar;
    bool Buyut = false;
};

class TabloKatalogu {
public:
    // The captions of the single-table list, positions 0 to 61.
    static QStringList basliklar();
    // The entry at a list position as the single-table command runs it; nothing outside 0..61.
    static std::optional<KatalogGirisi> giris(int sira);
    // The entries a multi-table command imports, in its order (Hepsi, Degisen or Yigin).
    static QList<KatalogGirisi> dizi(KatalogKomutu komut);
    // Column changes to run before every import of the table, in order.
    static QList<OnAdim> onAdimlar(const QString& tablo);

    static std::span<const KatalogSatiri> satirlar();
    static std::span<const KatalogSapmasi> sapmalar();
};

}  // namespace reftables
