// The service-charge register on the report output: the run's report operations bound to the
// destination dialogue, the print layout of program 19 and its page geometry.
#pragma once

#include "posting/service_charge.h"

extern const ServiceChargeReport SERVICE_CHARGE_REGISTER;
