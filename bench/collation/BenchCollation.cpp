// Sorting 100 000 names (Turkish letters, mixed case, codes, punctuation) with std::sort:
//   bytes      the floor, memcmp order
//   previous   the earlier hand-written weights (case-folded code points; wrong for
//              punctuation and â î û, kept only as a speed reference)
//   icu        ICU's Turkish collators alone (word sort, then the full text)
//   engine     embedded::collation::compareUtf8 (plain ASCII decided without ICU)
// plus an all-ASCII key set shaped like the reference tables' codes. Every sort is checked:
// the engine's order must be sorted under ICU's and under itself.
//   bench_collation [runs]   (default 5)
#include "embedded/Collation.h"

#include <QString>
#include <unicode/ucol.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The previous comparison, kept here as it was, for its speed only.
namespace previous {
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
constexpr quint32 kSpace = U' ' * 4;
int compare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = a[i], cb = b[j];
        if (ca < 0x80 && cb < 0x80 && ca == cb) {
            ++i;
            ++j;
            continue;
        }
        const quint32 wa = weight(nextUtf8(a, i)), wb = weight(nextUtf8(b, j));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    while (i < a.size()) {
        const quint32 wa = weight(nextUtf8(a, i));
        if (wa != kSpace) return wa < kSpace ? -1 : 1;
    }
    while (j < b.size()) {
        const quint32 wb = weight(nextUtf8(b, j));
        if (wb != kSpace) return kSpace < wb ? -1 : 1;
    }
    return 0;
}
}  // namespace previous

struct Icu {
    UCollator* word = nullptr;
    UCollator* full = nullptr;
    Icu() {
        UErrorCode status = U_ZERO_ERROR;
        full = ucol_open("tr", &status);
        ucol_setStrength(full, UCOL_SECONDARY);
        int32_t length = 0;
        const UChar* base = ucol_getRules(full, &length);
        std::u16string rules(reinterpret_cast<const char16_t*>(base), size_t(length));
        rules += u"&[last tertiary ignorable]='-'=\\'";
        UParseError where;
        word = ucol_openRules(reinterpret_cast<const UChar*>(rules.data()), int32_t(rules.size()), UCOL_DEFAULT,
                              UCOL_SECONDARY, &where, &status);
        if (U_FAILURE(status)) std::abort();
    }
    int operator()(std::string_view a, std::string_view b) const {
        while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
        while (!b.empty() && b.back() == ' ') b.remove_suffix(1);
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult r = ucol_strcollUTF8(word, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
        if (r == UCOL_EQUAL)
            r = ucol_strcollUTF8(full, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
        return int(r);
    }
};

std::vector<std::string> names(int count) {
    const char* first[] = {"Ayşe",   "Şükrü", "İsmail", "Ömer", "Çağrı", "ılgın", "Ali",  "Mehmet", "Zeynep",
                           "Gülşen", "Ümit",  "Hakan",  "Işıl", "Kâmil", "Nâzım", "Emre", "Deniz",  "Ela"};
    const char* last[] = {"Yılmaz", "Öztürk", "Çelik",  "Şahin", "Doğan", "Kılıç", "Aslan",   "Çetin",
                          "KAYA",   "Koç",    "O'Neil", "Ak-Su", "Demir", "Güneş", "Erdoğan", "Acar"};
    std::mt19937 random(1254);
    std::vector<std::string> out;
    out.reserve(size_t(count));
    for (int k = 0; k < count; ++k) {
        std::string n = first[random() % std::size(first)];
        n += ' ';
        n += last[random() % std::size(last)];
        n += ' ';
        n += std::to_string(random() % 100000);
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<std::string> codes(int count) {
    std::mt19937 random(18);
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "%012u", unsigned(random() % 1000000000u));
        out.emplace_back(text);
    }
    return out;
}

template <typename Less>
double sortSeconds(std::vector<std::string> data, Less less, std::vector<std::string>* result = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    std::sort(data.begin(), data.end(), less);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result) *result = std::move(data);
    return s;
}

void report(const char* what, std::vector<double> v, double floor) {
    std::sort(v.begin(), v.end());
    std::printf("  %-10s min %7.1f ms  median %7.1f ms  max %7.1f ms  (%.1fx the floor)\n", what, v.front() * 1e3,
                v[v.size() / 2] * 1e3, v.back() * 1e3, floor > 0 ? v[v.size() / 2] / floor : 0.0);
}

bool run(const char* title, const std::vector<std::string>& data, int runs) {
    const Icu icu;
    std::vector<double> bytes, prev, icuOnly, engine;
    std::vector<std::string> sorted;
    for (int r = 0; r < runs; ++r) {
        bytes.push_back(sortSeconds(data, [](const std::string& a, const std::string& b) { return a < b; }));
        prev.push_back(
            sortSeconds(data, [](const std::string& a, const std::string& b) { return previous::compare(a, b) < 0; }));
        icuOnly.push_back(sortSeconds(data, [&](const std::string& a, const std::string& b) { return icu(a, b) < 0; }));
        engine.push_back(sortSeconds(
            data, [](const std::string& a, const std::string& b) { return embedded::collation::compareUtf8(a, b) < 0; },
            &sorted));
    }
    for (size_t k = 1; k < sorted.size(); ++k)
        if (icu(sorted[k - 1], sorted[k]) > 0 || embedded::collation::compareUtf8(sorted[k - 1], sorted[k]) > 0) {
            std::fprintf(stderr, "bench_collation: '%s' before '%s' disagrees with ICU\n", sorted[k - 1].c_str(),
                         sorted[k].c_str());
            return false;
        }
    std::sort(bytes.begin(), bytes.end());
    const double floor = bytes[bytes.size() / 2];
    std::printf("%s (%zu texts, %d runs):\n", title, data.size(), runs);
    report("bytes", bytes, floor);
    report("previous", prev, floor);
    report("icu", icuOnly, floor);
    report("engine", engine, floor);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    embedded::collation::compareUtf8("a", "b");  // ICU's data loaded before the clock starts
    bool ok = run("Turkish names", names(100000), runs);
    ok = run("12-digit codes", codes(100000), runs) && ok;
    return ok ? 0 : 1;
}
