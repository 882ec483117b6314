// Shared pieces of the sample delivery generator: the seeded draw, Turkish text of a chosen
// length, code page 1254 safe names and the deterministic scrambling.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ornek {

// splitmix64: the same stream on every machine and compiler for one seed.
class Zar {
public:
    explicit Zar(std::uint64_t tohum) : durum_(tohum) {}
    std::uint64_t ham() {
        std::uint64_t z = (durum_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. ust-1
    int sayi(int ust) { return ust <= 1 ? 0 : int(ham() % std::uint64_t(ust)); }
    bool olasilik(int yuzde) { return sayi(100) < yuzde; }
    template <typename T, std::size_t N>
    const T& sec(const T (&dizi)[N]) {
        return dizi[sayi(int(N))];
    }
    QString sec(const QStringList& l) { return l.value(sayi(int(l.size()))); }

private:
    std::uint64_t durum_;
};

struct Ayarlar {
    double olcek = 1.0;
    std::uint64_t tohum = 20261216;
    QDir arac;    // the tool folder: Tablolar/ and Kavan.Exe go here
    QDir kaynak;  // sample/Tablolar: hand-written rows, schema script, templates
    QString isoKlasoru = QStringLiteral("/usr/share/iso-codes/json");
    QString ceviriKlasoru = QStringLiteral("/usr/share/locale/tr/LC_MESSAGES");
    int adet(int birOlcekte) const { return qMax(1, int(birOlcekte * olcek + 0.5)); }
};

// A sentence of Turkish words (letters ı ğ ü ş ö ç İ, apostrophes), first letter capital,
// between enAz and enCok characters.
QString cumle(Zar& z, int enAz, int enCok);
// A word list for names: districts, surnames, trades.
const QStringList& yerAdlari();
// Cuts a text to at most boy characters without a trailing blank.
QString kes(const QString& s, int boy);
// Fills a name up to exactly boy characters with more words (a maximum-width value).
QString tamBoy(Zar& z, const QString& s, int boy);
// Letters code page 1254 cannot hold are replaced by their base letter.
QString cp1254Yap(const QString& s);
// Prefix + text through the data cipher, the prefix drawn from z instead of the global
// generator, so that the same seed writes the same bytes.
QString sifrele(Zar& z, const QString& metin, const QString& anahtar);
// Writes bytes, throwing common::FileError.
void yaz(const QString& yol, const QByteArray& icerik);

// The tariff part: GTIPDATA.mdb, the chapter text, the PDFs and the HTML lists. Returns the
// codes written (12 digits, no dots) for the supplementary lists.
QStringList tarifeYaz(const Ayarlar& a, Zar& z);

}  // namespace ornek
