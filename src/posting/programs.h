// The program entries of the posting executable TMAR0202.
#pragma once

#include <cstdint>

int16_t ar_post_charges_start();     // 17 Post Charges
int16_t ar_post_payments_start();    // 18 Post Payments
int16_t ar_service_charges_start();  // 19 Post Service Charges
