// The posting of one invoice line as a step of the recovery log (data/step_log.h): its parts,
// the inputs that let another station finish it, and the finisher.
#pragma once

#include <cstdint>

#include "data/step_log.h"
#include "receivables/invoice_posting.h"

// The parts of the step, in the order a line posts them (the service-charge document journals
// before the customer). A part is done once its final write is made.
constexpr uint8_t PART_OPEN_ITEM = 1;    // the document's item added and linked (final: the customer)
constexpr uint8_t PART_TRANSACTION = 2;  // the transaction added and linked (final: the item)
constexpr uint8_t PART_CUSTOMER = 3;     // final: the customer
constexpr uint8_t PART_TOTAL = 4;        // final: record 0 of the open-item file
constexpr uint8_t PART_JOURNAL = 5;      // the journal record; no final write, finished idempotently

// The inputs of the line's step into `bytes` (STEP_INPUTS_SIZE); their length.
uint16_t ar_invoice_step_inputs(const PostingContext& context, uint8_t* bytes);

// Finishes a dead station's line with this process's open files.
bool ar_finish_invoice_line(const DeadStep& step);
// Makes this process one that can finish the receivables' posting steps of dead stations.
void ar_register_step_finishers();

// The four files a posting step works on (customer, open item, transaction, journal) as the
// file numbers of STEP_FILES_SIZE bytes of its inputs, and back as this process's handles:
// false when one of them is not open here.
constexpr size_t STEP_FILES_SIZE = 4;
void ar_put_step_files(uint8_t* at, const PostingFiles& files);
bool ar_get_step_files(const DeadStep& step, const uint8_t* at, PostingFiles* files);

// For the finishers of steps that add records and link items (this and others):
// The keys of a record a dead station added, put into every index kept in step with its file
// afresh (taken out first, so that a key already in is not there twice). 0 or the failure.
int16_t ar_put_keys_afresh(int32_t record, int16_t handle);
// An item a dead station added for context.customer, whose link into the customer's chain may
// be cut anywhere: its keys put in afresh, and the chain mended (the customer written last,
// with its head and tail) when the item is in it, else the item linked by its date.
int16_t ar_finish_item_link(PostingContext& context, int32_t item);

// Links the item into the customer's chain at the place of `date`, under the customer's lock
// (with `move`, taken out of the place it has first); the customer is written last.
int16_t ar_link_open_item(PostingContext& context, int32_t item, int32_t date, bool move);
