// The special permits import and its fixed list table.
#include "reftables/OzelIzinler.h"

#include "core/Modul.h"
#include "db/Transaction.h"

namespace reftables {

namespace {

// clang-format off
constexpr OzelIzinListesi kListeler[] = {
    {1, u"1048",    u"MONO ETİLEN GLİKOZ VE AKRİLONİTTİL İTHALATINDA TARİFE KONTENJANI UYGULANMASI HAKKINDA KARAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1048"},
    {1, u"1050",    u"MACARİSTAN MENŞEİLİ VE ÇIKIŞLI BAZI BİNEK OTOMOBİLLERİ İTHALATINDA TARİFE KONTENJANI UYGULANMASI HAKKINDA KARAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1050"},
    {7, u"1053",    u"LİTVANYA MENŞEİLİ VE ÇIKIŞLI BAZI TEKSTİL VE KONFEKSİYON ÜRÜNLERİ İTHALATINDA TARİFE KONTENJANI UYGULANMASI HAKKINDA KARAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1053"},
    {1, u"1085",    u"STANDARDI İHRACATTA ZORUNLU UYGULAMADA BULUNAN ÜRÜNLER LİSTESİ. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1085"},
    {1, u"1099",    u"İTHALATTA UYGUNLUK DEĞERLENDİRMESİNE TABİİ ÜRÜNLER (DEĞERLENDİRMESİ TÜRK STANDARTLARI ENSTİTÜSÜ TARAFINDAN YAPILANLAR). FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1099"},
    {1, u"1176",    u"STANDARDI İTHALATTA ZORUNLU UYGULAMADA BULUNAN ÜRÜNLER LİSTESİ. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1176"},
    {1, u"1187",    u"KONTROLE TABİİ KİMYASALLAR LİSTESİ. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1187"},
    {1, u"1189",    u"KONTROLE TABİİ YAKITLAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1189"},
    {1, u"1190",    u"KONTROLE TABİİ METAL HURDALAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1190"},
    {1, u"1191",    u"KONTROLE TABİİ ATIKLAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1191"},
    {1, u"1193",    u"İTHALİ YASAK ATIK MADDELER. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1193"},
    {1, u"1202",    u"ÖZEL İZİN ALINMASI GEREKEN MADDELER EK I. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1202"},
    {1, u"1205",    u"ÖZEL İZİN ALINMASI GEREKEN MADDELER EK II-A TIBBİ MÜSTAHZARLARIN TERKİBİNDE BULUNAN İLAÇ HAM,BAŞLANGIÇ MADDELERİ, İLAÇ HAMMADDELERİ,İLAÇ HAMMADDELERİ ÜRETİMİNDE KULLANILAN MADDELER İLE TIBBİ MUSTAHZARLAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1205"},
    {1, u"1227",    u"ÖZEL İZİN ALINMASI GEREKEN MADDELER EK II-B TIBBİ MÜSTAHZARLARIN TERKİBİNDE BULUNAN İLAÇ HAM,BAŞLANGIÇ MADDELERİ, İLAÇ HAMMADDELERİ,İLAÇ HAMMADDELERİ ÜRETİMİNDE KULLANILAN MADDELER İLE TIBBİ MUSTAHZARLAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1227"},
    {1, u"1231",    u"ÖZEL İZİN ALINMASI GEREKEN MADDELER EK III TIBBİ MÜSTAHZARLARIN TERKİBİNDE BULUNAN İLAÇ HAM,BAŞLANGIÇ MADDELERİ, İLAÇ HAMMADDELERİ,İLAÇ HAMMADDELERİ ÜRETİMİNDE KULLANILAN MADDELER İLE TIBBİ MUSTAHZARLAR. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1231"},
    {1, u"1248",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER. EK I. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1248"},
    {1, u"1248IIA", u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER. EK II-A CANLI HAYVAN VE ET. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1248"},
    {1, u"1249",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER. EK II-B HAYVAN MUSTAHSALLARI. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1249"},
    {1, u"1250",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER. EK III TOHUM,FİDE,FİDAN VE ÇİÇEK SOĞANLARI. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1250"},
    {1, u"1252",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER. EK IV YEM SANAYİİNDE KULLANILAN MADDELER. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1252"},
    {1, u"1254",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI,SERUM VE BİYOLOJİK MADDELER. EK V-A.VETERİNER MÜSTAHZARLARIN TERKİPLERİNDE BULUNAN İLAÇ HAMMADDELERİ VE YARDIMCI MADDELERİ İLE VETERİNER MUSTAHZARLARI. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1254"},
    {1, u"1259",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI,SERUM VE BİYOLOJİK MADDELER EK V-B ZİRAİ MÜCADELE İLAÇ VE TEKNİK MADDELERİ,TEKNİK MADDE İMALİNDE KULLANILAN HAMMADDELER ÇEKİCİ TUZAKLAR İLE HİDROLİZE PROTEİN İHTİVA EDEN CEZBEDİCİLER.FAZ.BİL.İÇ.RES.GAZ.SAYFA:1259"},
    {1, u"1262",    u"HAYVAN HASTALIKLARINA KARŞI KULLANILAN AŞI, SERUM VE BİYOLOJİK MADDELER EK V-B GIDA MADDELERİ VE DİĞER TARIM VE SU ÜRÜNLERİ. FAZLA BİLGİ İÇİN RESMİ GAZETE SAYFA:1262"},
};
// clang-format on

// Returns how many rows went.
int hepsiniSil(db::Query& q) {
    int n = 0;
    for (; !q.eof(); ++n) q.deleteRow();
    return n;
}

}  // namespace

std::span<const OzelIzinListesi> ozelIzinListeleri() { return kListeler; }

void OzelDosyaAktar(Modul&, quint8, const QString&, const QString&) {}

void OzelIzinleriAktar(Modul& modul) {
    Pencere& p = modul.pencere;
    if (!modul.KavanDB.isOpen()) modul.KavanDB.open();
    p.setProgress(0);
    p.repaint();
    p.appendLog(QStringLiteral("ÖZEL İZİNLER tablosu verileri işleniyor..."));
    {
        // Headers gone and their lines kept would be worse than both kept: one step or none.
        db::Transaction islem(modul.KavanDB);
        modul.DsOzelBaslik.open();
        modul.DsOzel.open();
        const int baslik = hepsiniSil(modul.DsOzelBaslik);
        const int satir = hepsiniSil(modul.DsOzel);
        islem.commit();
        modul.gunluk().dosyaNotu(
            QStringLiteral("Özel izinler: OZELBASLIK tablosundan %1 satır, OZEL tablosundan %2 satır silindi")
                .arg(baslik)
                .arg(satir));
    }
    for (const OzelIzinListesi& l : kListeler)
        OzelDosyaAktar(modul, l.Posis, QString::fromUtf16(l.Dosya), QString::fromUtf16(l.Aciklama));
    modul.DsOzel.close();
    modul.DsOzelBaslik.close();
    modul.KavanDB.close();
}

}  // namespace reftables
