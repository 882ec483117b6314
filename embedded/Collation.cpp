// Weights: every character folds to its Turkish upper case and gets a weight that places
// Ç, Ğ, İ, Ö, Ş, Ü right after their base letters, so ORDER BY follows the Turkish alphabet.
// Trailing spaces are compared against an implied space, as SQL Server pads the shorter side.
#include "embedded/Collation.h"

#include <vector>

namespace embedded::collation {
namespace {

char32_t foldChar(char32_t c) {
    if (c < 0x80) {
        if (c == U'i') return 0x130;
        if (c >= U'a' && c <= U'z') return c - 32;
        return c;
    }
    if (c == 0x131) return U'I';
    if (c > 0xFFFF) return c;
    return QChar(char16_t(c)).toUpper().unicode();
}

quint32 weight(char32_t c) {
    const char32_t f = foldChar(c);
    switch (f) {
    case 0xC7: return U'C' * 4 + 2;
    case 0x11E: return U'G' * 4 + 2;
    case 0x130: return U'I' * 4 + 2;
    case 0xD6: return U'O' * 4 + 2;
    case 0x15E: return U'S' * 4 + 2;
    case 0xDC: return U'U' * 4 + 2;
    default: return quint32(f) * 4;
    }
}

constexpr quint32 kSpace = U' ' * 4;

// Decodes one UTF-8 sequence; malformed bytes stand for themselves.
char32_t nextUtf8(std::string_view s, size_t& i) {
    const unsigned char b = s[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return b;
    }
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return c;
}

char32_t nextUtf16(const QString& s, qsizetype& i) {
    const QChar c = s.at(i++);
    if (c.isHighSurrogate() && i < s.size() && s.at(i).isLowSurrogate()) return QChar::surrogateToUcs4(c, s.at(i++));
    return c.unicode();
}

int sign(qint64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

QString foldKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = foldChar(nextUtf16(text, i));
        if (c > 0xFFFF)
            out += QString::fromUcs4(&c, 1);
        else
            out += QChar(char16_t(c));
    }
    return rtrimSpaces(out);
}

int compare(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const quint32 wa = weight(nextUtf16(a, i)), wb = weight(nextUtf16(b, j));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    while (i < a.size()) {
        const quint32 wa = weight(nextUtf16(a, i));
        if (wa != kSpace) return sign(qint64(wa) - kSpace);
    }
    while (j < b.size()) {
        const quint32 wb = weight(nextUtf16(b, j));
        if (wb != kSpace) return sign(qint64(kSpace) - wb);
    }
    return 0;
}

int compareUtf8(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = a[i], cb = b[j];
        if (ca < 0x80 && cb < 0x80) {
            // Fast path: identical ASCII bytes weigh the same.
            if (ca == cb) {
                ++i;
                ++j;
                continue;
            }
        }
        const quint32 wa = weight(nextUtf8(a, i)), wb = weight(nextUtf8(b, j));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    while (i < a.size()) {
        const quint32 wa = weight(nextUtf8(a, i));
        if (wa != kSpace) return sign(qint64(wa) - kSpace);
    }
    while (j < b.size()) {
        const quint32 wb = weight(nextUtf8(b, j));
        if (wb != kSpace) return sign(qint64(kSpace) - wb);
    }
    return 0;
}

QString upper(const QString& text) {
    QString out = text;
    for (qsizetype k = 0; k < out.size(); ++k) {
        const char16_t c = out.at(k).unicode();
        if (c == u'i')
            out[k] = QChar(0x130);
        else if (c == 0x131)
            out[k] = QChar(u'I');
        else if (c < 0x80) {
            if (c >= u'a' && c <= u'z') out[k] = QChar(char16_t(c - 32));
        } else
            out[k] = out.at(k).toUpper();
    }
    return out;
}

QString lower(const QString& text) {
    QString out = text;
    for (qsizetype k = 0; k < out.size(); ++k) {
        const char16_t c = out.at(k).unicode();
        if (c == u'I')
            out[k] = QChar(0x131);
        else if (c == 0x130)
            out[k] = QChar(u'i');
        else if (c < 0x80) {
            if (c >= u'A' && c <= u'Z') out[k] = QChar(char16_t(c + 32));
        } else
            out[k] = out.at(k).toLower();
    }
    return out;
}

bool asciiEquals(const QString& a, const char* keyword) {
    qsizetype k = 0;
    for (; keyword[k]; ++k) {
        if (k >= a.size()) return false;
        char16_t c = a.at(k).unicode();
        if (c >= u'a' && c <= u'z') c -= 32;
        char16_t w = static_cast<unsigned char>(keyword[k]);
        if (w >= u'a' && w <= u'z') w -= 32;
        if (c != w) return false;
    }
    return k == a.size();
}

QString rtrimSpaces(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ') --n;
    return n == text.size() ? text : text.left(n);
}

QString ltrimSpaces(const QString& text) {
    qsizetype n = 0;
    while (n < text.size() && text.at(n) == u' ') ++n;
    return n == 0 ? text : text.mid(n);
}

namespace {
// `failed` remembers the (value position, pattern position) pairs already tried after a '%':
// each is tried once, so a pattern of many '%' groups costs polynomial time, not exponential.
bool likeAt(const QString& v, qsizetype i, const QString& p, qsizetype j, std::vector<bool>& failed) {
    while (j < p.size()) {
        const QChar pc = p.at(j);
        if (pc == u'%') {
            while (j < p.size() && p.at(j) == u'%') ++j;
            if (j == p.size()) return true;
            for (qsizetype k = i; k <= v.size(); ++k) {
                const size_t state = size_t(k) * size_t(p.size() + 1) + size_t(j);
                if (failed[state]) continue;
                if (likeAt(v, k, p, j, failed)) return true;
                failed[state] = true;
            }
            return false;
        }
        if (i >= v.size()) return false;
        const quint32 wv = weight(v.at(i).unicode());
        if (pc == u'[') {
            const qsizetype close = p.indexOf(u']', j + 1);
            if (close > j + 1) {
                const bool negate = p.at(j + 1) == u'^';
                bool hit = false;
                for (qsizetype k = j + (negate ? 2 : 1); k < close; ++k) {
                    if (k + 2 < close && p.at(k + 1) == u'-') {
                        hit = hit || (wv >= weight(p.at(k).unicode()) && wv <= weight(p.at(k + 2).unicode()));
                        k += 2;
                    } else {
                        hit = hit || wv == weight(p.at(k).unicode());
                    }
                }
                if (hit == negate) return false;
                ++i;
                j = close + 1;
                continue;
            }
        }
        if (pc != u'_' && weight(pc.unicode()) != wv) return false;
        ++i;
        ++j;
    }
    return i == v.size();
}
}  // namespace

bool like(const QString& value, const QString& pattern) {
    // A trailing space in the value does not count, one in the pattern does.
    auto match = [&](const QString& v) {
        std::vector<bool> failed(size_t(v.size() + 1) * size_t(pattern.size() + 1));
        return likeAt(v, 0, pattern, 0, failed);
    };
    return match(rtrimSpaces(value)) || match(value);
}

}  // namespace embedded::collation
