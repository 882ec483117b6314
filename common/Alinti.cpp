#include "common/Alinti.h"

namespace common {

QString alinti(const QString& text) {
    QString out;
    const qsizetype n = std::min<qsizetype>(text.size(), kAlintiSiniri);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            out += text[i];
    }
    if (text.size() > n) out += QStringLiteral("… (%1 karakter)").arg(text.size());
    return out;
}

}  // namespace common
