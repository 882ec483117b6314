// Argument parsing, the command table and the error edge of kavandb-cli. A new command is one
// function taking Baglam& and one row in komutlar(); nothing else needs to change. A command's
// outcome comes back through Modul::sonuc (a logged refusal or failure, a Cancel) or as an
// exception, and becomes the exit status here.
#include "cli/Cli.h"

#include "core/Baslangic.h"
#include "core/HataMesaji.h"
#include "core/KlasorKilidi.h"
#include "core/Modul.h"
#include "cli/TerminalPenceresi.h"
#include "cipher/Sifre.h"
#include "common/TextFile.h"

#include "cli/Sorgu.h"
#include "komutlar/Kancalar.h"
#include "provisioning/Veritabani.h"
#include "provisioning/Yedek.h"
#include "reftables/Katalog.h"
#include "reftables/Komutlar.h"
#include "reftables/Banka.h"
#include "reftables/Deneme.h"
#include "reftables/OzelIzinler.h"
#include "reftables/Sifreleme.h"
#include "texts/Tamamlayici.h"
#include "texts/Yazilar.h"
#include "tariff/Guncelle.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <memory>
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
    // Runs without the tool's folder: no settings file is read or written.
    bool klasorsuz = false;
    // Further rules for the arguments: what is wrong with them, or an empty text.
    QString (*argumanDenetimi)(const QStringList&) = nullptr;
    // Only reads: runs beside a command that holds the folder's lock.
    bool saltOkur = false;
    // Takes --dene: runs as a dry run.
    bool denenir = false;
};

// Each standard-input line through the cipher, one output line per input line. The input is
// decoded as the tool's own text files are (UTF-8 when it is valid UTF-8, else code page
// 1254, the code page of every delivered file), and a lone CR ends a line there too.
int satirlariDonustur(Baglam& b, bool encrypt) {
    const QString key = b.argumanlar.first();
    const QByteArray bytes = b.in.device() ? b.in.device()->readAll() : b.in.readAll().toUtf8();
    for (const QString& line : common::splitLines(bytes)) b.out << cipher::MetinSifrele(line, key, encrypt) << '\n';
    b.out.flush();
    return 0;
}

int sifrele(Baglam& b) { return satirlariDonustur(b, true); }
int coz(Baglam& b) { return satirlariDonustur(b, false); }

// Checked with the other usage rules, before the settings are read.
QString sorguArgumanlari(const QStringList& argumanlar) {
    const bool master = argumanlar.size() == 2;
    if (master && argumanlar.first() != u"--master")
        return QStringLiteral("sorgu: bilinmeyen seçenek \"%1\" (yalnız --master olabilir)").arg(argumanlar.first());
    if (!master && argumanlar.first() == u"--master")
        return QStringLiteral("sorgu: --master'dan sonra T-SQL metni eksik");
    return {};
}

int sorguKomutu(Baglam& b) {
    const bool master = b.argumanlar.size() == 2;
    return sorgu(b.modul, master, b.argumanlar.last(), b.out, b.err);
}

int kontrol(Baglam& b) {
    provisioning::VeritabaniKontrol(b.modul);
    return 0;
}

// --devam answers the offer to finish an interrupted creation; without it the offer is asked
// on a terminal and refused elsewhere. --evet does not answer it: an unattended run that was
// told to create must not turn into finishing another run's database unasked.
int olustur(Baglam& b) {
    using provisioning::DevamOnayi;
    const DevamOnayi devam = !b.argumanlar.isEmpty() ? DevamOnayi::Evet
                             : b.terminal.girisTerminali() ? DevamOnayi::Sor
                                                           : DevamOnayi::Sorulamaz;
    provisioning::VeritabaniOlustur(b.modul, devam);
    return 0;
}

QString olusturArgumanlari(const QStringList& argumanlar) {
    if (!argumanlar.isEmpty() && argumanlar.first() != u"--devam")
        return QStringLiteral("olustur: bilinmeyen seçenek \"%1\" (yalnız --devam olabilir)").arg(argumanlar.first());
    return {};
}

// Turkish letters folded to ASCII and everything in lower case, so that a caption typed on a
// keyboard without them ("Gumrukler Tablosu") still finds its entry.
QString katla(const QString& text) {
    static const QString turkce = QStringLiteral("çÇğĞıİöÖşŞüÜ");
    static const QString ascii = QStringLiteral("ccggiioossuu");
    QString out;
    for (QChar c : text) {
        const qsizetype i = turkce.indexOf(c);
        if (i >= 0)
            c = ascii[i];
        else if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
        out += c;
    }
    return out;
}

int uzaklik(const QString& a, const QString& b) {
    std::vector<int> onceki(b.size() + 1), simdiki(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) onceki[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        simdiki[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            simdiki[j] = std::min({onceki[j] + 1, simdiki[j - 1] + 1, onceki[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(onceki, simdiki);
    }
    return onceki[b.size()];
}

// Up to three captions nearest to what was typed: the closest by edit distance after folding,
// those within a quarter of the length (at least 3 edits); else those that contain it.
QStringList yakinBasliklar(const QString& aranan) {
    const QString a = katla(aranan.trimmed());
    QList<std::pair<int, QString>> adaylar;
    for (const QString& baslik : reftables::TabloKatalogu::basliklar()) {
        const QString k = katla(baslik);
        const int d = uzaklik(a, k);
        if (d <= std::max<int>(3, int(a.size()) / 4) || (a.size() >= 3 && k.contains(a))) adaylar.append({d, baslik});
    }
    std::stable_sort(adaylar.begin(), adaylar.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QStringList sonuc;
    for (qsizetype i = 0; i < adaylar.size() && i < 3; ++i) sonuc.append(adaylar[i].second);
    return sonuc;
}

// The caption as the list shows it; its list position is what the command acts on.
int tekTablo(Baglam& b) {
    const QString baslik = b.argumanlar.first();
    const int sira = int(reftables::TabloKatalogu::basliklar().indexOf(baslik));
    if (sira < 0) {
        QString mesaj = QStringLiteral("Listede \"%1\" adlı bir tablo yok.").arg(baslik);
        const QStringList yakin = yakinBasliklar(baslik);
        if (!yakin.isEmpty())
            mesaj += QStringLiteral(" En yakın başlıklar: \"%1\".").arg(yakin.join(QStringLiteral("\", \"")));
        mesaj += QStringLiteral(" Bütün başlıklar: kavandb-cli tablolar");
        throw std::runtime_error(mesaj.toStdString());
    }
    reftables::TekTabloGuncelle(b.modul, baslik, sira);
    return 0;
}

int tablolar(Baglam& b) {
    for (const QString& baslik : reftables::TabloKatalogu::basliklar()) b.out << baslik << '\n';
    b.out.flush();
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

// NAME is a bare file name of Tablolar/Acik; the command refuses anything else.
int sifreleDosya(Baglam& b) {
    reftables::DosyaSifrele(b.modul, b.argumanlar.first());
    return 0;
}

int banka(Baglam& b) {
    reftables::BankaDosyasiDuzenle(b.modul);
    return 0;
}

int ozelIzinler(Baglam& b) {
    reftables::OzelIzinleriAktar(b.modul);
    return 0;
}

int tamamlayici(Baglam& b) {
    texts::TamamlayiciBilgiYukle(b.modul);
    return 0;
}

// Without files: every template of Tablolar after the question. With files: those files, as
// the window's file dialog would return them.
int yazilar(Baglam& b) {
    if (b.argumanlar.isEmpty()) {
        texts::TumSerbestYazilariYukle(b.modul);
        return 0;
    }
    QStringList dosyalar;
    for (const QString& ad : b.argumanlar) dosyalar.append(QFileInfo(ad).absoluteFilePath());
    b.terminal.setChosenFiles(dosyalar);
    texts::SecilenSerbestYazilariYukle(b.modul);
    return 0;
}

// The update did not happen when it logged a refusal (missing files): exit 1 as for an error.
int gtip(Baglam& b) {
    tariff::GTIP2002Guncelle(b.modul);
    return 0;
}

// DOSYA is a name in the server's backup folder (see provisioning/Yedek.h).
int yedekle(Baglam& b) {
    provisioning::VeritabaniniYedekle(b.modul, b.argumanlar.value(0));
    return 0;
}

int geriYukle(Baglam& b) {
    provisioning::VeritabaniniGeriYukle(b.modul, b.argumanlar.first());
    return 0;
}

// The commands that change reference tables, the tariff or the templates: under
// yedek=guncellemeden-once a backup comes first, and a failed one stops them here.
void guncellemedenOnceYedekle(Modul& modul, const QString& komut) {
    static const QStringList degistirenler = {QStringLiteral("tum"),   QStringLiteral("degisen"),
                                              QStringLiteral("aktar"), QStringLiteral("tablo"),
                                              QStringLiteral("gtip"),  QStringLiteral("tamamlayici"),
                                              QStringLiteral("yazilar")};
    if (degistirenler.contains(komut))
        provisioning::GuncellemedenOnceYedekle(modul, QStringLiteral("kavandb-cli ") + komut);
}

const std::vector<Komut>& komutlar() {
    // clang-format off
    static const std::vector<Komut> tablo = {
        {QStringLiteral("sifrele"),  1, 1, QStringLiteral("ANAHTAR"),              QStringLiteral("standart girişin her satırını ANAHTAR ile şifreler"), sifrele, true},
        {QStringLiteral("coz"),      1, 1, QStringLiteral("ANAHTAR"),              QStringLiteral("standart girişin her satırının şifresini ANAHTAR ile çözer"), coz, true},
        {QStringLiteral("sorgu"),    1, 2, QStringLiteral("[--master] \"T-SQL\""), QStringLiteral("bir komut yığınını hedef veritabanında (ya da master'da) çalıştırır, satırları yazar"), sorguKomutu, false, sorguArgumanlari},
        {QStringLiteral("kontrol"),  0, 0, QString(),                            QStringLiteral("veritabanının oluşturulup oluşturulmadığını denetler"), kontrol, false, nullptr, true},
        {QStringLiteral("olustur"),  0, 1, QStringLiteral("[--devam]"),          QStringLiteral("veritabanını oluşturur, şema betiğini çalıştırır ve bütün verileri yükler; --devam: yarım kalmış kurulumu kaldığı yerden tamamlar"), olustur, false, olusturArgumanlari},
        {QStringLiteral("tablolar"), 0, 0, QString(),                            QStringLiteral("tek tablo güncellemesinin başlıklarını listedeki sırayla yazar"), tablolar, true},
        {QStringLiteral("tablo"),    1, 1, QStringLiteral("[--dene] \"<başlık>\""), QStringLiteral("listede başlığı verilen tek tabloyu günceller"), tekTablo, false, nullptr, false, true},
        {QStringLiteral("tum"),      0, 0, QStringLiteral("[--dene]"),           QStringLiteral("tüm tabloları günceller"), tum, false, nullptr, false, true},
        {QStringLiteral("degisen"),  0, 0, QStringLiteral("[--dene]"),           QStringLiteral("en son değişen tabloları günceller"), degisen, false, nullptr, false, true},
        {QStringLiteral("aktar"),    0, 0, QStringLiteral("[--dene]"),           QStringLiteral("bütün başvuru tablolarını sırayla aktarır (ilerleme çubuğuyla)"), aktar, false, nullptr, false, true},
        {QStringLiteral("sifrele-dosya"), 1, 1, QStringLiteral("AD"),             QStringLiteral("Tablolar/Acik/AD dosyasını şifreler, Tablolar ile Velkora.exe/Tablolar klasörlerine yazar"), sifreleDosya},
        {QStringLiteral("banka"),   0, 0, QString(),                            QStringLiteral("geçerli klasördeki Bankalar.txt'den Bankalar2.txt'yi üretir"), banka},
        {QStringLiteral("ozel-izinler"), 0, 0, QString(),                       QStringLiteral("OZELBASLIK ve OZEL tablolarını boşaltır (özel izinler aktarımı)"), ozelIzinler},
        {QStringLiteral("tamamlayici"), 0, 0, QString(),                        QStringLiteral("tamamlayıcı bilgi tablolarını yeniden yükler"), tamamlayici},
        {QStringLiteral("yazilar"), 0, 100000, QStringLiteral("[DOSYA...]"),    QStringLiteral("serbest format yazılarını yükler (dosya verilmezse Tablolar'dakilerin tümünü)"), yazilar},
        {QStringLiteral("gtip"),    0, 0, QString(),                            QStringLiteral("GTIP tablosunu GTIPDATA.mdb'den yeniden doldurur, mevzuat belgelerini yükler"), gtip},
        {QStringLiteral("yedekle"), 0, 1, QStringLiteral("[DOSYA]"),             QStringLiteral("veritabanını sunucunun yedek klasörüne yedekler (dosya verilmezse tarihli bir adla)"), yedekle},
        {QStringLiteral("geri-yukle"), 1, 1, QStringLiteral("DOSYA"),            QStringLiteral("veritabanını yedekten geri yükler; yedekten sonraki değişiklikler kaybolur (onay sorar)"), geriYukle},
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
    err << QStringLiteral(
        "Kullanım: kavandb-cli [--klasor KLASÖR] [--evet] [--dene] KOMUT [ARGÜMAN...]\n"
        "  --klasor KLASÖR  aracın klasörü (ayar dosyası, Tablolar, data); "
        "verilmezse programın bulunduğu klasör\n"
        "  --evet           her onay sorusunu Tamam ile yanıtlar\n"
        "  --dene           tablo, tum, degisen, aktar: her şeyi yapar, sonunda geri alır; tablo tablo "
        "eklenecek, güncellenecek ve iptal edilecek satırları yazar, veritabanını değiştirmez\n"
        "Komutlar:\n");
    for (const Komut& k : komutlar())
        err << QStringLiteral("  %1 ").arg(k.ad + u' ' + k.argumanlar, -30) << k.aciklama << '\n';
    err << QStringLiteral(
        "Çıkış kodları:\n"
        "  0  başarılı\n"
        "  1  hata: günlükteki bir ret ya da başarısızlık, ya da komutu durduran bir hata "
        "(standart hatada tek bir \"HATA: ...\" satırı)\n"
        "  2  yanlış kullanım (sorunu adlandıran bir satır ve bu metin)\n"
        "  3  onay sorusu İptal ile yanıtlandı, ya da soru yanıtlanamayacağı için (terminal yok, --evet yok) "
        "komut hiçbir şey yapmadan durdu\n"
        "  4  kısmen yapıldı: bir şeyler yapılıp kaydedildikten sonra bir soru İptal ile yanıtlandı "
        "(standart hatada yapılanlar ve atlananlar)\n"
        "Baştan başlamak için: kavandb-cli sorgu --master \"DROP DATABASE [KavanDB]\" "
        "(gömülü sunucuda veritabanının dosyaları da silinir)\n");
    err.flush();
}

struct Secenekler {
    QString klasor;
    bool evet = false;
    bool dene = false;
    const Komut* komut = nullptr;
    QStringList argumanlar;
};

// --dene stands before the command word like the other options, or among the command's own
// arguments; only the update commands take it.
QString denemeSecenegi(Secenekler& s) {
    if (s.komut->denenir && s.argumanlar.removeAll(QStringLiteral("--dene")) > 0) s.dene = true;
    if (s.dene && !s.komut->denenir)
        return QStringLiteral("--dene yalnız tablo, tum, degisen ve aktar komutlarıyla kullanılır");
    return {};
}

QString argumanSayisi(int n) {
    return n == 0 ? QStringLiteral("argüman almaz") : QStringLiteral("%1 argüman alır").arg(n);
}

// Options come before the command word; everything after it belongs to the command. Returns
// what was wrong, or an empty text.
QString ayristir(const QStringList& arguments, const Ortam& ortam, Secenekler& s) {
    s.klasor = ortam.varsayilanKlasor;
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(u"--"); ++i) {
        if (arguments[i] == u"--evet") {
            s.evet = true;
        } else if (arguments[i] == u"--dene") {
            s.dene = true;
        } else if (arguments[i] == u"--klasor") {
            if (i + 1 >= arguments.size()) return QStringLiteral("--klasor seçeneğinin klasörü eksik");
            s.klasor = arguments[++i];
        } else {
            return QStringLiteral("bilinmeyen seçenek \"%1\"").arg(arguments[i]);
        }
    }
    if (i >= arguments.size()) return QStringLiteral("komut eksik");
    s.komut = komutBul(arguments[i]);
    if (!s.komut) return QStringLiteral("bilinmeyen komut \"%1\"").arg(arguments[i]);
    s.argumanlar = arguments.mid(i + 1);
    if (const QString sorun = denemeSecenegi(s); !sorun.isEmpty()) return sorun;
    const int n = int(s.argumanlar.size());
    const Komut& k = *s.komut;
    const QString beklenen = k.enAzArguman == k.enCokArguman
                                 ? argumanSayisi(k.enAzArguman)
                                 : QStringLiteral("%1 ya da %2 argüman alır").arg(k.enAzArguman).arg(k.enCokArguman);
    if (n < k.enAzArguman)
        return QStringLiteral("eksik argüman: \"%1\" komutu %2 (%3), %4 verildi")
            .arg(k.ad, beklenen, k.argumanlar)
            .arg(n);
    if (n > k.enCokArguman)
        return QStringLiteral("fazla argüman: \"%1\" komutu %2, %3 verildi; fazlası: \"%4\"")
            .arg(k.ad, beklenen)
            .arg(n)
            .arg(s.argumanlar.mid(k.enCokArguman).join(QStringLiteral("\" \"")));
    return k.argumanDenetimi ? k.argumanDenetimi(s.argumanlar) : QString();
}

int kullanimHatasi(QTextStream& err, const QString& sorun) {
    err << QStringLiteral("HATA: ") << sorun << '\n';
    kullanimYaz(err);
    return kKullanimHatasi;
}

// The "HATA: " line first, then the notices the run left waiting (see TerminalPenceresi).
int hataVer(QTextStream& out, QTextStream& err, const QString& mesaj, TerminalPenceresi* pencere = nullptr) {
    out.flush();
    err << QStringLiteral("HATA: ") << mesaj << '\n';
    err.flush();
    if (pencere) pencere->bekleyenleriYaz(mesaj);
    return kHata;
}

// The tool's folder must be there before anything is written into it.
QString klasorSorunu(const QString& klasor) {
    const QFileInfo bilgi(klasor);
    if (!bilgi.exists()) return QStringLiteral("Aracın klasörü bulunamadı: %1").arg(bilgi.absoluteFilePath());
    if (!bilgi.isDir())
        return QStringLiteral("Aracın klasörü olarak verilen yol bir dosya, klasör değil: %1")
            .arg(bilgi.absoluteFilePath());
    return {};
}

int denemeOlarak(Baglam& b, const Komut& komut) {
    int kod = 0;
    reftables::DenemeCalistir(b.modul, [&] { kod = komut.calistir(b); });
    return kod;
}

// A Cancel before any change is exit 3; one after changes were stored is exit 4, with what
// was done and what was skipped.
int iptalBildir(QTextStream& err, const Sonuc& sonuc) {
    if (sonuc.kismen()) {
        err << QStringLiteral("KISMEN: bir onay sorusu İptal ile yanıtlandı; komut kısmen yapıldı.") << '\n'
            << QStringLiteral("  Yapılanlar: ") << sonuc.yapilanlar().join(QStringLiteral(", ")) << '\n'
            << QStringLiteral("  Atlananlar: ")
            << (sonuc.atlananlar().isEmpty() ? QStringLiteral("-") : sonuc.atlananlar().join(QStringLiteral(", ")))
            << '\n';
        err.flush();
        return kKismen;
    }
    if (!sonuc.neden().isEmpty())
        err << QStringLiteral("İPTAL: ") << sonuc.neden() << '\n';
    else
        err << QStringLiteral("İPTAL: onay sorusu İptal ile yanıtlandı; komut yapılmadan bitti.") << '\n';
    err.flush();
    return kIptal;
}

int komutuCalistir(const Secenekler& s, const Ortam& ortam, QTextStream& in, QTextStream& out, QTextStream& err) {
    TerminalPenceresi pencere(in, out, err, {s.evet, ortam.girisTerminal, ortam.hataTerminal, s.dene});
    if (!s.komut->klasorsuz) {
        const QString sorun = klasorSorunu(s.klasor);
        if (!sorun.isEmpty()) return hataVer(out, err, sorun);
    }
    Modul modul(s.klasor, pencere);
    komutlar::kancalariKur(modul);
    // The kept log belongs to commands on a tool folder; sifrele and coz have none.
    Gunluk* gunluk = s.komut->klasorsuz ? nullptr : &modul.gunluk();
    if (gunluk)
        gunluk->basla(QStringLiteral("kavandb-cli ") + s.komut->ad + (s.dene ? QStringLiteral(" --dene") : QString()));
    int kod = 0;
    try {
        std::unique_ptr<KlasorKilidi> kilit;
        if (!s.komut->klasorsuz && !s.komut->saltOkur)
            kilit = std::make_unique<KlasorKilidi>(modul.klasor(), QStringLiteral("kavandb-cli ") + s.komut->ad);
        if (!s.komut->klasorsuz) baslangic(modul, {});
        // A dry run changes nothing, so it takes no backup (nor turns an older one out of its slot).
        if (!s.komut->klasorsuz && !s.dene) guncellemedenOnceYedekle(modul, s.komut->ad);
        Baglam baglam{modul, s.argumanlar, in, out, err, pencere};
        kod = s.dene ? denemeOlarak(baglam, *s.komut) : s.komut->calistir(baglam);
    } catch (const KullanimHatasi&) {
        if (gunluk) gunluk->bitir(modul.sonuc);
        pencere.bekleyenleriYaz();
        throw;
    } catch (const std::exception& e) {
        const QString mesaj = hataMesaji(e);
        if (gunluk) gunluk->bitir(modul.sonuc, mesaj);
        return hataVer(out, err, mesaj, &pencere);
    }
    if (gunluk) gunluk->bitir(modul.sonuc);
    out.flush();
    if (modul.sonuc.durum() == Sonuc::Durum::Hata) return hataVer(out, err, modul.sonuc.neden(), &pencere);
    pencere.bekleyenleriYaz();
    switch (modul.sonuc.durum()) {
    case Sonuc::Durum::Hata: break;
    case Sonuc::Durum::Iptal: return iptalBildir(err, modul.sonuc);
    case Sonuc::Durum::Tamam: break;
    }
    return kod;
}

}  // namespace

int calistir(const QStringList& arguments, const Ortam& ortam, QTextStream& in, QTextStream& out, QTextStream& err) {
    Secenekler s;
    const QString sorun = ayristir(arguments, ortam, s);
    if (!sorun.isEmpty()) return kullanimHatasi(err, sorun);
    try {
        return komutuCalistir(s, ortam, in, out, err);
    } catch (const KullanimHatasi& k) {
        out.flush();
        return kullanimHatasi(err, k.sorun);
    } catch (const std::exception& e) {
        return hataVer(out, err, hataMesaji(e));
    } catch (...) {
        // Nothing may end the program unexplained, whatever a layer below let through.
        return hataVer(out, err, QStringLiteral("Beklenmeyen bir hata oluştu."));
    }
}

}  // namespace cli
