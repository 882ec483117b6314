// The generator's text helpers.
#include "sample/Uretec.h"

#include "cipher/Sifre.h"
#include "common/Cp1254.h"
#include "common/TextFile.h"
#include "common/Turkce.h"

#include <QFile>

namespace ornek {

namespace {

// clang-format off
const QStringList kKelimeler = {
    u"gümrük"_qs, u"eşya"_qs, u"ithalat"_qs, u"ihracat"_qs, u"müdürlüğü"_qs, u"işlenmiş"_qs, u"dökme"_qs,
    u"çelik"_qs, u"ağaç"_qs, u"ürünleri"_qs, u"yağlı"_qs, u"kurutulmuş"_qs, u"dondurulmuş"_qs, u"örme"_qs,
    u"dokunmuş"_qs, u"sentetik"_qs, u"lifli"_qs, u"parçaları"_qs, u"aksamı"_qs, u"makineleri"_qs, u"cihazları"_qs,
    u"elektrikli"_qs, u"taşıtlar"_qs, u"için"_qs, u"olan"_qs, u"diğer"_qs, u"hariç"_qs, u"ve"_qs, u"veya"_qs,
    u"ile"_qs, u"kaplanmış"_qs, u"ağartılmış"_qs, u"boyanmış"_qs, u"şişelenmiş"_qs, u"çözeltiler"_qs,
    u"karışımlar"_qs, u"İzmir'in"_qs, u"Ege'nin"_qs, u"Karadeniz'e"_qs, u"Türkiye'de"_qs, u"AB'ye"_qs,
    u"Avrupa'dan"_qs, u"kg'lık"_qs, u"ambalajlarda"_qs, u"ağırlığı"_qs, u"geçmeyen"_qs, u"üzeri"_qs,
    u"kapasiteli"_qs, u"iğne"_qs, u"ipliği"_qs, u"şeker"_qs, u"süt"_qs, u"çay"_qs, u"fındık"_qs,
    u"üzüm"_qs, u"incir"_qs, u"zeytinyağı"_qs, u"kösele"_qs, u"çinko"_qs, u"kurşun"_qs, u"bakır"_qs,
    u"alüminyum"_qs, u"plastik"_qs, u"kauçuk"_qs, u"cam"_qs, u"seramik"_qs, u"porselen"_qs, u"halı"_qs,
    u"kilim"_qs, u"mobilya"_qs, u"oyuncak"_qs, u"gözlük"_qs, u"ölçü"_qs, u"kontrol"_qs, u"belgesi"_qs,
    u"izni"_qs, u"gözetim"_qs, u"muafiyeti"_qs, u"kapsamında"_qs, u"geçici"_qs, u"depolama"_qs, u"yeri"_qs,
    u"Ağrı'dan"_qs, u"Iğdır'a"_qs, u"Şırnak'ın"_qs, u"Çanakkale'deki"_qs, u"Ömer'in"_qs, u"Hacı"_qs,
};
const QStringList kYerler = {
    u"Kızılay"_qs, u"Karaköy"_qs, u"Kadıköy"_qs, u"Üsküdar"_qs, u"Beşiktaş"_qs, u"Şişli"_qs, u"Çankaya"_qs,
    u"Keçiören"_qs, u"Bornova"_qs, u"Karşıyaka"_qs, u"Alsancak"_qs, u"Osmangazi"_qs, u"Nilüfer"_qs,
    u"Gölcük"_qs, u"Gebze"_qs, u"Çorlu"_qs, u"Çerkezköy"_qs, u"İnegöl"_qs, u"Ödemiş"_qs, u"Söke"_qs,
    u"Kuşadası"_qs, u"Fethiye"_qs, u"Dörtyol"_qs, u"İskenderun"_qs, u"Ereğli"_qs, u"Ünye"_qs,
    u"Görele"_qs, u"Şile"_qs, u"Ağlasun"_qs, u"Çeşme"_qs, u"Güzelbahçe"_qs, u"Bağcılar"_qs, u"Güngören"_qs,
    u"Esenyurt"_qs, u"Büyükçekmece"_qs, u"Sarıyer"_qs, u"Ümraniye"_qs, u"Yenişehir"_qs, u"Akdeniz"_qs,
    u"Toroslar"_qs, u"Şahinbey"_qs, u"Şehitkamil"_qs, u"Selçuklu"_qs, u"Meram"_qs, u"Tepebaşı"_qs,
    u"Odunpazarı"_qs, u"Atakum"_qs, u"İlkadım"_qs, u"Ortahisar"_qs, u"Yıldırım"_qs, u"Gürsu"_qs,
    u"Hacı Bayram"_qs, u"Ulubatlı Hasan"_qs, u"Mimar Sinan"_qs, u"Gazi Osman Paşa"_qs, u"Kâzım Karabekir"_qs,
};
// clang-format on

}  // namespace

const QStringList& yerAdlari() { return kYerler; }

QString kes(const QString& s, int boy) {
    QString k = s.left(boy);
    while (k.endsWith(u' ')) k.chop(1);
    return k;
}

QString tamBoy(Zar& z, const QString& s, int boy) {
    QString t = s;
    while (t.size() < boy) t += u' ' + z.sec(kKelimeler);
    t = t.left(boy);
    if (t.endsWith(u' ')) t[t.size() - 1] = u'.';
    return t;
}

QString cumle(Zar& z, int enAz, int enCok) {
    const int hedef = enAz + z.sayi(qMax(1, enCok - enAz + 1));
    QString s = z.sec(kKelimeler);
    while (s.size() < hedef) s += u' ' + z.sec(kKelimeler);
    s = kes(s, enCok);
    return common::turkceBuyukHarf(s.left(1)) + s.mid(1);
}

QString cp1254Yap(const QString& s) {
    if (common::roundTripCp1254(s) == s) return s;
    QString out;
    for (const QChar c : s) {
        const QString tek(c);
        if (common::roundTripCp1254(tek) == tek) {
            out += c;
            continue;
        }
        const QString ayrik = tek.normalized(QString::NormalizationForm_D);
        out += common::roundTripCp1254(ayrik.left(1)) == ayrik.left(1) ? ayrik.left(1) : QStringLiteral("?");
    }
    return out;
}

QString sifrele(Zar& z, const QString& metin, const QString& anahtar) {
    QString onEk = QString::number(z.sayi(999999999));
    while (onEk.size() < 9) onEk += u'0';
    return cipher::MetinDonustur(onEk + metin, anahtar);
}

void yaz(const QString& yol, const QByteArray& icerik) {
    QFile f(yol);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(icerik) != icerik.size())
        throw common::FileError(QStringLiteral("Dosya yazılamadı: %1").arg(yol), yol);
}

}  // namespace ornek
