// The schema step of an import: for certain data files the target table is created when
// missing and its columns widened or added before any row is read. Each action is written to
// be harmless when the table already has its current shape, since it runs at every import.
#pragma once

#include <QString>
#include <span>

class Modul;

namespace reftables {

enum class SemaEylemTuru {
    Olustur,           // create the table when missing: guard + create text
    Komut,             // a fixed statement, sent as written
    AnahtarBirak,      // a fixed DROP CONSTRAINT, sent only while the key exists
    Degistir,          // provisioning::KolonDegistir
    Ekle,              // provisioning::KolonEkle
    EkleVarsayilanli,  // provisioning::KolonEkleVarsayilanli
};

// One action of the schema list. Which fields matter depends on the kind:
// Olustur: tablo, metin (create text). Komut: metin. AnahtarBirak: tablo, metin, ek (key name).
// Degistir: tablo, metin (column), eskiBoy, yeniBoy, bosluk, anahtariYenile, ek (key name).
// Ekle / EkleVarsayilanli: tablo, metin (column), tip, bosluk, ek (default value).
struct SemaEylemi {
    int giris;              // number of the entry the action belongs to (1..36)
    const char16_t* dosya;  // data file name as compared: ASCII letters upper-cased
    SemaEylemTuru tur;
    const char16_t* tablo;
    const char16_t* metin;
    const char16_t* tip = u"";
    quint16 eskiBoy = 0;
    quint16 yeniBoy = 0;
    const char16_t* bosluk = u"";
    bool anahtariYenile = false;
    const char16_t* ek = u"";
};

// Every action in the order it is tested.
std::span<const SemaEylemi> semaEylemleri();

// The guard in front of every create text.
QString olusturmaKorumasi(const QString& tablo);

// Runs the actions of every entry whose file name equals DosyaAdi with its ASCII letters
// upper-cased, in order, on the target database. Errors come back as db::DbError.
void SemaAdimi(Modul& modul, const QString& DosyaAdi);

}  // namespace reftables
