// Posting a confirmed line of invoice entry into the receivables files: the document's open
// item (on its first line), one item transaction per line, the customer's balance and totals,
// the open-item file's running total and the journal. Tax lines are summed per tax code in
// the document's tax slots and journalled when the slots are flushed.
//
// Everything works from a PostingContext and the record buffers of the open files, with no
// screen: program 17 fills the context step by step; tests and benchmarks fill it directly.
#pragma once

#include <cstdint>

#include "receivables/receivables.h"
#include "sys/messages.h"

// The modes of program 17: the kind of every document it creates, except the service-charge
// document.
constexpr uint8_t MODE_POST_INVOICES = KIND_INVOICE;
constexpr uint8_t MODE_RETURNED_CHECK = KIND_RETURNED_CHECK;

// Year choice of a service-charge line: this year's or last year's service-charge total.
constexpr char YEAR_THIS = 'T';
constexpr char YEAR_LAST = 'L';

constexpr int TAX_SLOT_COUNT = 256;  // indexed by tax code

// The handles of the files a line is posted to.
struct PostingFiles {
    int16_t customer = -1;     // 01
    int16_t open_item = -1;    // 06
    int16_t transaction = -1;  // 07
    int16_t journal = -1;      // 16
};

struct TaxSlot {
    double total = 0;
    int16_t class_number = 0;
};

// The line before in the document: a discount line may only follow a merchandise line (types
// 1-4), whose amount bounds it and whose codes it takes.
struct MerchandiseLine {
    uint8_t type = NO_MERCHANDISE_LINE;
    double amount = 0;
    int16_t salesperson = 0;
    uint8_t detail_code = 0;
};

struct PostingContext {
    PostingFiles files;
    uint8_t mode = MODE_POST_INVOICES;
    PostingAmounts line;            // the line's amount and secondary amount; the decimals
    int32_t customer = 0;           // record number of the customer
    double credit_limit = 0;        // CustomerRecord field 27 as read at the look-up
    double balance = 0;             // CustomerRecord field 47 after the last update
    int32_t open_item = 0;          // the document's open item once created
    char reference[9] = "";
    int16_t line_number = 1;
    uint8_t line_type = LINE_TAXABLE_MERCHANDISE;
    int16_t class_number = 0;
    int16_t salesperson = 0;
    uint8_t detail_code = 0;
    uint8_t tax_code = 0;           // of the document's last tax line; 0 before the first
    char year_choice = YEAR_THIS;
    MerchandiseLine previous;
    TaxSlot slots[TAX_SLOT_COUNT];
    bool slot_used[TAX_SLOT_COUNT] = {};
    double taxable_subtotal = 0;    // taxable amounts since the document's last tax line
    double document_taxable_total = 0;
    double tax_total = 0;
    double document_total = 0;      // OpenItemRecord field 78 after the last line
};

// Results of ar_post_invoice_line besides 0 and the number of a failed record operation.
constexpr int16_t POST_NO_ROOM = MSG_NO_ROOM;

// Posts the confirmed line of the context: checks room first, then writes in order. 0 when
// posted (the line number is increased); MSG_NO_ROOM when a file has no room (nothing is
// written; the tax slots are flushed); otherwise the error of the first record operation
// that failed, reported where it failed: what was written before it stays, and no total or
// chain is updated for a record that was not added.
int16_t ar_post_invoice_line(PostingContext& context);

// The steps of the posting, in their order.
int16_t ar_check_space(const PostingContext& context);
int16_t ar_create_open_item(PostingContext& context, uint8_t kind);
// The document's item, already created, redated to `date`: it moves to the place of that date
// in the customer's chain (nothing moves when the file holds that date already). The caller
// then writes the item with its new date. 0 or the first failing record operation; the
// open-item buffer is left holding another record.
int16_t ar_move_open_item(PostingContext& context, int32_t date);
int16_t ar_add_item_transaction(PostingContext& context);
int16_t ar_update_customer_totals(PostingContext& context);
int16_t ar_update_open_item_total(PostingContext& context);
// One journal record: slot 0 for the line, else the tax slot of that tax code. The add's result.
int16_t ar_write_journal(PostingContext& context, int slot);
// Journals every used tax slot in tax-code order, stopping at the first failing add, then
// clears the slots. 0 or that add's result.
int16_t ar_flush_tax_slots(PostingContext& context);
// Empties the tax slots without journalling them.
void ar_clear_tax_slots(PostingContext& context);

// Reads the customer record into the CustomerFile buffer (waiting while another station
// writes it) and takes its credit limit and balance into the context. 0 or the read's error.
int16_t ar_load_customer(PostingContext& context, int32_t customer);
// The same for the customer record already in the buffer.
void ar_take_customer(PostingContext& context, int32_t customer);

// Starts a document for the customer in the buffer: the OpenItemFile buffer cleared, the
// reference and date put in, the due and discount dates from the customer's terms, the
// customer's discount percent and carrier copied; line 1, no tax line, empty tax slots and
// totals. The caller may change further open-item fields in the buffer before line 1.
void ar_start_document(PostingContext& context, const char* reference, int32_t date);

// OpenItemRecord fields 73, 75 and 74 from the document date and the customer's terms (the
// CustomerFile buffer).
void ar_set_due_dates(PostingContext& context, int32_t date);
// The document dated `date`: its due dates, and the customer's discount percent and carrier
// copied into it (OpenItemRecord fields 63 and 77).
void ar_date_document(PostingContext& context, int32_t date);

// The secondary amount of a line that does not ask it: 0, or the taxable subtotal for a tax
// line. Lines of types 1-6 in "Post Invoices" mode keep what was keyed.
bool ar_secondary_amount_asked(const PostingContext& context);
void ar_preset_secondary_amount(PostingContext& context);

// One keyed line, for callers without a screen.
struct InvoiceLine {
    uint8_t type = LINE_TAXABLE_MERCHANDISE;
    double amount = 0;
    double secondary = 0;  // used only where the entry asks it
    int16_t class_number = 1;
    int16_t salesperson = 0;
    uint8_t detail_code = 0;
    uint8_t tax_code = 0;  // tax lines only
    char year_choice = YEAR_THIS;
};
// Puts the line into the context as the entry's steps would (secondary amount where it is
// not asked, the amount rounded) and posts it.
int16_t ar_post_keyed_line(PostingContext& context, const InvoiceLine& line);
