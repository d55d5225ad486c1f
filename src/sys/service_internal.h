// What the dispatcher's files share among themselves: the record position, the printer
// services, and the parts of the printer state and the LockTable that SVC_CLOSE keeps in step.
#pragma once

#include <cstdint>

// The byte position of a record: record number x record length, computed in 32 bits as the
// files were designed for (a negative number or length wraps instead of reaching below 0).
int64_t svc_record_position(int32_t record, int16_t length);

int16_t svc_printer_open(int16_t number);
int16_t svc_printer_close();
int16_t svc_printer_write(const void* buffer, int16_t length);
// Whether `handle` is the attached printer's.
bool svc_printer_handle(int16_t handle);

// The LockTable's side of SVC_CLOSE: the region locks taken through `handle` end with its
// close, so their entries go too. Otherwise a lock taken again after the file is reopened on
// the same handle would count as already held, and no region would be locked.
void svc_locks_handle_closed(int16_t handle);
