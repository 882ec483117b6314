// The one place where the commands of every folder are hooked into a Modul, for the lower
// layers that run them without including them (the population, the run modes, the all-tables
// update). Both fronts call it once, right after making their Modul.
#pragma once

class Modul;

namespace komutlar {

void kancalariKur(Modul& modul);

}  // namespace komutlar
