// The stop point of long commands.
#include "core/Durdurma.h"

#include "core/Pencere.h"

const char* KomutDurduruldu::what() const noexcept { return "İşlem kullanıcı isteğiyle durduruldu."; }

void durmaNoktasi(Pencere& pencere) {
    if (pencere.durdurulsunMu()) throw KomutDurduruldu();
}
