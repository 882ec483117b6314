// Argument parsing, the command table and the error edge of kavandb-cli. A new command is one
// function taking Baglam& and one row in komutlar(); nothing else needs to change.
#include "cli/Cli.h"

#include "core/Baslangic.h"
#include "core/HataMesaji.h"
#include "core/Modul.h"
#include "cli/TerminalPenceresi.h"
#include "cipher/Sifre.h"

#include "cli/Sorgu.h"
#include "provisioning/Veritabani.h"
#include "reftables/Katalog.h"
#include "reftables/Komutlar.h"
#include "tariff/Guncelle.h"

#include <exception>
#include <stdexcept>
#include <vector>

namespace cli {
namespace {

struct Komut {
    QString ad;
    int enAzArguman;
    int enCokArguman;
    QString argumanlar;  // how the arguments are written in the usage text
    QString aciklama;    // one line for the usage text
    int (*calistir)(Baglam&);
};

// Each standard-input line through the cipher, one output line per input line.
int satirlariDonustur(Baglam& b, bool encrypt) {
    const QString key = b.argumanlar.first();
    QString line;
    while (b.in.readLineInto(&line)) {
        b.out << cipher::MetinSifrele(line, key, encrypt) << '\n';
    }
    b.out.flush();
    return 0;
}

int sifrele(Baglam& b) { return satirlariDonustur(b, true); }
int coz(Baglam& b) { return satirlariDonustur(b, false); }

int sorguKomutu(Baglam& b) {
    const bool master = b.argumanlar.size() == 2;
    if (master && b.argumanlar.first() != u"--master") throw KullanimHatasi{};
    if (!master && b.argumanlar.first() == u"--master") throw KullanimHatasi{};
    return sorgu(b.modul, master, b.argumanlar.last(), b.out, b.err);
}

int kontrol(Baglam& b) {
    provisioning::VeritabaniKontrol(b.modul);
    return 0;
}

int olustur(Baglam& b) {
    provisioning::VeritabaniOlustur(b.modul);
    return 0;
}

// The caption as the list shows it; its list position is what the command acts on.
int tekTablo(Baglam& b) {
    const QString baslik = b.argumanlar.first();
    const int sira = int(reftables::TabloKatalogu::basliklar().indexOf(baslik));
    if (sira < 0) throw std::runtime_error(QStringLiteral("Listede \"%1\" adlı bir tablo yok.").arg(baslik).toStdString());
    reftables::TekTabloGuncelle(b.modul, baslik, sira);
    return 0;
}

int tum(Baglam& b) {
    reftables::TumTablolariGuncelle(b.modul);
    return 0;
}

int degisen(Baglam& b) {
    reftables::DegisenTablolariGuncelle(b.modul);
    return 0;
}

int aktar(Baglam& b) {
    reftables::TopluAktar(b.modul);
    return 0;
}

// The update did not happen when it logged a refusal (missing files): exit 1 as for an error.
int gtip(Baglam& b) {
    tariff::GTIP2002Guncelle(b.modul);
    if (b.modul.sonuc.durum() != Sonuc::Durum::Hata) return 0;
    b.err << b.modul.sonuc.neden() << '\n';
    b.err.flush();
    return 1;
}

const std::vector<Komut>& komutlar() {
    // clang-format off
    static const std::vector<Komut> tablo = {
        {QStringLiteral("sifrele"), 1, 1, QStringLiteral("ANAHTAR"),              QStringLiteral("standart girişin her satırını ANAHTAR ile şifreler"), sifrele},
        {QStringLiteral("coz"),     1, 1, QStringLiteral("ANAHTAR"),              QStringLiteral("standart girişin her satırının şifresini ANAHTAR ile çözer"), coz},
        {QStringLiteral("sorgu"),   1, 2, QStringLiteral("[--master] \"T-SQL\""), QStringLiteral("bir komut yığınını hedef veritabanında (ya da master'da) çalıştırır, satırları yazar"), sorguKomutu},
        {QStringLiteral("kontrol"), 0, 0, QString(),                            QStringLiteral("veritabanının oluşturulup oluşturulmadığını denetler"), kontrol},
        {QStringLiteral("olustur"), 0, 0, QString(),                            QStringLiteral("veritabanını oluşturur ve şema betiğini çalıştırır"), olustur},
        {QStringLiteral("tablo"),   1, 1, QStringLiteral("\"<başlık>\""),        QStringLiteral("listede başlığı verilen tek tabloyu günceller"), tekTablo},
        {QStringLiteral("tum"),     0, 0, QString(),                            QStringLiteral("tüm tabloları günceller"), tum},
        {QStringLiteral("degisen"), 0, 0, QString(),                            QStringLiteral("en son değişen tabloları günceller"), degisen},
        {QStringLiteral("gtip"),    0, 0, QString(),                            QStringLiteral("GTIP tablosunu GTIPDATA.mdb'den yeniden doldurur, mevzuat belgelerini yükler"), gtip},
        {QStringLiteral("aktar"),   0, 0, QString(),                            QStringLiteral("bütün başvuru tablolarını sırayla aktarır (ilerleme çubuğuyla)"), aktar},
    };
    // clang-format on
    return tablo;
}

const Komut* komutBul(const QString& ad) {
    for (const Komut& k : komutlar())
        if (k.ad == ad) return &k;
    return nullptr;
}

void kullanimYaz(QTextStream& err) {
    err << QStringLiteral("Kullanım: kavandb-cli [--klasor KLASÖR] [--evet] KOMUT [ARGÜMAN...]\n"
                          "  --klasor KLASÖR  aracın klasörü (ayar dosyası, Tablolar, data); "
                          "verilmezse programın bulunduğu klasör\n"
                          "  --evet           her onay sorusunu Tamam ile yanıtlar\n"
                          "Komutlar:\n");
    for (const Komut& k : komutlar())
        err << QStringLiteral("  %1 ").arg(k.ad + u' ' + k.argumanlar, -30) << k.aciklama << '\n';
    err.flush();
}

struct Secenekler {
    QString klasor;
    bool evet = false;
    const Komut* komut = nullptr;
    QStringList argumanlar;
};

// Options come before the command word; everything after it belongs to the command.
bool ayristir(const QStringList& arguments, const Ortam& ortam, Secenekler& s) {
    s.klasor = ortam.varsayilanKlasor;
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(u"--"); ++i) {
        if (arguments[i] == u"--evet") {
            s.evet = true;
        } else if (arguments[i] == u"--klasor" && i + 1 < arguments.size()) {
            s.klasor = arguments[++i];
        } else {
            return false;
        }
    }
    if (i >= arguments.size()) return false;
    s.komut = komutBul(arguments[i]);
    if (!s.komut) return false;
    s.argumanlar = arguments.mid(i + 1);
    const int n = int(s.argumanlar.size());
    return n >= s.komut->enAzArguman && n <= s.komut->enCokArguman;
}

}  // namespace

int calistir(const QStringList& arguments, const Ortam& ortam, QTextStream& in, QTextStream& out,
             QTextStream& err) {
    Secenekler s;
    if (!ayristir(arguments, ortam, s)) {
        kullanimYaz(err);
        return 2;
    }
    TerminalPenceresi pencere(in, out, err, {s.evet, ortam.girisTerminal, ortam.hataTerminal});
    try {
        Modul modul(s.klasor, pencere);
        modul.tarifeGuncelle = tariff::GTIP2002Guncelle;
        baslangic(modul, {});
        Baglam baglam{modul, s.argumanlar, in, out, err};
        const int sonuc = s.komut->calistir(baglam);
        out.flush();
        return sonuc;
    } catch (const KullanimHatasi&) {
        out.flush();
        kullanimYaz(err);
        return 2;
    } catch (const std::exception& e) {
        out.flush();
        err << QStringLiteral("HATA: ") << hataMesaji(e) << '\n';
        err.flush();
        return 1;
    }
}

}  // namespace cli
