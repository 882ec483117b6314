// Stopping a long command when the person asks (the window's close request). A command calls
// durmaNoktasi only where stopping leaves no table half-written: inside the transaction of
// the table it is filling, so that the table goes back as it was, or between two tables.
// Which front can ask is the front's business (Pencere::durdurulsunMu).
#pragma once

#include <exception>

class Pencere;

// Thrown at a stop point once a stop was asked. It unwinds like an error (transactions roll
// back, the kept log learns where the run stopped), but the fronts report it as a stop.
class KomutDurduruldu : public std::exception {
public:
    const char* what() const noexcept override;
};

// Lets the front breathe and throws KomutDurduruldu when a stop was asked.
void durmaNoktasi(Pencere& pencere);
