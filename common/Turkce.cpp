// Turkish case rules for data, independent of the process locale.
#include "common/Turkce.h"

namespace common {

QString turkceBuyukHarf(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'i': c = QChar(u'İ'); break;
        case u'ı': c = QChar(u'I'); break;
        case u'ç': c = QChar(u'Ç'); break;
        case u'ğ': c = QChar(u'Ğ'); break;
        case u'ö': c = QChar(u'Ö'); break;
        case u'ş': c = QChar(u'Ş'); break;
        case u'ü': c = QChar(u'Ü'); break;
        default:
            if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(char16_t(c.unicode() - 32));
        }
    }
    return out;
}

}  // namespace common
