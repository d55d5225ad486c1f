/*
 * Defines the station state shared through the header, zeroed at start.
 */
#include "sys/station_record.h"

uint8_t g_station_record[STATION_RECORD_SIZE];
bool g_station_loaded = false;
