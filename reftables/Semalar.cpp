// The schema list and its runner. The list is kept as one table in the order the actions are
// tested, so that it can be read against the delivered table layouts line by line; the create
// texts are sent character for character, odd spacing included, as older databases got them.
#include "reftables/Semalar.h"

#include "core/Modul.h"
#include "common/Paths.h"
#include "provisioning/Kolonlar.h"

namespace reftables {

namespace {

using enum SemaEylemTuru;

// clang-format off
const SemaEylemi kSemaEylemleri[] = {
    { 1, u"2047B_KDVISTISNALARILISTESI.TXT",  Olustur,          u"KDVISTISNALARI",           u"create table [dbo].[KDVISTISNALARI] (KODU varchar(4) not null,ADI varchar(255) null,IPTAL bit null,constraint PK_KDVISTISNALARI primary key (KODU))"},
    { 2, u"ILKODLARI.TXT",                    Olustur,          u"ILKODLARI",                u"create table [dbo].[ILKODLARI] (KODU varchar(3) not null,ADI varchar(30) null,IPTAL bit null,constraint PK_ILKODLARI primary key (KODU))"},
    { 3, u"MARS_VASITACINSLERI.TXT",          Olustur,          u"MARS_VASITACINSLERI",      u"create table [dbo].[MARS_VASITACINSLERI] (KODU varchar(1) not null,ADI varchar(24) null,IPTAL bit null,constraint PK_MARS_VASITACINSLERI primary key (KODU))"},
    { 4, u"MARS_DOVIZCINSLERI.TXT",           Olustur,          u"MARS_DOVIZCINSLERI",       u"create table [dbo].[MARS_DOVIZCINSLERI] (KODU varchar(3) not null,ADI varchar(60) null,IPTAL bit null,constraint PK_MARS_DOVIZCINSLERI primary key (KODU))"},
    { 5, u"ARDIYEHESAPLINK.TXT",              Olustur,          u"ARDIYEHESAPLINK",          u"create table [dbo].[ARDIYEHESAPLINK] (KODU varchar(4) not null,ADI varchar(40) null,TURU varchar(1) null,LINK varchar(255) null,DOSYA image null,IPTAL bit null,constraint PK_ARDIYEHESAPLINK primary key (KODU))"},
    { 6, u"OZELIZINLER.TXT",                  Olustur,          u"OZELIZINLER",              u"create table [dbo].[OZELIZINLER] (KODU varchar(4) not null,ADI varchar(80) null,GUMRUKKODU varchar(6) null,IPTAL bit null,constraint PK_OZELIZINLER primary key (KODU))"},
    { 7, u"STMILKODLARI.TXT",                 Olustur,          u"STMILKODLARI",             u"create table [dbo].[STMILKODLARI] (KODU varchar(24) not null,GUMRUKKODU varchar(6) null,ADI varchar(35) null,IPTAL bit null,constraint PK_STMILKODLARI primary key (KODU))"},
    { 8, u"MUAFIYETKODLARI.TXT",              Degistir,         u"MUAFIYETLER",              u"KODU", u"", 6, 7, u"NOT NULL", true, u"PK_MUAFIYETLER"},
    { 8, u"MUAFIYETKODLARI.TXT",              Degistir,         u"MUAFIYETLER",              u"KODU", u"", 7, 10, u"NOT NULL", true, u"PK_MUAFIYETLER"},
    { 9, u"BASITUSULKODLARI.TXT",             AnahtarBirak,     u"BASITUSULKODLARI",         u"ALTER TABLE [dbo].[BASITUSULKODLARI] DROP CONSTRAINT PK_BASITUSULKODLARI", u"", 0, 0, u"", false, u"PK_BASITUSULKODLARI"},
    { 9, u"BASITUSULKODLARI.TXT",             Degistir,         u"BASITUSULKODLARI",         u"KODU", u"", 2, 3, u"not null", false, u""},
    { 9, u"BASITUSULKODLARI.TXT",             Komut,            u"BASITUSULKODLARI",         u"ALTER TABLE [dbo].[BASITUSULKODLARI] ADD CONSTRAINT PK_BASITUSULKODLARI PRIMARY KEY nonclustered (KODU)"},
    {10, u"KDVKODLARI.TXT",                   Olustur,          u"KDVKODLARI",               u"create table [dbo].[KDVKODLARI] (KODU varchar(6) not null,ADI varchar(20) null,IPTAL bit null,constraint PK_KDVKODLARI primary key  (KODU))"},
    {11, u"ODEMEARACLARI.TXT",                Degistir,         u"ODEMEARACLARI",            u"KODU", u"", 1, 3, u"NOT NULL", false, u""},
    {12, u"OLCUBIRIMLERI.TXT",                Degistir,         u"OLCUBIRIMLERI",            u"KODU", u"", 3, 4, u"NOT NULL", false, u""},
    {12, u"OLCUBİRİMLERİ.TXT",                Degistir,         u"OLCUBIRIMLERI",            u"KODU", u"", 3, 4, u"NOT NULL", false, u""},
    {13, u"ULUSLARARASIANLASMALAR.TXT",       Degistir,         u"ULUSLARARASIANLASMALAR",   u"KODU", u"", 5, 10, u"NOT NULL", true, u"PK_ULUSLARARASIANLASMALAR"},
    {14, u"ULUSLARARASISOZLESMETABLOSU.TXT",  Degistir,         u"SOZLESMETURLERI",          u"ADI", u"", 100, 255, u"NULL", false, u""},
    {15, u"GMRAMBALAJLAR.TXT",                Olustur,          u"GMRAMBALAJLAR",            u"create table [dbo].[GMRAMBALAJLAR] (KODU varchar(9) not null,ADI varchar(40) null,IPTAL bit null,constraint PK_GMRAMBALAJLAR primary key  (KODU))"},
    {15, u"GMRAMBALAJLAR.TXT",                Degistir,         u"GMRAMBALAJLAR",            u"ADI", u"", 40, 80, u"NULL", false, u""},
    {16, u"ITKIBGTIP.TXT",                    Olustur,          u"ITKIBGTIP",                u"create table [dbo].[ITKIBGTIP] (KODU varchar(20) not null,ADI varchar(1000) null,IPTAL bit null,constraint PK_ITKIBGTIP primary key  (KODU))"},
    {17, u"AMBARLAR.TXT",                     Olustur,          u"AMBARLAR",                 u"create table [dbo].[AMBARLAR] (KODU varchar(12) not null,ADI varchar(60) null,IPTAL bit null,constraint PK_AMBARLAR primary key  (KODU))"},
    {18, u"AMBARLAR.TXT",                     AnahtarBirak,     u"AMBARLAR",                 u"ALTER TABLE AMBARLAR DROP CONSTRAINT PK_AMBARLAR", u"", 0, 0, u"", false, u"PK_AMBARLAR"},
    {18, u"AMBARLAR.TXT",                     Degistir,         u"AMBARLAR",                 u"KODU", u"", 6, 12, u"not null", false, u""},
    {18, u"AMBARLAR.TXT",                     Komut,            u"AMBARLAR",                 u"ALTER TABLE [dbo].[AMBARLAR] ADD CONSTRAINT PK_AMBARLAR PRIMARY KEY nonclustered (KODU)"},
    {19, u"AMBALAJKODLARI.TXT",               Olustur,          u"AMBALAJLAR",               u"create table [dbo].[AMBALAJLAR] (KODU varchar(4) not null,ADI varchar(40) null,IPTAL bit null,constraint PK_AMBALAJLAR primary key  (KODU))"},
    {20, u"IPLIKKODLARI.TXT",                 Olustur,          u"IPLIKKODLARI",             u"create table [dbo].[IPLIKKODLARI] (KODU varchar(8) not null,ADI varchar(8) null,IPTAL bit null,constraint PK_IPLIKKODLARI primary key  (KODU))"},
    {21, u"GENELSEKRETERLIKLER.TXT",          Olustur,          u"GENELSEKRETERLIKLER",      u"create table [dbo].[GENELSEKRETERLIKLER] (KODU varchar(2) not null,ADI varchar(40) null,IPTAL bit null,constraint PK_GENELSEKRETERLIKLER primary key  (KODU))"},
    {22, u"BIRLIKKODLARI.TXT",                Olustur,          u"BIRLIKKODLARI",            u"create table [dbo].[BIRLIKKODLARI] (KODU varchar(3) not null,ADI varchar(60) null,IPTAL bit null,constraint PK_BIRLIKKODLARI primary key nonclustered (KODU))"},
    {23, u"BANKALAR2.TXT",                    Komut,            u"BANKALAR",                 u"DELETE FROM BANKALAR WHERE (LEN(LTRIM(RTRIM(KODU))) < 12) AND (LTRIM(RTRIM(KODU)) <> '999999999')"},
    {23, u"BANKALAR2.TXT",                    Degistir,         u"BANKALAR",                 u"SUBE", u"", 35, 50, u"NULL", false, u""},
    {23, u"BANKALAR2.TXT",                    Ekle,             u"BANKALAR",                 u"ADRES", u"varchar(130)", 0, 0, u"null"},
    {24, u"ESYABELIRTECLERI.TXT",             Olustur,          u"ESYABELIRTECLERI",         u"create table [dbo].[ESYABELIRTECLERI] (KODU varchar(3) not null,ADI varchar(120) null,IPTAL bit null,constraint PK_ESYABELIRTECLERI primary key (KODU))"},
    {25, u"VERGILER.TXT",                     Olustur,          u"VERGILER",                 u"create table [dbo].[VERGILER] (KODU varchar(3) not null,ADI varchar(35) null,IPTAL bit null,constraint PK_VERGILER primary key (KODU))"},
    {26, u"ULKELER.TXT",                      Ekle,             u"ULKELER",                  u"ISO_KOD_A2", u"varchar(3)", 0, 0, u"null"},
    {26, u"ULKELER.TXT",                      Ekle,             u"ULKELER",                  u"ISO_KOD_A3", u"varchar(3)", 0, 0, u"null"},
    {26, u"ULKELER.TXT",                      Ekle,             u"ULKELER",                  u"EFATURAULKEKOD", u"varchar(3)", 0, 0, u"null"},
    {27, u"ESYANINGIRISCIKISAMACLARI.TXT",    Olustur,          u"GIRISCIKISAMACLARI",       u"create table [dbo].[GIRISCIKISAMACLARI] (KODU varchar(2) not null,ADI varchar(350) null,IPTAL bit null,constraint PK_GIRISCIKISAMACLARI primary key (KODU))"},
    {28, u"KKDFMUAFIYETLISTESI.TXT",          Olustur,          u"KKDFMUAFIYET",             u"create table [dbo].[KKDFMUAFIYET] (KODU varchar(16) not null,ADI varchar(182) null,HARIC bit null,IPTAL bit null,constraint PK_KKDFMUAFIYET primary key (KODU))"},
    {28, u"KKDFMUAFIYETLISTESI.TXT",          EkleVarsayilanli, u"KKDFMUAFIYET",             u"HARIC", u"bit", 0, 0, u"null", false, u"0"},
    {29, u"GUMRUKLERDENIZ.TXT",               Olustur,          u"GUMRUKLERDENIZ",           u"create table [dbo].[GUMRUKLERDENIZ] (KODU  varchar(6) not null,ADI varchar(35) null,IPTAL bit null,constraint PK_GUMRUKLERDENIZ primary key nonclustered (KODU))"},
    {30, u"LIMANLARTURKIYE.TXT",              Olustur,          u"LIMANLARTURKIYE",          u"create table [dbo].[LIMANLARTURKIYE] (KODU varchar(12) not null,ADI varchar(40) null,IPTAL bit null,constraint PK_LIMANLARTURKIYE primary key nonclustered (KODU))"},
    {31, u"EGGS.TXT",                         Olustur,          u"EGGS",                     u"create table [dbo].[EGGS] (KODU varchar(3) null,ADI varchar(100) null,IPTAL bit null)"},
    {32, u"TAREKS_BELGEKODLARI.TXT",          Olustur,          u"TAREKS_BELGEKODLARI",      u"create table [dbo].[TAREKS_BELGEKODLARI] (KODU varchar(2) null,ADI varchar(50) null,IPTAL bit null)"},
    {33, u"TAREKS_MUAFIYETKODLARI.TXT",       Olustur,          u"TAREKS_MUAFIYETKODLARI",   u"create table [dbo].[TAREKS_MUAFIYETKODLARI] (KODU varchar(7) null,ADI varchar(50) null,IPTAL bit null)"},
    {34, u"TAREKS_DINAMIKTURLERI.TXT",        Olustur,          u"TAREKS_DINAMIKTURLERI",    u"create table [dbo].[TAREKS_DINAMIKTURLERI] (KODU varchar(2) null,ADI varchar(50) null,IPTAL bit null)"},
    {35, u"TAREKS_DINAMIKLER.TXT",            Olustur,          u"TAREKS_DINAMIKLER",        u"create table [dbo].[TAREKS_DINAMIKLER] (KODU varchar(22) null,ADI varchar(200) null,DINAMIKTUR varchar(2) null,IPTAL bit null)"},
    {36, u"SIPARISTURLERI.TXT",               Olustur,          u"SIPARISTURLERI",           u"create table [dbo].[SIPARISTURLERI] (KODU varchar(3) not null, ADI varchar(200) null,IPTAL bit null, constraint PK_SIPARISTURLERI primary key (KODU))"},
};
// clang-format on

QString q(const char16_t* s) { return QString::fromUtf16(s); }

// The drop of entries that re-create a key at every import is sent only while the key is
// there: once a failed widening has left the table without it, the drop would otherwise
// fail at every later import of the file and the key could never come back.
bool anahtarVar(Modul& modul, const QString& anahtarAdi) {
    db::Query& sorgu = modul.ImQuery;
    sorgu.close();
    sorgu.setSql(QStringLiteral("select 1 from sysobjects where name = :AD and xtype = 'PK'"));
    sorgu.setParameter(QStringLiteral("AD"), anahtarAdi);
    sorgu.open();
    const bool var = sorgu.recordCount() > 0;
    sorgu.close();
    return var;
}

void calistir(Modul& modul, const QString& metin) {
    modul.ImCommand.setText(metin);
    modul.ImCommand.execute();
}

void uygula(Modul& modul, const SemaEylemi& e) {
    switch (e.tur) {
    case Olustur: calistir(modul, olusturmaKorumasi(q(e.tablo)) + q(e.metin)); break;
    case Komut: calistir(modul, q(e.metin)); break;
    case AnahtarBirak:
        if (anahtarVar(modul, q(e.ek))) calistir(modul, q(e.metin));
        break;
    case Degistir:
        provisioning::KolonDegistir(modul, q(e.tablo), q(e.metin), e.eskiBoy, e.yeniBoy, q(e.bosluk), e.anahtariYenile,
                                    q(e.ek));
        break;
    case Ekle: provisioning::KolonEkle(modul, q(e.tablo), q(e.metin), q(e.tip), q(e.bosluk)); break;
    case EkleVarsayilanli:
        provisioning::KolonEkleVarsayilanli(modul, q(e.tablo), q(e.metin), q(e.tip), q(e.bosluk), q(e.ek));
        break;
    }
}

}  // namespace

std::span<const SemaEylemi> semaEylemleri() { return kSemaEylemleri; }

QString olusturmaKorumasi(const QString& tablo) {
    return QStringLiteral("if not exists (select 1 from  sysobjects where  id = object_id('") + tablo +
           QStringLiteral("') and   type = 'U')");
}

void SemaAdimi(Modul& modul, const QString& DosyaAdi) {
    const QString ad = common::asciiUpper(DosyaAdi);
    for (const SemaEylemi& e : kSemaEylemleri)
        if (ad == q(e.dosya)) uygula(modul, e);
}

}  // namespace reftables
