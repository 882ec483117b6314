// Code page 1254 both ways. Bytes the code page leaves undefined map to the C1 control of the
// same value, as Windows does, so every byte survives a round trip.
#include "common/Cp1254.h"

#include <array>
#include <bitset>
#include <unordered_map>

namespace common {
namespace {

// clang-format off
constexpr std::array<char16_t, 32> kHigh80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};
// clang-format on

char16_t decodeByte(unsigned char b) {
    if (b < 0x80) return b;
    if (b < 0xA0) return kHigh80[b - 0x80];
    switch (b) {
    case 0xD0: return 0x011E;  // Ğ
    case 0xDD: return 0x0130;  // İ
    case 0xDE: return 0x015E;  // Ş
    case 0xF0: return 0x011F;  // ğ
    case 0xFD: return 0x0131;  // ı
    case 0xFE: return 0x015F;  // ş
    default: return b;         // the rest of A0..FF is Latin-1
    }
}

const std::unordered_map<char16_t, unsigned char>& encodeTable() {
    static const auto table = [] {
        std::unordered_map<char16_t, unsigned char> t;
        for (int b = 0x80; b <= 0xFF; ++b) t.emplace(decodeByte(static_cast<unsigned char>(b)), b);
        return t;
    }();
    return table;
}

}  // namespace

QString fromCp1254(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) dst[i] = QChar(decodeByte(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray toCp1254(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    const auto& table = encodeTable();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out[i] = static_cast<char>(u);
            continue;
        }
        const auto it = table.find(u);
        out[i] = it == table.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
}

QString roundTripCp1254(const QString& text) {
    // Nearly every text already fits the code page (it was read from it): then the text comes
    // back unchanged and shared, without the two conversions.
    static const auto fits = [] {
        std::bitset<0x10000> b;
        for (int c = 0; c < 0x80; ++c) b.set(c);
        for (const auto& [u, byte] : encodeTable()) b.set(u);
        return b;
    }();
    for (const QChar c : text)
        if (!fits.test(c.unicode())) return fromCp1254(toCp1254(text));
    return text;
}

}  // namespace common
