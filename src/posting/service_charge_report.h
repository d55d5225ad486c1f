// The service-charge register on the report output: the run's report operations bound to the
// destination dialogue, the print layout of program 19 and its page geometry.
#pragma once

#include "posting/service_charge.h"

// open loads the layout chosen, asks for the destination and begins the register there.
extern const ServiceChargeReport SERVICE_CHARGE_REGISTER;

// Begins the register on the destination chosen already, with the layout loaded: the run's
// values bound to the layout, the report started. 0 or the start's result (shown).
int16_t ar_register_begin(ServiceChargeRun& run);
