// Field cutting and the two Turkish letter mappings. The ordering key is a fixed table: each
// letter's key is the code page 1254 byte 0x7F + its place in the alphabet, written here as
// the 16-bit character that byte decodes to, so storing it in an ANSI column gives the byte.
#include "reftables/Metin.h"

#include "common/Turkce.h"

#include <algorithm>

namespace reftables {

QString kirp(const QString& text) {
    qsizetype bas = 0;
    qsizetype son = text.size();
    while (bas < son && text[bas].unicode() <= 32) ++bas;
    while (son > bas && text[son - 1].unicode() <= 32) --son;
    return text.mid(bas, son - bas);
}

QString Bilgi(int Bas, int Uzunluk, const QString& Satir) {
    qsizetype uzunluk = Uzunluk;
    if (Uzunluk == kSatirSonu) uzunluk = Satir.size() - Bas + 1;
    // Positions before the first column count from the first, as the old string copy did.
    const qsizetype bas = std::max(Bas, 1);
    if (uzunluk <= 0 || bas > Satir.size()) return {};
    return kirp(Satir.mid(bas - 1, uzunluk));
}

QString BuyuKHarf(const QString& GelenStr) { return common::turkceBuyukHarf(GelenStr); }

namespace {

// clang-format off
struct SiraHarfi { char16_t kucuk; char16_t buyuk; char16_t anahtar; };
constexpr SiraHarfi kSiraTablosu[] = {
    {u'a', u'A', 0x007F}, {u'b', u'B', 0x20AC}, {u'c', u'C', 0x0081}, {u'ç', u'Ç', 0x201A},
    {u'd', u'D', 0x0192}, {u'e', u'E', 0x201E}, {u'f', u'F', 0x2026}, {u'g', u'G', 0x2020},
    {u'ğ', u'Ğ', 0x2021}, {u'h', u'H', 0x02C6}, {u'ı', u'I', 0x2030}, {u'i', u'İ', 0x0160},
    {u'j', u'J', 0x2039}, {u'k', u'K', 0x0152}, {u'l', u'L', 0x008D}, {u'm', u'M', 0x008E},
    {u'n', u'N', 0x008F}, {u'o', u'O', 0x0090}, {u'ö', u'Ö', 0x2018}, {u'p', u'P', 0x2019},
    {u'q', u'Q', 0x201C}, {u'r', u'R', 0x201D}, {u's', u'S', 0x2022}, {u'ş', u'Ş', 0x2013},
    {u't', u'T', 0x2014}, {u'u', u'U', 0x02DC}, {u'ü', u'Ü', 0x2122}, {u'v', u'V', 0x0161},
    {u'w', u'W', 0x203A}, {u'x', u'X', 0x0153}, {u'y', u'Y', 0x009D}, {u'z', u'Z', 0x009E},
    {u'\'', u'\'', 0x007E}, {u',', u',', 0x007D}, {u'.', u'.', 0x007C},
};
// clang-format on

char16_t siraAnahtari(char16_t c) {
    for (const SiraHarfi& h : kSiraTablosu)
        if (c == h.kucuk || c == h.buyuk) return h.anahtar;
    return c;
}

}  // namespace

QString TurkceSiraAnahtari(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = QChar(siraAnahtari(c.unicode()));
    return out;
}

}  // namespace reftables
